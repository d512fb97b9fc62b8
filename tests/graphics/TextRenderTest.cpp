/*
 * Tests text layout and drawing by CTextRender and the renderer: line breaking, alignment,
 * character positions, hit testing, measuring, and the draw calls a text produces. Most tests use
 * LayoutFont, whose glyphs are all 10 wide on 20-high lines with a gap of 4, so expected positions
 * follow from simple sums. Draw tests clear the recording device after BeginScene and reduce its
 * records with DescribeDraws to primitive, vertex count, texturing, bounding box and colours.
 * Glyph corners appear offset by -0.5 in those boxes. One test compares a software-rendered line
 * with a golden picture, and another shows the limit on surfaces per text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "graphics/TextRender.h"
#include "platform/graphics/PngFile.h"
#include "tests/graphics/TextFixture.h"
#include "tests/support/GoldenImage.h"

using namespace vorn;
using graphics::CFont;
using graphics::Color;
using graphics::CTextRender;
using platform::gfx::RecordingDevice;
using test::TextApp;

namespace {

// Every letter 10 wide on a line 20 high (no padding), lines 4 apart, the
// letters A and V kerned by -3; '#' has no glyph.
struct LayoutFont {
    TextApp app;
    CFont font;
    CTextRender render;
    LayoutFont()
    {
        // An all-white 64x64 picture; every glyph cuts from its top-left corner, so glyph pixels
        // are all white.
        app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/></Resources>)");
        const std::string body = test::FixedFontBody(
            "abcdefghijklmnopqrstuvwxyzAV.",
            R"(<Font PixHeight="20" LineGap="4" Space="10" Baseline="16" KernPairs="AV" KernData="-3"/>)");
        EXPECT_TRUE(app.LoadFont(font, body, "glyphs"));
        // Clearing here keeps messages from loading the font out of each test's log checks.
        app.ClearLog();
    }
    // The lines a text breaks into in a box of that width, each with its width.
    std::string Lines(const std::wstring& text, int width, unsigned flags)
    {
        CTextRender::Params params;
        params.Font = &font;
        params.Text = text.c_str();
        params.Length = unsigned(text.size());
        params.Box = misc::Rect<int>(0, 0, width, 100);
        params.Flags = flags;
        std::string lines;
        for (unsigned at = 0; at < params.Length;) {
            const CTextRender::Line line = CTextRender::BreakLine(params, at, params.Length);
            if (!lines.empty()) lines += "|";
            for (unsigned i = at; i < at + line.Count; ++i)
                lines += text[i] == L'\n' ? std::string("\\n") : text[i] < 128 ? std::string(1, char(text[i])) : "_";
            lines += "(" + std::to_string(line.Width) + ")";
            at += line.Count;
        }
        return lines;
    }
    misc::Rect<int> CharPos(const std::wstring& text, const misc::Rect<int>& box, unsigned flags, int index)
    {
        // Preset to -1s so a rect that GetCharPos never wrote stays visible in the result.
        misc::Rect<int> rect(-1, -1, -1, -1);
        EXPECT_TRUE(render.GetCharPos(&font, text.c_str(), box, flags, 0, index, rect));
        return rect;
    }
};

// Formats a rect as "X,Y WxH", for example "5,7 10x20", so cases compare as one string.
std::string Text(const misc::Rect<int>& r)
{
    return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

}  // namespace

TEST(TextRender, FlagsAreCheckedBeforeAnyWalk)
{
    LayoutFont f;
    struct Case {
        unsigned flags;
        bool accepted;
        std::wstring log;
    } cases[] = {
        {0x060, false, L"graphics/20: Invalid horizontal text alignment"},
        {0x300, false, L"graphics/20: Invalid vertical text alignment"},
        {0x00A, false, L"graphics/20: Invalid text wrapping flags"},
        {0x00C, false, L"graphics/20: Invalid text wrapping flags"},
        {0x009, true, L""},
        {0x061, true, L""},
        {0x000, true, L""},
        {0x848, true, L""},
    };
    for (const Case& c : cases) {
        int index = 0;
        bool left = false, upper = false;
        EXPECT_EQ(f.render.HitTest(&f.font, L"ab", misc::Rect<int>(0, 0, 100, 100), c.flags, 0, {1, 1}, true, index,
                                   left, upper),
                  c.accepted)
            << std::hex << c.flags;
        const std::vector<std::wstring> log = f.app.Log();
        EXPECT_EQ(log.empty() ? L"" : log.front(), c.log) << std::hex << c.flags;
        f.app.ClearLog();
    }
    // Zero flags are accepted and filled in with the left and top defaults.
    unsigned flags = 0;
    ASSERT_TRUE(CTextRender::CheckFlags(flags));
    EXPECT_EQ(flags, unsigned(CTextRender::TextRenderLeft | CTextRender::TextRenderTop));
}

TEST(TextRender, LinesBreakAtNewlinesAndWhenWrappedAtWhiteSpace)
{
    LayoutFont f;
    const unsigned wrap = CTextRender::TextRenderWordWrap;
    struct Case {
        std::wstring text;
        int width;
        unsigned flags;
        std::string lines;
    } cases[] = {
        // A word longer than the box keeps the character that crossed the width.
        {L"abcdef", 25, wrap, "abc(30)|def(30)"},
        {L"abcdef", 5, wrap, "a(10)|b(10)|c(10)|d(10)|e(10)|f(10)"},
        // The space is consumed but belongs to neither line.
        {L"ab cd", 35, wrap, "ab (20)|cd(20)"},
        {L"ab cd", 30, wrap, "ab (20)|cd(20)"},
        {L"ab cd ef", 55, wrap, "ab cd (50)|ef(20)"},
        {L"ab\tcd", 35, wrap, "ab\t(20)|cd(20)"},
        // A no-break space is no place to break, whatever the locale says.
        {L"ab\u00A0cd", 35, wrap, "ab_cd(40)"},
        {L"ab\u3000cd", 35, wrap, "ab_(20)|cd(20)"},
        {L"abcdef", 25, 0, "abcdef(60)"},
        {L"ab\ncd", 100, 0, "ab\\n(20)|cd(20)"},
        {L"ab\n", 100, 0, "ab\\n(20)"},
        {L"AVA", 100, 0, "AVA(27)"},
        {L"a#b", 100, 0, "a#b(20)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Lines(c.text, c.width, c.flags), c.lines) << c.width;
    }
}

TEST(TextRender, LinesAreAlignedInTheBox)
{
    LayoutFont f;
    const misc::Rect<int> box(5, 7, 100, 100);
    struct Case {
        const char* name;
        std::wstring text;
        misc::Rect<int> box;
        unsigned flags;
        int index;
        std::string rect;
    } cases[] = {
        {"the first glyph at the box origin", L"ab", box, 0, 0, "5,7 10x20"},
        {"kerning moves the glyph", L"AV", box, 0, 1, "12,7 10x20"},
        {"the next line one line height and gap down", L"ab\ncd", box, 0, 3, "5,31 10x20"},
        // Two lines of 20 + 4 in a box 100 high: (100 - 48) / 2.
        {"centred vertically", L"ab\ncd", box, CTextRender::TextRenderVCenter, 0, "5,33 10x20"},
        {"centred vertically, second line", L"ab\ncd", box, CTextRender::TextRenderVCenter, 3, "5,57 10x20"},
        {"a closing newline counts a line", L"ab\n", box, CTextRender::TextRenderVCenter, 0, "5,33 10x20"},
        {"at the bottom", L"ab\ncd", box, CTextRender::TextRenderBottom, 0, "5,59 10x20"},
        {"too tall to centre starts at the top", L"a\nb\nc\nd\ne", misc::Rect<int>(0, 0, 50, 50),
         CTextRender::TextRenderVCenter, 0, "0,0 10x20"},
        {"centred horizontally", L"ab", box, CTextRender::TextRenderHCenter, 0, "45,7 10x20"},
        {"right-aligned", L"ab", box, CTextRender::TextRenderRight, 1, "95,7 10x20"},
        {"a right-aligned line wider than the box starts at 0", L"abcdef", misc::Rect<int>(0, 0, 30, 30),
         CTextRender::TextRenderRight, 0, "0,0 10x20"},
        {"word wrap with right alignment", L"ab cd", misc::Rect<int>(0, 0, 35, 100),
         CTextRender::TextRenderWordWrap | CTextRender::TextRenderRight, 3, "15,24 10x20"},
        {"a glyph-less character is skipped", L"a#b", box, 0, 2, "15,7 10x20"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(f.CharPos(c.text, c.box, c.flags, c.index)), c.rect) << c.name;
}

TEST(TextRender, CharPosOfEmptyTextAndPastTheEnd)
{
    LayoutFont f;
    misc::Rect<int> rect;
    // With empty text, any index gets the box origin and a 0x0 rect.
    EXPECT_TRUE(f.render.GetCharPos(&f.font, L"", misc::Rect<int>(5, 7, 100, 100), 0, 0, 3, rect));
    EXPECT_EQ(Text(rect), "5,7 0x0");
    // Index 3 is past "abc", so the call fails.
    EXPECT_FALSE(f.render.GetCharPos(&f.font, L"abc", misc::Rect<int>(5, 7, 100, 100), 0, 0, 3, rect));
    // The argument after the flags limits the length: with 2, index 1 (b) is found at 5 + 10, and
    // index 2 falls outside and fails.
    EXPECT_TRUE(f.render.GetCharPos(&f.font, L"abc", misc::Rect<int>(5, 7, 100, 100), 0, 2, 1, rect));
    EXPECT_EQ(Text(rect), "15,7 10x20");
    EXPECT_FALSE(f.render.GetCharPos(&f.font, L"abc", misc::Rect<int>(5, 7, 100, 100), 0, 2, 2, rect));
}

TEST(TextRender, HitTestFindsTheCharacterUnderOrNearestThePoint)
{
    LayoutFont f;
    struct Case {
        const char* name;
        misc::Vector<int> point;
        bool exact;
        std::string result;
    } cases[] = {
        {"exact, right half of b, upper half", {15, 5}, true, "1 right upper"},
        {"exact, left half of c on the second line, lower half", {1, 40}, true, "3 left lower"},
        {"exact between lines", {1, 22}, true, "-1"},
        {"exact left of the line", {-5, 30}, true, "-1"},
        {"nearest left of a line's first character", {-5, 30}, false, "3 left upper"},
        {"nearest right of a line's end finds its newline", {60, 5}, false, "2 right upper"},
        {"nearest below every line", {5, 90}, false, "-1"},
    };
    for (const Case& c : cases) {
        // Preset to 7 so an index the call never set would show.
        int index = 7;
        bool left = false, upper = false;
        ASSERT_TRUE(f.render.HitTest(&f.font, L"ab\ncd", misc::Rect<int>(100, 100, 100, 100), 0, 0, c.point, c.exact,
                                     index, left, upper));
        const std::string result =
            index < 0 ? std::to_string(index)
                      : std::to_string(index) + (left ? " left" : " right") + (upper ? " upper" : " lower");
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(TextRender, MeasuresTheNaturalSize)
{
    LayoutFont f;
    misc::Vector<int> size(-1, -1);
    // Word wrap and alignment are ignored when measuring.
    ASSERT_TRUE(f.render.MeasureText(&f.font, L"ab\ncdef gh", misc::Rect<int>(0, 0, 10, 10),
                                     CTextRender::TextRenderWordWrap | CTextRender::TextRenderRight, 0, size));
    EXPECT_EQ(size, misc::Vector<int>(70, 44));
    // A length of 2 measures only "ab".
    ASSERT_TRUE(f.render.MeasureText(&f.font, L"ab\ncdef gh", misc::Rect<int>(), 0, 2, size));
    EXPECT_EQ(size, misc::Vector<int>(20, 20));
    ASSERT_TRUE(f.render.MeasureText(&f.font, L"", misc::Rect<int>(), 0, 0, size));
    EXPECT_EQ(size, misc::Vector<int>(0, 0));
    // A length past the end of the text stops at its terminator.
    ASSERT_TRUE(f.app.Renderer().GetTextRender().MeasureText(&f.font, L"abc", misc::Rect<int>(), 0, 50, size));
    EXPECT_EQ(size, misc::Vector<int>(30, 20));
}

TEST(TextRender, NullTextOrFontGivesFalse)
{
    LayoutFont f;
    misc::Vector<int> size(3, 3);
    // A null text fails, zeroes the size and logs exactly one level-30 line. The message names
    // RenderText even when measuring.
    EXPECT_FALSE(f.render.MeasureText(&f.font, nullptr, misc::Rect<int>(), 0, 0, size));
    EXPECT_EQ(size, misc::Vector<int>(0, 0));
    EXPECT_EQ(f.app.Log(), std::vector<std::wstring>{L"graphics/30: CTextRender::RenderText - invalid string pointer"});
    size = misc::Vector<int>(3, 3);
    // A null font also fails and zeroes the size.
    EXPECT_FALSE(f.render.MeasureText(nullptr, L"ab", misc::Rect<int>(), 0, 0, size));
    EXPECT_EQ(size, misc::Vector<int>(0, 0));
    int index = 5;
    bool left = false, upper = false;
    EXPECT_FALSE(f.render.HitTest(nullptr, L"ab", misc::Rect<int>(), 0, 0, {0, 0}, false, index, left, upper));
    // HitTest sets the index to -1 when it fails.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(f.app.Renderer().RenderText(nullptr, L"ab", misc::Rect<int>(0, 0, 50, 50), 0, 0, Color(),
                                             Color(0, 0, 0, 0), Color(), Color(0, 0, 0, 0), -1, -1));
}

namespace {

// The device's draws in order: primitive, vertex count, whether a texture is
// on stage 0, the bounding box of the vertices and their distinct colours.
std::vector<std::string> DescribeDraws(const RecordingDevice& device)
{
    std::vector<std::string> draws;
    bool textured = false;
    for (const RecordingDevice::Record& r : device.Records()) {
        // Texturing is tracked across records, so each draw reports whatever was last set on stage
        // 0 before it.
        if (r.call == RecordingDevice::Call::SetTexture && r.stage == 0) textured = r.surface != nullptr;
        if (r.call != RecordingDevice::Call::DrawPrimitive) continue;
        const test::VertexBox box(r);
        char buffer[160];
        // Type 2 is reported as lines and every other type as triangles.
        std::snprintf(buffer, sizeof buffer, "%s %u %s %.1f,%.1f-%.1f,%.1f", r.type == 2 ? "lines" : "triangles",
                      r.vertexCount, textured ? "textured" : "plain", box.x0, box.y0, box.x1, box.y1);
        // The distinct colours follow the box, each as " %08X", giving for example "triangles 6
        // plain 1.5,2.5-41.5,22.5 FF000050".
        const std::string text = buffer + box.colours;
        draws.push_back(text);
    }
    return draws;
}

}  // namespace

TEST(TextRender, ParagraphOfOneFontIsOneDrawCall)
{
    LayoutFont f;
    graphics::CRenderer& renderer = f.app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    f.app.Recorder().ClearRecords();
    // Box 45 wide: "abc def" is 70, so it wraps into "abc", "def", "ghi" and "jk". All eleven
    // glyphs of one font surface go in one draw of 11 × 6 vertices. The last line's top is 2 + 3 ×
    // 24 = 74, and the 19-high glyphs end at 93, shown as 93.5. Color(255, 255, 0, 255) shows as
    // FFFFFF00.
    ASSERT_TRUE(renderer.RenderText(&f.font, L"abc def\nghi jk", misc::Rect<int>(2, 2, 45, 40),
                                    CTextRender::TextRenderWordWrap, 0, Color(255, 255, 0, 255), Color(0, 0, 0, 0),
                                    Color(), Color(0, 0, 0, 0), -1, -1));
    ASSERT_TRUE(renderer.EndScene());
    // Eleven letters on four lines; blanks and line ends draw nothing.
    EXPECT_EQ(DescribeDraws(f.app.Recorder()),
              std::vector<std::string>{"triangles 66 textured 1.5,1.5-31.5,93.5 FFFFFF00"});
}

TEST(TextRender, BackgroundSelectionAndUnderlineArePrimitives)
{
    LayoutFont f;
    graphics::CRenderer& renderer = f.app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    f.app.Recorder().ClearRecords();
    // The last two arguments pick the selection; 1 and 2 cover b and c, while -1, -1 elsewhere
    // selects nothing. The four colours are text, line background, selected text and selection, as
    // their values in the expected draws show.
    ASSERT_TRUE(renderer.RenderText(&f.font, L"abcd", misc::Rect<int>(2, 3, 60, 40), CTextRender::TextRenderUnderline,
                                    0, Color(255, 0, 0, 255), Color(0, 0, 80, 255), Color(0, 255, 0, 255),
                                    Color(40, 40, 40, 255), 1, 2));
    ASSERT_TRUE(renderer.EndScene());
    EXPECT_EQ(DescribeDraws(f.app.Recorder()), (std::vector<std::string>{
                                                   // The line's background, under the whole line.
                                                   "triangles 6 plain 1.5,2.5-41.5,22.5 FF000050",
                                                   // The underline four pixels below the baseline (20 - 16).
                                                   "lines 2 plain 1.5,10.5-41.5,10.5 FFFF0000",
                                                   // The selection behind b and c.
                                                   "triangles 6 plain 11.5,2.5-31.5,22.5 FF282828",
                                                   // The glyphs, b and c in the selected-text colour.
                                                   "triangles 24 textured 1.5,2.5-41.5,22.5 FFFF0000 FF00FF00",
                                               }));
}

TEST(TextRender, StringsAreAnchoredAtAPoint)
{
    LayoutFont f;
    graphics::CRenderer& renderer = f.app.Renderer();
    struct Case {
        float x, y;
        int horizontal, vertical;
        std::string draw;
    } cases[] = {
        // Centred both ways on (32, 24): 20 wide, one line of 20 + 4.
        {32, 24, 0, 0, "triangles 12 textured 21.5,11.5-41.5,31.5 FFFFFFFF"},
        {64, 48, 1, 1, "triangles 12 textured 43.5,23.5-63.5,43.5 FFFFFFFF"},
        {3.7f, 4.2f, 2, 5, "triangles 12 textured 2.5,3.5-22.5,23.5 FFFFFFFF"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer.BeginScene());
        f.app.Recorder().ClearRecords();
        renderer.RenderString(&f.font, L"ab", c.x, c.y, c.horizontal, c.vertical, 0, Color(), Color(0, 0, 0, 0));
        ASSERT_TRUE(renderer.EndScene());
        EXPECT_EQ(DescribeDraws(f.app.Recorder()), std::vector<std::string>{c.draw}) << c.horizontal;
    }
    ASSERT_TRUE(renderer.BeginScene());
    f.app.Recorder().ClearRecords();
    // A null font and an empty string both draw nothing and log nothing.
    renderer.RenderString(nullptr, L"ab", 5, 5, 2, 2, 0, Color(), Color(0, 0, 0, 0));
    renderer.RenderString(&f.font, L"", 5, 5, 2, 2, 0, Color(), Color(0, 0, 0, 0));
    ASSERT_TRUE(renderer.EndScene());
    EXPECT_TRUE(DescribeDraws(f.app.Recorder()).empty());
    EXPECT_TRUE(f.app.Log().empty());
}

namespace {

// A tiny font drawn here: each glyph a bitmap 7 rows high, placed in one
// picture with a blank row above and below (the padding).
struct TinyGlyph {
    char code;
    std::vector<const char*> rows;
};

// Each row string is one bitmap row, '#' for a lit pixel. All rows of a glyph have the same width,
// so the first row gives its width.
const TinyGlyph kTinyGlyphs[] = {
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#..."}},
    {'n', {"....", "....", "###.", "#..#", "#..#", "#..#", "#..#"}},
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
};

}  // namespace

// One short line in the tiny font through the software device, with a line
// background, a selection and the underline, compared with
// tests/graphics/data/text_line.png texel for texel. With VORN_UPDATE_GOLDEN
// set the picture is written there instead.
TEST(TextRender, GoldenLine)
{
    TextApp app(40, 14);
    // The picture starts fully transparent white, so only lit pixels show.
    constexpr int kPictureW = 32, kPictureH = 9;
    std::vector<uint32_t> pixels(size_t(kPictureW) * kPictureH, 0x00FFFFFFu);
    std::string body = R"(<Font PixHeight="9" Padding="0 1 0 1" Baseline="3" Space="3" SymbolGap="1"/>)";
    int x = 0;
    for (const TinyGlyph& glyph : kTinyGlyphs) {
        const int width = int(std::string(glyph.rows[0]).size());
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < width; ++column)
                if (glyph.rows[size_t(row)][column] == '#')
                    pixels[size_t(row + 1) * kPictureW + size_t(x + column)] = 0xFFFFFFFFu;
        body += "<Char Code=\"" + std::string(1, glyph.code) + "\" Rect=\"" + std::to_string(x) + " 0 " +
                std::to_string(x + width) + " 8\" Width=\"" + std::to_string(width) + "\"/>";
        // A one-column gap keeps neighbouring glyphs apart. The seven widths, 5 + 1 + 5 + 4 + 4 +
        // 4 + 1 = 24, plus 7 gaps give 31, which the assert below checks against 32.
        x += width + 1;
    }
    ASSERT_LE(x, kPictureW);
    app.WritePng("images/tiny.png", kPictureW, kPictureH, pixels);
    app.LoadResources(R"(<Resources><image id="tiny" file="images/tiny.png"/></Resources>)");
    CFont font;
    ASSERT_TRUE(app.LoadFont(font, body, "tiny"));

    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    ASSERT_TRUE(renderer.RenderText(&font, L"Hi vorn!", misc::Rect<int>(2, 2, 36, 10), CTextRender::TextRenderUnderline,
                                    0, Color(255, 220, 80, 255), Color(30, 40, 90, 255), Color(20, 20, 20, 255),
                                    Color(140, 200, 255, 255), 3, 6));
    ASSERT_TRUE(renderer.EndScene());
    platform::gfx::Image image;
    // The back surface is captured after EndScene and compared whole with the golden file.
    ASSERT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image), platform::gfx::DD_OK);

    test::ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/text_line.png");
}

// One text draws from at most sixteen surfaces: a glyph on a seventeenth is
// left out, the others each go in one batch of their surface.
TEST(TextRender, GlyphsOnASeventeenthSurfaceAreNotDrawn)
{
    TextApp app(256, 16);
    std::string files, body = "<Font PixHeight=\"8\"/>";
    std::wstring text;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "images/g" + std::to_string(i) + ".png";
        app.WritePng(name, 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF));
        // Each file goes to its own surface, placed 8 further right by src_offset, and each
        // character cuts the column of one file. So the font ends up with 17 surfaces.
        files += "<file path=\"" + name + "\" src_offset=\"" + std::to_string(i * 8) + " 0\"/>";
        const char code = char('a' + i);
        body += "<Char Code=\"" + std::string(1, code) + "\" Rect=\"" + std::to_string(i * 8) + " 0 " +
                std::to_string(i * 8 + 8) + " 7\" Width=\"8\"/>";
        text += wchar_t(code);
    }
    app.LoadResources("<Resources><image id=\"many\">" + files + "</image></Resources>");
    CFont font;
    ASSERT_TRUE(app.LoadFont(font, body, "many"));
    EXPECT_EQ(font.GetSurfaces().size(), 17u);

    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    app.Recorder().ClearRecords();
    ASSERT_TRUE(renderer.RenderText(&font, text.c_str(), misc::Rect<int>(0, 0, 256, 16), 0, 0, Color(),
                                    Color(0, 0, 0, 0), Color(), Color(0, 0, 0, 0), -1, -1));
    ASSERT_TRUE(renderer.EndScene());
    const std::vector<std::string> draws = DescribeDraws(app.Recorder());
    // Only sixteen draws are made, one per surface in character order. The first covers a at x 0
    // to 8, and the last covers p at x 120 to 128, so q on the seventeenth surface is left out.
    ASSERT_EQ(draws.size(), 16u);
    EXPECT_EQ(draws.front(), "triangles 6 textured -0.5,-0.5-7.5,7.5 FFFFFFFF");
    EXPECT_EQ(draws.back(), "triangles 6 textured 119.5,-0.5-127.5,7.5 FFFFFFFF");
}
