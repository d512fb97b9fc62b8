// Resource files: the text of one read as "properties/resources.xml" into a
// fresh resource manager as the game does at start-up (the group "load" at
// once, then every top group walked as the loader thread walks it), and the
// result used as a game uses it: every texture drawn frame by frame on a
// headless 64 x 64 renderer, every font writing a line, on-demand surfaces
// loaded and unloaded, a texture copied, surfaces asked for their paths, a
// texture and a surface removed and the rest collected. The game folder
// holds pictures (one with an alpha mask, one strip of frames), a font's
// picture and its properties file for the elements to name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ApplicationState.h"
#include "core/LoaderThread.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"
#include "tests/fuzz/support/SettingsWalk.h"

using vorn::core::CResourceManager;
using vorn::core::SettingsGroupPtr;
using vorn::fuzz::WritePicture;
using vorn::fuzz::WriteText;

namespace {

constexpr unsigned kScreen = 64;
// Frames drawn per texture: enough to reach the second row of a strip.
constexpr unsigned kMaxFramesDrawn = 12;

const char* const kFont = R"(<?xml version="1.0" encoding="UTF-8"?>
<data><Font PixHeight="8" LineGap="1" Space="3" Baseline="6" Padding="0 1 0 1"/>
<Char Code="A" Rect="0 0 4 7" Width="4"/><Char Code="b" Rect="4 0 8 7" Width="4"/>
<Char Code="1" Rect="8 0 12 7" Width="4"/><Kerning Pair="Ab" Amount="-1"/></data>
)";

class ResourcesFuzzApp : public vorn::fuzz::GameFuzzApp {
public:
    explicit ResourcesFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }

    // Each input starts from a manager of its own.
    CResourceManager& Fresh()
    {
        delete m_ResourceManager;
        m_ResourceManager = new CResourceManager;
        return *m_ResourceManager;
    }
};

ResourcesFuzzApp& App()
{
    static ResourcesFuzzApp* const app = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        WriteText(game / "properties/resources.xml", "<?xml version=\"1.0\"?>\n<Resources/>\n");
        WriteText(game / "fonts/plain.xml", kFont);
        WritePicture(game / "fonts/glyphs.png", 12, 8, 0xFFFFFFFF);
        WritePicture(game / "images/a.png", 8, 8, 0xFF336699);
        WritePicture(game / "images/_a.png", 8, 8, 0xFF000080);
        WritePicture(game / "images/strip.png", 16, 8, 0xFF996633, true);
        WritePicture(game / "images/wide.png", 40, 4, 0xFF808080);
        return new ResourcesFuzzApp(game.string());
    }();
    return *app;
}

void Draw(CResourceManager& resources, const std::vector<std::wstring>& images, const std::vector<std::wstring>& fonts)
{
    vorn::graphics::CRenderer& renderer = App().Renderer();
    if (!renderer.BeginScene()) return;
    const vorn::graphics::Color white(255, 255, 255, 255);
    for (const std::wstring& id : images) {
        const vorn::graphics::CAnimatedTexture* texture = resources.GetTexture(id);
        if (!texture) continue;
        const std::vector<vorn::graphics::CAnimatedTexture::Frame>& frames = texture->GetFrames();
        for (size_t i = 0; i < frames.size() && i < kMaxFramesDrawn; ++i)
            renderer.RenderTexture(&frames[i].Texture, 2.0f * float(i), 1.0f, white);
        texture->GetTexture(texture->AnimTime * 0.5f);
    }
    for (const std::wstring& id : fonts)
        if (const vorn::graphics::CFont* font = resources.GetFont(id))
            renderer.RenderString(font, L"Ab 1 b", 1, 40, 2, 2, 0, white, vorn::graphics::Color(0, 0, 0, 0));
    renderer.EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResourcesFuzzApp& app = App();
    CResourceManager& resources = app.Fresh();
    vorn::core::CSettings settings;
    if (!settings.ParseXml(reinterpret_cast<const char*>(data), size)) return 0;

    if (const SettingsGroupPtr load = settings.GetChildByAttributeRef(L"group", L"id", L"load", true))
        resources.LoadResources(load);
    vorn::core::StateWord state{vorn::core::AppStateLoading};
    vorn::core::LoadTopResourceGroups(state, settings,
                                      [&](const SettingsGroupPtr& element) { resources.LoadResource(element); });

    std::vector<std::wstring> images, fonts;
    vorn::fuzz::ForEachGroup(settings, [&](const vorn::core::CSettingsGroup& group) {
        if (group.GetId() == L"image") images.push_back(group.GetValueCopy(L"id"));
        if (group.GetId() == L"font") fonts.push_back(group.GetValueCopy(L"id"));
    });
    Draw(resources, images, fonts);

    resources.LoadOnDemandSurfaces(settings.GetFirstChildRef());
    resources.UnloadAllOnDemandSurfaces();
    vorn::graphics::CAnimatedTexture copy;
    for (const std::wstring& id : images) {
        vorn::graphics::CAnimatedTexture* texture = resources.GetTexture(id);
        if (!texture) continue;
        resources.CreateTextureCopy(texture, &copy);
        if (const vorn::graphics::CTexture* first = texture->GetTexture(0))
            if (first->EnumTiles() > 0) {
                vorn::graphics::CSurface* surface = first->GetTileSurface(0);
                resources.GetSurfacePath(surface);
                resources.RemoveSurface(surface);
            }
        break;
    }
    Draw(resources, images, fonts);
    // A font draws from its image's texture: the fonts go before any texture does.
    for (const std::wstring& id : fonts) resources.RemoveFont(id);
    if (!images.empty()) resources.RemoveTexture(images.front());
    resources.CollectUnusedResources();
    Draw(resources, images, {});
    return 0;
}
