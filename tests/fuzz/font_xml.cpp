// Fonts' XML: any bytes as the property file of a font over a 64 x 64 glyph
// picture, loaded as the resources load a "font" element, then used as the
// game uses a font: text measured, laid out in boxes of every alignment and
// wrapping (with a selection and an underline), hit-tested, drawn at the
// origin and far beyond the int range on a headless renderer, and copied.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/BadCast.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextRender.h"
#include "tests/fuzz/support/GameFolder.h"
#include "tests/fuzz/support/GameFuzzApp.h"

using namespace vorn;
using graphics::CTextRender;

namespace {

constexpr unsigned kScreen = 64;

const char* const kResources = R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>
)";

class FontFuzzApp : public fuzz::GameFuzzApp {
public:
    explicit FontFuzzApp(const std::string& game) : GameFuzzApp(game) { OpenScreen(kScreen); }
    core::CResourceManager& Resources() { return *m_ResourceManager; }
};

FontFuzzApp& App()
{
    static FontFuzzApp* const app = [] {
        const std::filesystem::path game = fuzz::PrepareGameFolder();
        fuzz::WriteText(game / "properties/resources.xml", kResources);
        fuzz::WritePicture(game / "images/glyphs.png", 64, 64, 0xFFFFFFFF);
        return new FontFuzzApp(game.string());
    }();
    return *app;
}

// Every character the font has, then blanks, line ends and a character it
// lacks; repeated so that sums over a line grow.
std::wstring SampleText(const graphics::CFont& font)
{
    std::wstring text;
    for (const auto& entry : font.GetGlyphs())
        if (entry.first != 0) text += entry.first;
    text += L" x\n\n\x20AC ";
    std::wstring repeated;
    for (int i = 0; i < 40; ++i) repeated += text;
    return repeated;
}

void Use(const graphics::CFont& font)
{
    graphics::CRenderer& renderer = App().Renderer();
    const std::wstring text = SampleText(font);
    font.GetStringWidth(text);
    CTextRender layout;
    const unsigned flags[] = {
        CTextRender::TextRenderLeft | CTextRender::TextRenderTop,
        CTextRender::TextRenderHCenter | CTextRender::TextRenderVCenter | CTextRender::TextRenderWordWrap,
        CTextRender::TextRenderRight | CTextRender::TextRenderBottom | CTextRender::TextRenderUnderline,
        CTextRender::TextRenderPlain,
    };
    const misc::Rect<int> boxes[] = {{0, 0, 60, 60}, {-5, 3, 1, 1}, {2147483000, -2147483000, 2147483647, 100}};
    if (!renderer.BeginScene()) return;
    for (const unsigned f : flags) {
        for (const misc::Rect<int>& box : boxes) {
            misc::Vector<int> size;
            layout.MeasureText(&font, text.c_str(), box, f, 0, size);
            misc::Rect<int> rect;
            layout.GetCharPos(&font, text.c_str(), box, f, 0, int(text.size() / 2), rect);
            int index = -1;
            bool left = false, upper = false;
            layout.HitTest(&font, text.c_str(), box, f, 0, misc::Vector<int>(box.X + 7, box.Y + 5), false, index, left,
                           upper);
            renderer.RenderText(&font, text.c_str(), box, f, 0, graphics::Color(), graphics::Color(20, 20, 20, 255),
                                graphics::Color(255, 0, 0, 255), graphics::Color(0, 0, 255, 255), 3, 30);
        }
    }
    for (const float x : {0.0f, 1e10f, -1e10f}) {
        renderer.RenderString(&font, text.c_str(), x, x, 0, 1, 0, graphics::Color(), graphics::Color(0, 0, 0, 0));
        renderer.RenderString(&font, L"ab", x, 10, -1, -1, 0, graphics::Color(), graphics::Color(0, 0, 0, 0));
    }
    renderer.EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FontFuzzApp& app = App();
    fuzz::WriteText("fonts/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    static const std::string kElement =
        R"(<?xml version="1.0"?><font id="fuzz" file="fonts/fuzz.xml" image="glyphs"/>)";
    core::CSettings element;
    element.ParseXml(kElement.data(), kElement.size());
    graphics::CFont font;
    bool loaded = false;
    try {
        loaded = font.Load(*element.GetFirstChild(), app.Resources());
    } catch (const core::BadCast&) {
    }
    if (!loaded) return 0;
    Use(font);
    graphics::CFont copy(font);
    Use(copy);
    return 0;
}
