/*
 * Exercises font loading through the TextApp fixture: each case writes a glyph picture, registers
 * it as an image resource, loads a font body against it and reduces the result to one string made
 * of the outcome, a probe of the font and the log lines. Later tests check metric clamping on a
 * very long line, a missing properties file, glyphs split across two tiles, surface reference
 * counts across copies, and binding without a texture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/BadCast.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/Surface.h"
#include "graphics/TextRender.h"
#include "tests/graphics/TextFixture.h"

using namespace vorn;
using graphics::CFont;
using test::TextApp;

namespace {

std::string Narrow(const std::wstring& text)
{
    return platform::WideToUtf8(text);
}

// Puts a glyph's advance, picture rectangle, texture coordinates and kerning count into one
// comparable string, or "none" when the font lacks the character.
std::string GlyphText(const CFont& font, wchar_t c)
{
    const CFont::Glyph* g = font.GetGlyph(c);
    if (!g) return "none";
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "w%d rect %d,%d %dx%d uv %.3f,%.3f-%.3f,%.3f kern %zu", g->Width, g->Rect.X,
                  g->Rect.Y, g->Rect.Width, g->Rect.Height, g->U0, g->V0, g->U1, g->V1, g->Kerning.size());
    return buffer;
}

// The outcome of a load: "ok", "failed" or the conversion error's text, then
// what the case probes, then the log lines.
std::string Outcome(TextApp& app, const std::string& body, const std::string& image, const std::string& extra,
                    const std::function<std::string(const CFont&)>& probe)
{
    // A fresh font for each call, so no case sees glyphs loaded by an earlier one.
    CFont font;
    std::string text;
    // LoadFont may throw BadCast on a malformed number; its text stands in for "ok" or "failed".
    try {
        text = app.LoadFont(font, body, image, extra) ? "ok" : "failed";
    } catch (const core::BadCast& e) {
        text = e.what();
    }
    // The probe runs only after a successful load, so failing cases may leave it null.
    if (text == "ok" && probe) text += " | " + probe(font);
    for (const std::wstring& line : app.Log()) text += " | " + Narrow(line);
    // Clearing the shared log keeps each case's expected string to its own lines.
    app.ClearLog();
    return text;
}

}  // namespace

TEST(Font, LoadingEdgeCases)
{
    TextApp app;
    // A 64 × 64 picture, so each texture coordinate in the cases is a pixel position divided by
    // 64.
    app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
    app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>)");
    // Drops the lines from loading resources before the first case.
    app.ClearLog();

    // Makes a probe that reports the measured width of the given text.
    auto width = [](const wchar_t* text) {
        return [text](const CFont& f) { return std::to_string(f.GetStringWidth(text)); };
    };
    // A advances 10 and V 12, with one kerning amount of −3; "AVA" sums 10 + 12 + 10 = 32 and
    // expects 29, while "AV" stays at 10 + 12 = 22.
    const char* av = R"(<Font KernPairs="AV" KernData="-3"/><Char Code="A" Rect="0 0 10 9" Width="10"/>)"
                     R"(<Char Code="V" Rect="10 0 22 9" Width="12"/>)";
    // In the rect case, Rect "10 20 30 40" gives width 30 − 10 = 20 and height 40 − 20 + 1 = 21,
    // with U from 10/64 = 0.156 to 30/64 = 0.469 and V from 20/64 = 0.312 to 41/64 = 0.641.
    struct Case {
        const char* name;
        std::string body;
        // The id of the image resource the font draws from; "later" names one never registered.
        std::string image;
        // Attributes added to the font element itself, such as its colour.
        std::string extra;
        std::function<std::string(const CFont&)> probe;
        std::string expected;
    } cases[] = {
        {"rect corners: width exclusive, height inclusive", R"(<Font/><Char Code="Z" Rect="10 20 30 40" Width="5"/>)",
         "glyphs", "", [](const CFont& f) { return GlyphText(f, L'Z'); },
         "ok | w5 rect 10,20 20x21 uv 0.156,0.312-0.469,0.641 kern 0"},
        {"padding comes off the line height, baseline from the rest",
         R"(<Font PixHeight="40" Padding="1 2 3 4" Baseline="30"/>)", "glyphs", "",
         [](const CFont& f) {
             // Padding "1 2 3 4" reads as left 1, top 2, right 3 and bottom 4; the height becomes
             // 40 − 2 − 4 = 34, and the baseline offset 4 fits 34 − 30.
             const CFont::Padding& p = f.GetPadding();
             return "height " + std::to_string(f.PixHeight) + " baseline " + std::to_string(f.GetBaselineOffset()) +
                    " padding " + std::to_string(p.Left) + "," + std::to_string(p.Right) + "," + std::to_string(p.Top) +
                    "," + std::to_string(p.Bottom);
         },
         "ok | height 34 baseline 4 padding 1,3,2,4"},
        {"kerning counts between characters", av, "glyphs", "", width(L"AVA"), "ok | 29"},
        {"kerning of the last character is left out", av, "glyphs", "", width(L"AV"), "ok | 22"},
        {"empty pieces keep pairs and amounts aligned",
         R"(<Font KernPairs="AV  VA" KernData="-3  5"/><Char Code="A" Rect="0 0 10 9" Width="10"/>)"
         R"(<Char Code="V" Rect="10 0 22 9" Width="12"/>)",
         "glyphs", "", width(L"VAV"), "ok | 39"},
        {"symbol gap after every glyph", R"(<Font SymbolGap="2"/><Char Code="A" Rect="0 0 10 9" Width="10"/>)",
         "glyphs", "", width(L"AA"), "ok | 24"},
        {"characters the font lacks measure nothing", av, "glyphs", "", width(L"xyz"), "ok | 0"},
        {"a loaded blank gives way to the fixed one", R"(<Font Space="7"/><Char Code=" " Rect="0 0 10 9" Width="99"/>)",
         "glyphs", "", [](const CFont& f) { return GlyphText(f, L' ') + " / " + GlyphText(f, L'\n'); },
         "ok | w7 rect 0,0 0x0 uv 0.000,0.000-0.000,0.000 kern 0 / w0 rect 0,0 0x0 uv 0.000,0.000-0.000,0.000 kern 0"},
        {"a char without a rect binds at the top-left pixel", R"(<Font/><Char Code="Q" Width="3"/>)", "glyphs", "",
         [](const CFont& f) { return GlyphText(f, L'Q'); }, "ok | w3 rect 0,0 0x1 uv 0.000,0.000-0.000,0.016 kern 0"},
        {"the colour of the element", R"(<Font/>)", "glyphs", R"(color="#128 255 0 10")",
         [](const CFont& f) {
             // "#128 255 0 10" puts alpha first, so alpha 128, red 255, green 0 and blue 10.
             const graphics::Color& c = f.GetColor();
             return std::to_string(c.Alpha) + " " + std::to_string(c.Red) + " " + std::to_string(c.Green) + " " +
                    std::to_string(c.Blue);
         },
         "ok | 128 255 0 10"},
        {"an image not loaded yet", R"(<Font/>)", "later", "", nullptr,
         "failed | core/30: Cannot find 'f' font's texture 'later'"},
        {"a glyph outside the picture", R"(<Font/><Char Code="Z" Rect="60 60 80 80" Width="5"/>)", "glyphs", "",
         nullptr, "failed | graphics/30: Character 'Z' do not found in font 'f'"},
        {"a width that is not a whole number", R"(<Font/><Char Code="A" Rect="0 0 10 9" Width="1x"/>)", "glyphs", "",
         nullptr, "bad cast"},
        {"a space that is not a whole number", R"(<Font Space="wide"/>)", "glyphs", "", nullptr, "bad cast"},
        {"a line gap that is not a whole number", R"(<Font LineGap="2.5"/>)", "glyphs", "", nullptr, "bad cast"},
        {"empty integers read as 0", R"(<Font Space="" LineGap="" PixHeight="12"/>)", "glyphs", "",
         [](const CFont& f) {
             // Before this, "1x", "wide" and "2.5" throw BadCast, reported as "bad cast"; an empty
             // attribute reads as 0 instead.
             return std::to_string(f.SpaceWidth) + " " + std::to_string(f.LineSpacing) + " " +
                    std::to_string(f.PixHeight);
         },
         "ok | 0 0 12"},
    };
    // Other expectations traced: "VAV" is 12 + 10 + 12 = 34 plus 5 = 39; SymbolGap 2 gives "AA"
    // (10 + 2) × 2 = 24; a glyph without a rect spans one pixel row, so V1 = 1/64 = 0.016.
    for (const Case& c : cases) EXPECT_EQ(Outcome(app, c.body, c.image, c.extra, c.probe), c.expected) << c.name;
}

TEST(Font, ExtremeMetricsAreClampedWithOneLineEachAndLongTextsStillLayOut)
{
    TextApp app;
    app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
    app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>)");
    // Without this, the picture's loading lines would open the first case's expected string.
    app.ClearLog();
    // 140,000 glyphs of the widest advance: the line is wider than the int
    // range, and its width and positions saturate. (A negative advance takes
    // the line's end left of its start, as it would in a narrower font.)
    const std::wstring wide(140000, L'A');
    const auto measure = [&wide](const CFont& f) {
        graphics::CTextRender layout;
        misc::Vector<int> size;
        const unsigned flags = graphics::CTextRender::TextRenderRight | graphics::CTextRender::TextRenderBottom;
        // Measures the whole line in a 100 × 100 box aligned right and bottom; the probe reports
        // its size.
        layout.MeasureText(&f, wide.c_str(), misc::Rect<int>(0, 0, 100, 100), flags, 0, size);
        misc::Rect<int> last;
        // Places the last glyph from x 2147483000, close enough to the int limit that any positive
        // advance would overflow without saturation.
        layout.GetCharPos(&f, wide.c_str(), misc::Rect<int>(2147483000, 0, 100, 100), flags, 0, int(wide.size()) - 1,
                          last);
        return std::to_string(f.GetStringWidth(L"AAAA")) + " " + std::to_string(size.X) + "x" + std::to_string(size.Y) +
               " " + std::to_string(last.X);
    };
    // The prefix of each clamping line from the font properties file.
    const std::string place = "core/20: font \"f\" (fonts/font.xml), ";
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    } cases[] = {
        {"the widest advance", R"(<Font/><Char Code="A" Rect="0 0 10 9" Width="2147483647"/>)",
         "ok | 65536 2147483647x0 2147483647 | " + place +
             "Char: \"Width\" = \"2147483647\" is above 16384; 16384 is used"},
        {"gaps and heights at the int range",
         R"(<Font SymbolGap="-2147483648" LineGap="2147483647" PixHeight="99999999999" Space="-1"/>)"
         R"(<Char Code="A" Rect="0 0 10 9" Width="10"/>)",
         "ok | -65496 0x16384 2002623122 | " + place +
             "Font: \"PixHeight\" = \"99999999999\" is above 16384; 16384 is used | " + place +
             "Font: \"SymbolGap\" = \"-2147483648\" is below -16384; -16384 is used | " + place +
             "Font: \"LineGap\" = \"2147483647\" is above 16384; 16384 is used"},
        {"padding and kerning beyond any glyph",
         R"(<Font Padding="2147483647 -2147483648 0 4294967296" KernPairs="AA" KernData="99999999999999999999"/>)"
         R"(<Char Code="A" Rect="0 0 10 9" Width="10"/>)",
         "ok | 32808 2147483647x0 2147483647 | graphics/20: font \"f\" (fonts/font.xml): 1 kerning amounts beyond "
         "16384 "
         "pixels either way are clamped | graphics/20: font \"f\" (fonts/font.xml): \"Padding\" = "
         "\"2147483647 -2147483648 0 4294967296\" goes beyond 16384 pixels either way; clamped"},
        {"a rectangle across the int range is outside the picture",
         R"(<Font/><Char Code="A" Rect="-2147483648 0 2147483647 9" Width="10"/>)",
         "failed | graphics/30: Character 'A' do not found in font 'f'"},
        {"corners beyond the int range are outside the picture",
         R"(<Font/><Char Code="A" Rect="4294967296 0 -4294967296 99999999999" Width="10"/>)",
         "failed | graphics/30: Character 'A' do not found in font 'f'"},
    };
    // Traced: width 2147483647 clamps to 16384, so "AAAA" is 4 × 16384 = 65536; SymbolGap clamped
    // to −16384 gives 4 × (10 − 16384) = −65496; with clamped kerning, 32808 fits 4 × 10 + 2 ×
    // 16384.
    for (const Case& c : cases) EXPECT_EQ(Outcome(app, c.body, "glyphs", "", measure), c.expected) << c.name;
}

TEST(Font, MissingPropertyFileFails)
{
    TextApp app;
    app.WritePng("images/glyphs.png", 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF));
    app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>)");
    app.ClearLog();
    CFont font;
    // Parse returns the Fonts root; its first child is the font element that names a properties
    // file that does not exist.
    const core::SettingsGroupPtr element =
        app.Parse(R"(<Fonts><font id="f" file="fonts/none.xml" image="glyphs"/></Fonts>)")->GetFirstChild();
    // Load fails rather than building a font without properties, and logs the core/30 line checked
    // below.
    EXPECT_FALSE(font.Load(*element, app.Resources()));
    const std::vector<std::wstring> log = app.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), L"core/30: Cannot find 'f' font's properties file 'fonts/none.xml'"),
              log.end());
}

// A glyph picture cut from two files: each glyph binds to the tile that holds
// it, with its place on that tile's surface.
TEST(Font, GlyphsBindToTheTileHoldingThem)
{
    TextApp app;
    app.WritePng("images/left.png", 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF));
    // The second file's rect takes its source from x 8 to 16 and places it at x 16 in the combined
    // picture.
    app.WritePng("images/right.png", 32, 16, std::vector<uint32_t>(512, 0xFFFFFFFF));
    app.LoadResources(R"(<Resources><image id="two">
        <file path="images/left.png"/>
        <file path="images/right.png" rect="8 0 16 16" src_offset="16 0"/>
    </image></Resources>)");
    CFont font;
    ASSERT_TRUE(app.LoadFont(font,
                             R"(<Font/><Char Code="a" Rect="2 0 6 15" Width="4"/>)"
                             R"(<Char Code="b" Rect="20 2 24 9" Width="4"/>)",
                             "two"));
    const graphics::CTexture* picture = font.Texture.Get()->GetTexture(0);
    const CFont::Glyph* a = font.GetGlyph(L'a');
    const CFont::Glyph* b = font.GetGlyph(L'b');
    // Glyph a spans x 2 to 6, inside the first tile's 16 columns.
    EXPECT_EQ(a->Surface, picture->GetTileSurface(0));
    EXPECT_EQ(b->Surface, picture->GetTileSurface(1));
    // Picture x 20 lies 4 into the second tile, whose source starts at 8.
    EXPECT_EQ(b->SurfaceRect, (misc::Rect<float>(12, 2, 4, 8)));
    EXPECT_FLOAT_EQ(b->U0, 12.0f / 32);
    EXPECT_FLOAT_EQ(b->U1, 16.0f / 32);
    // V1 is (2 + 8) / 16 = 10/16, and the U values divide by the 32-pixel width of the second
    // file.
    EXPECT_FLOAT_EQ(b->V1, 10.0f / 16);
    // Both tiles hold a glyph, so the font lists two surfaces.
    EXPECT_EQ(font.GetSurfaces().size(), 2u);
}

// A font and each of its copies hold a reference of their own on the
// surfaces they draw from, so the surface outlives the picture's entry.
TEST(Font, EveryCopyHoldsItsOwnSurfaceReference)
{
    TextApp app;
    app.WritePng("images/glyphs.png", 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF));
    app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>)");
    // The resource entry holds the one reference before any font loads.
    graphics::CSurface* surface = app.Resources().GetTexture(L"glyphs")->GetTexture(0)->GetTileSurface(0);
    ASSERT_EQ(surface->GetRefCount(), 1);
    {
        CFont font;
        ASSERT_TRUE(app.LoadFont(font, R"(<Font/><Char Code="a" Rect="0 0 4 15" Width="4"/>)", "glyphs"));
        EXPECT_EQ(surface->GetRefCount(), 2);
        {
            CFont copy(font);
            // Copy construction takes a third reference.
            EXPECT_EQ(surface->GetRefCount(), 3);
            CFont assigned;
            assigned = copy;
            EXPECT_EQ(surface->GetRefCount(), 4);
            // Assigning from a font on the same surface gives up the copy's reference and takes
            // one, so the count stays 4.
            assigned = font;
            EXPECT_EQ(surface->GetRefCount(), 4);
        }
        // Leaving the block releases the references of the copy and of the assigned font.
        EXPECT_EQ(surface->GetRefCount(), 2);
        // Binding again takes no second reference.
        ASSERT_TRUE(font.BindGlyphs());
        EXPECT_EQ(surface->GetRefCount(), 2);
    }
    // The font's destruction gives back its reference, leaving only the resource entry's.
    EXPECT_EQ(surface->GetRefCount(), 1);
}

TEST(Font, BindingWithoutTextureFails)
{
    // The app is built only so its log captures the failure line.
    TextApp app;
    CFont font;
    font.SetName(L"bare");
    // No image was ever set, so binding fails and logs exactly one line.
    EXPECT_FALSE(font.BindGlyphs());
    const std::vector<std::wstring> log = app.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], L"graphics/30: Font 'bare' has no texture");
}
