/*
 * Tests fonts in the resource manager. They cover loading by id over an image texture, how
 * duplicate ids and missing textures are counted and logged, loading with the image cache on, and
 * font files that are cut short or hold a non-number. They also cover the surface references that
 * fonts keep through a collection, and loading on the loader thread while the main thread renders.
 * The font files are small XML property files that describe glyphs A and B over a 16x10 picture.
 * Each font element names its picture by texture id, and results are checked through the manager
 * and the captured "core" log lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/LoaderThread.h"
#include "graphics/Font.h"
#include "platform/system/Clock.h"
#include "tests/graphics/ResourceFixture.h"

using namespace vorn;
using graphics::CFont;
using graphics::CSurface;
using test::ResourceApp;

namespace {

// Builds a captured line of the core channel. In these tests, 30 is the level of failures and
// skipped fonts, 20 of duplicates and 0 of collection.
std::wstring Line(const std::wstring& text, int level)
{
    return L"core/" + std::to_wstring(level) + L": " + text;
}

// A font property file of the letters A and B, 8 pixels wide each, side by side.
void WriteFontFile(const ResourceApp& app, const std::string& name, const std::string& width = "8")
{
    // The two Rects place A at x 0..8 and B at 8..16 of the 16-pixel picture. With Width 8 each,
    // "AB" measures 16. The width argument replaces only the Width of A, so a value that is not a
    // number spoils just that attribute.
    app.Game().Write(name,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<data><Font PixHeight=\"12\" Space=\"5\" Padding=\"0 1 0 1\"/>"
                     "<Char Code=\"A\" Rect=\"0 0 8 9\" Width=\"" +
                         width +
                         "\"/>"
                         "<Char Code=\"B\" Rect=\"8 0 16 9\" Width=\"8\"/></data>");
}

}  // namespace

TEST(ResourceManagerFont, FontsLoadByIdAndDuplicatesAreCounted)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    WriteFontFile(app, "fonts/plain.xml");
    WriteFontFile(app, "fonts/other.xml", "6");
    // Reset so that only this LoadResources call is counted.
    app.Resources().SetLoadedCount(0);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="glyphs" file="fonts/glyphs.png"/>
        <group id="Fonts">
            <font id="plain" file="fonts/plain.xml" image="glyphs" color="#255 255 0 0"/>
            <font id="plain" file="fonts/other.xml" image="glyphs"/>
            <font id="early" file="fonts/plain.xml" image="later"/>
            <font file="fonts/plain.xml" image="glyphs"/>
        </group>
    </Resources>)"));
    // The image, both "plain" elements and "early"; the element without id is not counted.
    EXPECT_EQ(app.Resources().GetLoadedCount(), 4u);
    // The second "plain" is reported once at level 20 and ignored.
    EXPECT_EQ(app.Count(Line(L"Font \"plain\" already loaded.", 20)), 1);
    // "early" names a texture id that does not exist. It is reported at level 30 and not loaded,
    // yet it still counts toward the total of 4.
    EXPECT_EQ(app.Count(Line(L"Cannot find 'early' font's texture 'later'", 30)), 1);
    EXPECT_EQ(app.Resources().GetFont(L"early"), nullptr);

    CFont* font = app.Resources().GetFont(L"plain");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), L"plain");
    EXPECT_EQ(font->Texture.Get(), app.Resources().GetTexture(L"glyphs"));
    // The test expects 10 here although the file gives PixHeight 12, and the cut-short file below
    // is expected to give the same 10.
    EXPECT_EQ(font->PixHeight, 10);
    // "#255 255 0 0" becomes Color(255, 0, 0, 255): the first number of the attribute goes to the
    // last argument.
    EXPECT_EQ(font->GetColor(), graphics::Color(255, 0, 0, 255));
    // The first definition stays.
    EXPECT_EQ(font->GetStringWidth(L"AB"), 16);
}

TEST(ResourceManagerFont, TheLoaderMeetingTheStartUpGroupAgainCountsAndSaysSo)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    app.WritePng("images/other.png", 4, 4, 0xFF0000AA);
    WriteFontFile(app, "fonts/plain.xml");
    const core::SettingsGroupPtr root = app.Load(R"(<Game><Resources><group id="load">
            <image id="glyphs" file="fonts/glyphs.png"/>
            <font id="plain" file="fonts/plain.xml" image="glyphs"/>
        </group><image id="other" file="images/other.png"/></Resources></Game>)");
    // root is <Game>, its first child is <Resources> and that one's first child is the "load"
    // group, loaded here as start-up would load it.
    app.Resources().LoadResources(root->GetFirstChild()->GetFirstChild());
    app.Resources().SetLoadedCount(0);
    core::StateWord state{core::AppStateLoading};
    core::LoadTopResourceGroups(state, *root,
                                [&](const core::SettingsGroupPtr& element) { app.Resources().LoadResource(element); });
    // 3 = "glyphs" and "plain" met again, plus the new "other". Elements met again still count.
    EXPECT_EQ(app.Resources().GetLoadedCount(), 3u);
    EXPECT_NE(app.Resources().GetTexture(L"other"), nullptr);
    // Game makers find duplicate ids by these lines: one for each element met again.
    EXPECT_EQ(app.Count(L"core/20: Texture \"glyphs\" already loaded."), 1);
    EXPECT_EQ(app.Count(L"core/20: Font \"plain\" already loaded."), 1);
    // Exactly two "already loaded" lines in the whole log, so "other" was not reported and neither
    // duplicate was reported twice.
    int said = 0;
    for (const std::wstring& line : app.Log()) said += line.find(L"already loaded") != std::wstring::npos;
    EXPECT_EQ(said, 2);
}

TEST(ResourceManagerFont, WithTheImageCacheOnPicturesOutsideItsFoldersStillLoad)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    app.WritePng("images/mirrored.png", 4, 4, 0xFF0000AA);
    WriteFontFile(app, "fonts/plain.xml");
    app.Resources().CacheImages();
    // Changed after the mirror was made: reads go to the copy in the cache.
    app.WritePng("images/mirrored.png", 4, 4, 0xFF00AA00);
    // Made after the mirror: no copy, the file itself is read.
    app.WritePng("images/later.png", 4, 4, 0xFFAA0000);
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="glyphs" file="fonts/glyphs.png"/>
        <image id="mirrored" file="images/mirrored.png"/>
        <image id="later" file="images/later.png"/>
        <font id="plain" file="fonts/plain.xml" image="glyphs"/>
    </Resources>)"));
    // Every load must succeed: no level-30 line at all.
    for (const std::wstring& line : app.Log()) EXPECT_EQ(line.find(L"core/30"), std::wstring::npos) << line;
    const struct Case {
        const wchar_t* id;
        uint32_t colour;
    } cases[] = {{L"glyphs", 0xFFFFFFFF}, {L"mirrored", 0xFF0000AA}, {L"later", 0xFFAA0000}};
    for (const Case& c : cases) {
        graphics::CAnimatedTexture* texture = app.Resources().GetTexture(c.id);
        ASSERT_NE(texture, nullptr) << c.id;
        // Reads pixel (1, 1) of the first tile of frame 0.
        EXPECT_EQ(test::DevicePixel(*texture->GetTexture(0)->GetTileSurface(0), 1, 1), c.colour) << c.id;
    }
    CFont* font = app.Resources().GetFont(L"plain");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetStringWidth(L"AB"), 16);
}

TEST(ResourceManagerFont, AFontFileCutShortLoadsTheGlyphsBeforeTheCutAndSaysSoOnce)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    // The file stops inside the Rect value of B, with no closing quote or tags.
    app.Game().Write("fonts/cut.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<data><Font PixHeight=\"12\" Space=\"5\" Padding=\"0 1 0 1\"/>"
                                      "<Char Code=\"A\" Rect=\"0 0 8 9\" Width=\"8\"/><Char Code=\"B\" Rect=\"8 0");
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="glyphs" file="fonts/glyphs.png"/>
        <font id="cut" file="fonts/cut.xml" image="glyphs"/>
        <image id="after" file="fonts/glyphs.png"/>
    </Resources>)"));
    // The header line is 38 characters plus a newline, 39 bytes, and the second line holds 122
    // bytes. That makes 161 bytes in all, so offset 160 and column 122 both point at the last
    // byte.
    EXPECT_EQ(
        app.Count(Line(L"CSettings::LoadXml: file fonts/cut.xml is damaged at line 2, column 122 (offset 160): the "
                       L"file ends inside a value; what could be read is loaded",
                       30)),
        1);
    CFont* font = app.Resources().GetFont(L"cut");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->PixHeight, 10);
    // A was read whole and still measures 8. B was lost in the cut.
    EXPECT_EQ(font->GetStringWidth(L"A"), 8);
    // Loading goes on with the element after the damaged font.
    EXPECT_NE(app.Resources().GetTexture(L"after"), nullptr);
}

TEST(ResourceManagerFont, NumberThatIsNotAnIntegerSkipsTheFontAndLoadingGoesOn)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    WriteFontFile(app, "fonts/bad.xml", "wide");
    WriteFontFile(app, "fonts/fine.xml");
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="glyphs" file="fonts/glyphs.png"/>
        <font id="bad" file="fonts/bad.xml" image="glyphs"/>
        <font id="fine" file="fonts/fine.xml" image="glyphs"/>
    </Resources>)"));
    EXPECT_EQ(app.Resources().GetFont(L"bad"), nullptr);
    EXPECT_NE(app.Resources().GetFont(L"fine"), nullptr);
    // Only "fine" holds a reference here, so the surface count of 2 is the "glyphs" texture plus
    // that one font.
    EXPECT_EQ(app.Count(Line(L"Font \"bad\" skipped: Char: \"Width\" = \"wide\" is not a number", 30)), 1);
    // The skipped font gave back the references it took.
    EXPECT_EQ(app.Resources().GetSurface(app.Full("fonts/glyphs.png"))->GetRefCount(), 2);
}

TEST(ResourceManagerFont, LiveFontKeepsItsSurfaceThroughACollection)
{
    ResourceApp app;
    app.WritePng("fonts/glyphs.png", 16, 10, 0xFFFFFFFF);
    WriteFontFile(app, "fonts/plain.xml");
    app.Resources().LoadResources(app.Load(R"(<Resources>
        <image id="glyphs" file="fonts/glyphs.png"/>
        <font id="first" file="fonts/plain.xml" image="glyphs"/>
        <font id="second" file="fonts/plain.xml" image="glyphs"/>
    </Resources>)"));
    core::CResourceManager& resources = app.Resources();
    CSurface* surface = resources.GetSurface(app.Full("fonts/glyphs.png"));
    ASSERT_NE(surface, nullptr);
    // 3 = the "glyphs" texture plus one reference for each of the two fonts.
    EXPECT_EQ(surface->GetRefCount(), 3);

    // Removing the texture leaves the two font references, so the collection keeps the surface
    // with its device surface.
    resources.RemoveTexture(L"glyphs");
    resources.CollectUnusedResources();
    ASSERT_EQ(resources.GetSurface(app.Full("fonts/glyphs.png")), surface);
    EXPECT_EQ(resources.GetFont(L"first")->GetGlyph(L'A')->Surface, surface);
    EXPECT_TRUE(surface->IsValid());

    resources.RemoveFont(L"first");
    EXPECT_EQ(resources.GetFont(L"first"), nullptr);
    resources.RemoveFont(resources.GetFont(L"second"));
    EXPECT_EQ(resources.GetFont(L"second"), nullptr);
    // Once both fonts are gone, nothing refers to the surface and the next collection frees it.
    EXPECT_EQ(surface->GetRefCount(), 0);
    app.ClearLog();
    resources.CollectUnusedResources();
    EXPECT_EQ(resources.GetSurface(app.Full("fonts/glyphs.png")), nullptr);
    EXPECT_EQ(app.Count(Line(L"Collecting unused surface \"" + app.Full("fonts/glyphs.png") + L"\"", 0)), 1);
}

// The loader thread loads images and the fonts over them while the main
// thread draws the pictures and measures with the fonts loaded so far.
TEST(ResourceManagerFont, LoaderLoadsFontsWhileTheMainThreadDraws)
{
    ResourceApp app;
    // Fonts 3, 7 and 11 (i % 4 == 3) use the bad file, so 9 of the 12 load.
    constexpr int kFonts = 12;
    WriteFontFile(app, "fonts/plain.xml");
    WriteFontFile(app, "fonts/bad.xml", "x");
    std::string images = "<group id=\"Resources\">", fonts = "<group id=\"Fonts\">";
    for (int i = 0; i < kFonts; ++i) {
        const std::string n = std::to_string(i);
        // Each picture differs in its low byte, so every font has a surface of its own.
        app.WritePng("fonts/g" + n + ".png", 16, 10, 0xFF000000u | uint32_t(i));
        images += "<image id=\"g" + n + "\" file=\"fonts/g" + n + ".png\"/>";
        fonts +=
            "<font id=\"f" + n + "\" file=\"fonts/" + (i % 4 == 3 ? "bad" : "plain") + ".xml\" image=\"g" + n + "\"/>";
    }
    // Two groups in turn: all the images, then all the fonts over them.
    const core::SettingsGroupPtr root = app.Load("<Resources>" + images + "</group>" + fonts + "</group></Resources>");

    // The loader thread and the main loop share this state word. The main loop stops once it reads
    // AppStateLoaded.
    core::StateWord state{core::AppStateInitializing};
    std::thread loader([&] {
        core::LoaderThreadProc(state, [&] {
            for (const core::SettingsGroupPtr& group : root->GetChildrenSnapshot())
                core::LoadResourceGroup(state, *group, [&](const core::SettingsGroupPtr& element) {
                    app.Resources().LoadResource(element);
                });
        });
    });

    graphics::CRenderer& renderer = app.Renderer();
    int measured = 0;
    // Each pass draws whatever textures and fonts exist so far and measures the loaded fonts with
    // "AB", then sleeps 1 ms.
    while (state.load() != core::AppStateLoaded) {
        ASSERT_TRUE(renderer.BeginScene());
        for (int i = 0; i < kFonts; ++i) {
            if (graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"g" + std::to_wstring(i)))
                renderer.RenderTexture(texture->GetTexture(0), 0, 0, graphics::Color());
            if (CFont* font = app.Resources().GetFont(L"f" + std::to_wstring(i))) {
                measured += font->GetStringWidth(L"AB") == 16;
                renderer.RenderTexture(font->Texture.Get()->GetTexture(0), 0, 0, graphics::Color());
            }
        }
        renderer.EndScene();
        platform::SleepMs(1);
    }
    // Joined only after the state has reached AppStateLoaded.
    loader.join();

    for (int i = 0; i < kFonts; ++i) {
        CFont* font = app.Resources().GetFont(L"f" + std::to_wstring(i));
        // Only the fonts over the bad file are missing.
        EXPECT_EQ(font != nullptr, i % 4 != 3) << i;
        if (font) {
            // Glyph B draws from the picture of that font's own image.
            EXPECT_EQ(font->GetGlyph(L'B')->Surface,
                      app.Resources().GetSurface(app.Full("fonts/g" + std::to_string(i) + ".png")));
        }
    }
    EXPECT_EQ(app.Count(Line(L"Font \"f3\" skipped: Char: \"Width\" = \"x\" is not a number", 30)), 1);
    // 24 = 12 image elements + 12 font elements. The skipped fonts count too.
    EXPECT_EQ(app.Resources().GetLoadedCount(), unsigned(2 * kFonts));
}
