/*
 * Tests for CTextObject: defaults, how text flags become layout flags, how the bound grows to fit
 * measured text, how scaling moves the contour around the anchored edges, drawing, and save and
 * load of its attributes. TextScene builds an app with a fixed-width font, a back image and a
 * string table, so layout sizes are plain multiples of 10 and 20. Draws turns each recorded draw
 * call into a string of its vertex count, vertex box and colours. The Describe helpers turn
 * rectangles and locations into strings, so whole states compare at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "anim/TextObject.h"
#include "core/StringTable.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/TextRender.h"
#include "platform/system/Text.h"
#include "tests/graphics/TextFixture.h"

using namespace vorn;
using graphics::Color;
using misc::Location;
using misc::Poly;
using misc::Rect;
using misc::Vector;
using misc::anim::CClipObject;
using misc::anim::CClipObjectState;
using misc::anim::CTextObject;
using platform::gfx::RecordingDevice;
using test::TextApp;

namespace {

// No clip around the objects: no path resolves.
class NoPaths : public CClipObject::LoadPathHelper {
public:
    // Returns null for every id, so Load runs without resolving any path.
    misc::anim::CPathObject* operator()(const std::wstring&) const override { return nullptr; }
};

// Every letter 10 wide on a line 20 high (no padding), lines 4 apart; the
// font "f" and the 12 by 12 back image "back" live in the resources, and the
// string table holds "Hello" under 12.
struct TextScene {
    TextApp app{200, 150};
    TextScene()
    {
        app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        app.WritePng("images/back.png", 12, 12, std::vector<uint32_t>(12 * 12, 0xFFFFFFFF));
        const std::string body = test::FixedFontBody("abcdefghijklmnopqrstuvwxyzHelo,");
        app.WriteFontFile(body);
        app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                          R"(<image id="back" file="images/back.png"/>)"
                          R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)");
        app.WriteFile(
            "properties/strings.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings><string id=\"12\">Hello</string></strings>");
        // Points the string table at the file just written, so a text of "$12" shows as "Hello"
        // (see SaveAndLoadKeepTheReferenceTheIdAndTheKeys).
        misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
        EXPECT_NE(Font(), nullptr);
        // Clears the setup messages so each test sees only its own log.
        app.ClearLog();
    }
    graphics::CFont* Font() { return app.Resources().GetFont(L"f"); }

    // The device's draws in order: vertex count, the bounding box of the
    // vertices and their distinct colours.
    std::vector<std::string> Draws(CTextObject& object)
    {
        graphics::CRenderer& renderer = app.Renderer();
        EXPECT_TRUE(renderer.BeginScene());
        // Cleared after BeginScene, so only the object's own draw calls remain to read.
        app.Recorder().ClearRecords();
        object.Draw(renderer);
        EXPECT_TRUE(renderer.EndScene());
        std::vector<std::string> draws;
        for (const RecordingDevice::Record& r : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
            const test::VertexBox box(r);
            char buffer[120];
            std::snprintf(buffer, sizeof buffer, "%u %.1f,%.1f-%.1f,%.1f", r.vertexCount, box.x0, box.y0, box.x1,
                          box.y1);
            const std::string text = buffer + box.colours;
            draws.push_back(text);
        }
        return draws;
    }
};

std::string Describe(const Rect<float>& r)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%g,%g %gx%g", r.X, r.Y, r.Width, r.Height);
    return buffer;
}

// The absolute contour's extent and the position.
std::string Describe(const Location& l)
{
    const Rect<float> box = l.GetPoly().GetBoundingRect();
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "x %.2f..%.2f y %.2f..%.2f at %.2f,%.2f", box.X, box.X + box.Width, box.Y,
                  box.Y + box.Height, l.Pos.X, l.Pos.Y);
    return buffer;
}

Poly<4> Box(float x0, float y0, float x1, float y1)
{
    return misc::Poly4FromPoints({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1});
}

// Both justifications and both anchors centred; the tests use it where text and contour should
// grow evenly about the middle.
constexpr int kCentred = CTextObject::TextFlagJustificationHCenter | CTextObject::TextFlagJustificationVCenter |
                         CTextObject::TextFlagAnchorHCenter | CTextObject::TextFlagAnchorVCenter;

}  // namespace

TEST(TextObject, NewObjectHasTheDocumentedDefaults)
{
    TextScene scene;
    CTextObject text;
    EXPECT_STREQ(text.GetType(), "text");
    EXPECT_STREQ(CTextObject::GetClassType(), "text");
    // The default flags are checked as one value; their layout bits are checked in
    // LayoutFlagsAreTheJustificationBitsShiftedPlusWordWrap.
    EXPECT_EQ(text.GetTextFlags(), 5266);
    EXPECT_EQ(text.GetColor(), Color(255, 255, 255, 255));
    EXPECT_EQ(text.GetBackColor(), Color(255, 255, 255, 255));
    EXPECT_EQ(text.GetInsets().Left, 5);
    EXPECT_EQ(text.GetInsets().Bottom, 5);
    EXPECT_EQ(text.GetFont(), nullptr);
    EXPECT_EQ(text.GetFontId(), L"");
    EXPECT_EQ(Describe(text.GetBoundRect()), "0,0 0x0");
}

TEST(TextObject, LayoutFlagsAreTheJustificationBitsShiftedPlusWordWrap)
{
    struct Case {
        int textFlags;
        unsigned layout;
    } cases[] = {
        {5266, 0x040 | 0x200 | 0x008},
        {CTextObject::TextFlagJustificationLeft | CTextObject::TextFlagJustificationTop, 0x020 | 0x100},
        {CTextObject::TextFlagJustificationRight | CTextObject::TextFlagJustificationBottom, 0x080 | 0x400},
        // The anchors are not passed on.
        {CTextObject::TextFlagAnchorLeft | CTextObject::TextFlagAnchorBottom, 0},
        {CTextObject::TextFlagWordBreak, 0x008},
    };
    // Each justification bit maps to one layout bit and word break to its own, while anchor-only
    // flags give 0.
    for (const Case& c : cases) {
        CTextObject text;
        text.SetTextFlags(c.textFlags);
        EXPECT_EQ(text.GetLayoutFlags(), c.layout) << c.textFlags;
    }
}

// SetText re-measures the text. The bound widens and heightens to fit but never shrinks, its
// origin goes to 0,0, and sizes round half away from zero, so 40.5x20.4 becomes 41x20. Two lines
// of 20 with a gap of 4 make "ab\ncd" 44 high.
TEST(TextObject, UpdateSizeGrowsTheBoundToTheTextAndNeverShrinksIt)
{
    TextScene scene;
    const int noBreak = kCentred;
    const int wordBreak = kCentred | CTextObject::TextFlagWordBreak;
    struct Case {
        const char* name;
        int flags;
        Rect<float> bound;
        std::wstring text;
        std::string result;
    } cases[] = {
        {"natural size", noBreak, {0, 0, 0, 0}, L"abc", "0,0 30x20"},
        {"wider text widens", noBreak, {0, 0, 20, 10}, L"abcdef", "0,0 60x20"},
        {"shorter text keeps", noBreak, {0, 0, 60, 30}, L"ab", "0,0 60x30"},
        {"second line heightens", noBreak, {0, 0, 60, 20}, L"ab\ncd", "0,0 60x44"},
        {"origin moves to 0", noBreak, {5, 7, 60, 30}, L"ab", "0,0 60x30"},
        {"rounded half away from zero", noBreak, {0, 0, 40.5f, 20.4f}, L"ab", "0,0 41x20"},
        // Word break keeps the width and grows down to the last character.
        {"one line", wordBreak, {0, 0, 100, 10}, L"abc", "0,0 100x20"},
        {"wrapped", wordBreak, {0, 0, 100, 20}, L"abcdefghijkl", "0,0 100x44"},
        {"wrapped at the blank", wordBreak, {0, 0, 50, 20}, L"abc def", "0,0 50x44"},
        {"short text keeps", wordBreak, {0, 0, 100, 44}, L"ab", "0,0 100x44"},
        {"empty text keeps", wordBreak, {0, 0, 100, 44}, L"", "0,0 100x44"},
        // The layout refuses two horizontal justifications: a zero rectangle.
        {"refused layout keeps",
         wordBreak | CTextObject::TextFlagJustificationLeft,
         {0, 0, 30, 10},
         L"abcdefgh",
         "0,0 30x10"},
    };
    // With word break the width stays: "abcdefghijkl" is 120 wide in a 100 bound and "abc def" is
    // 70 in 50, so each wraps to two lines and the height becomes 44.
    for (const Case& c : cases) {
        CTextObject text;
        text.SetFont(scene.Font());
        text.SetTextFlags(c.flags);
        text.SetBoundRect(c.bound, false);
        text.SetText(c.text);
        EXPECT_EQ(Describe(text.GetBoundRect()), c.result) << c.name;
        // A new object's flat contour scales to a flat contour where it was.
        EXPECT_EQ(text.GetPos(), Vector<float>()) << c.name;
    }
}

// Without a font nothing is measured, so neither SetText nor an explicit UpdateSize moves the
// bound, though the text is still stored.
TEST(TextObject, UpdateSizeDoesNothingWithoutAFont)
{
    TextScene scene;
    CTextObject text;
    text.SetBoundRect(Rect<float>(3, 4, 5, 6), false);
    text.SetText(L"abcdef");
    EXPECT_EQ(Describe(text.GetBoundRect()), "3,4 5x6");
    text.UpdateSize();
    EXPECT_EQ(Describe(text.GetBoundRect()), "3,4 5x6");
    EXPECT_EQ(text.GetText(), L"abcdef");
}

// Scale multiplies the contour by 2 and 3 and keeps the anchored edge in place: on x, left keeps 6
// (6..26), centre keeps the middle 11 (1..21) and right keeps 16 (-4..16). The position keeps its
// fraction, so on the left it moves to 6 + 0.4 x 20 = 14. With no anchor flag that axis is
// unchanged.
TEST(TextObject, ScaleKeepsTheAnchoredEdgesAndThePositionsPlaceInTheContour)
{
    // Contour 6..16 by 18..28 around (10, 20): the position lies at 0.4, 0.2 of it.
    struct Axis {
        const char* name;
        int flag;
        const char* extent;
        float pos;
    };
    const Axis horizontal[] = {
        {"left", CTextObject::TextFlagAnchorLeft, "6.00..26.00", 14},
        {"centre", CTextObject::TextFlagAnchorHCenter, "1.00..21.00", 9},
        {"right", CTextObject::TextFlagAnchorRight, "-4.00..16.00", 4},
        {"none", 0, "6.00..16.00", 10},
    };
    const Axis vertical[] = {
        {"top", CTextObject::TextFlagAnchorTop, "18.00..48.00", 24},
        {"centre", CTextObject::TextFlagAnchorVCenter, "8.00..38.00", 14},
        {"bottom", CTextObject::TextFlagAnchorBottom, "-2.00..28.00", 4},
        {"none", 0, "18.00..28.00", 20},
    };
    for (const Axis& h : horizontal) {
        for (const Axis& v : vertical) {
            Location l(Vector<float>(10, 20), Box(-4, -2, 6, 8), 0);
            CTextObject::Scale(l, Vector<float>(2, 3), h.flag | v.flag);
            char expected[128];
            std::snprintf(expected, sizeof expected, "x %s y %s at %.2f,%.2f", h.extent, v.extent, h.pos, v.pos);
            EXPECT_EQ(Describe(l), expected) << h.name << " " << v.name;
        }
    }
}

TEST(TextObject, ScaledBoundRescalesTheContourAndEveryKey)
{
    TextScene scene;
    CTextObject text;
    text.SetTextFlags(kCentred);
    text.SetPosition(Vector<float>(50, 50));
    text.SetPoly(Box(-10, -5, 10, 5));
    text.SetBoundRect(Rect<float>(0, 0, 20, 10), false);
    CClipObjectState first;
    first.Pos = Vector<float>(50, 50);
    first.Poly = Box(-10, -5, 10, 5);
    CClipObjectState second = first;
    second.Pos = Vector<float>(100, 40);
    second.Poly = Box(-2, -2, 18, 8);
    ASSERT_TRUE(text.InsertKeyState(0, true, first, false));
    ASSERT_TRUE(text.InsertKeyState(1000, true, second, false));

    // Unscaled: only the bound changes.
    text.SetBoundRect(Rect<float>(0, 0, 20, 10), false);
    // Doubling the width about each contour's centre turns the second key's 98..118 into 88..128.
    // Its position keeps its fraction of 0.1, so it moves to 88 + 0.1 x 40 = 92.
    text.SetBoundRect(Rect<float>(0, 0, 40, 10), true);
    EXPECT_EQ(Describe(text.GetBoundRect()), "0,0 40x10");
    EXPECT_EQ(Describe(text.GetLocation()), "x 30.00..70.00 y 45.00..55.00 at 50.00,50.00");
    std::vector<std::string> keys;
    for (const auto& key : text.GetKeyStateList())
        keys.push_back(Describe(Location(key.State.Pos, key.State.Poly, key.State.Angle)));
    EXPECT_EQ(keys, (std::vector<std::string>{"x 30.00..70.00 y 45.00..55.00 at 50.00,50.00",
                                              "x 88.00..128.00 y 38.00..48.00 at 92.00,40.00"}));

    // A bound set without rescaling leaves the contour as it was.
    text.SetBoundRect(Rect<float>(0, 0, 10, 20), false);
    EXPECT_EQ(Describe(text.GetLocation()), "x 30.00..70.00 y 45.00..55.00 at 50.00,50.00");
}

TEST(TextObject, ResetPolyGivesTheContourTheBoundsSize)
{
    TextScene scene;
    CTextObject text;
    text.SetTextFlags(kCentred);
    text.SetPosition(Vector<float>(50, 50));
    text.SetPoly(Box(-10, -5, 10, 5));
    text.SetBoundRect(Rect<float>(0, 0, 60, 30), false);
    // The contour takes the 60x30 size of the bound, here around (50,50): 20..80 by 35..65.
    text.ResetPoly();
    EXPECT_EQ(Describe(text.GetLocation()), "x 20.00..80.00 y 35.00..65.00 at 50.00,50.00");
}

TEST(TextObject, FlatBoundOrContourDrawsNothingAndResetPolyKeepsTheContour)
{
    TextScene scene;
    struct Case {
        const char* name;
        Rect<float> bound;
        Poly<4> contour;
    } cases[] = {
        {"bound without width", {0, 0, 0, 20}, Box(-10, -5, 10, 5)},
        {"bound without height", {0, 0, 30, 0}, Box(-10, -5, 10, 5)},
        {"contour without width", {0, 0, 30, 20}, Box(0, -5, 0, 5)},
        {"contour without height", {0, 0, 30, 20}, Box(-10, 3, 10, 3)},
        {"new object", {0, 0, 0, 0}, Poly<4>()},
    };
    // Each case is zero on one axis of the bound or the contour. It draws nothing, not even the
    // back image, ResetPoly keeps the contour and position, and nothing is logged.
    for (const Case& c : cases) {
        CTextObject text;
        text.SetFont(scene.Font());
        text.SetBackImage("back");
        text.SetText(L"abc");
        text.SetPosition(Vector<float>(50, 50));
        text.SetPoly(c.contour);
        text.SetBoundRect(c.bound, false);
        EXPECT_TRUE(scene.Draws(text).empty()) << c.name;
        text.ResetPoly();
        EXPECT_TRUE(text.GetPoly() == c.contour) << c.name;
        EXPECT_EQ(text.GetPos(), Vector<float>(50, 50)) << c.name;
    }
    EXPECT_TRUE(scene.app.Log().empty());
}

// The centred case draws the back image with 480 vertices, then the text with 18, six for each
// letter as in the flip test. A refused layout (two horizontal or two vertical justifications) or
// a missing font leaves only the back image, and a refusal logs one message.
TEST(TextObject, TwoJustificationBitsDrawTheBackImageButNoText)
{
    TextScene scene;
    struct Case {
        const char* name;
        int flags;
        bool font;
        std::vector<std::string> draws;
        std::vector<std::wstring> log;
    } cases[] = {
        {"centred", kCentred, true, {"480 29.5,34.5-69.5,64.5 FF0000FF", "18 34.5,39.5-64.5,59.5 FFFF0000"}, {}},
        {"left and right",
         kCentred | CTextObject::TextFlagJustificationLeft,
         true,
         {"480 29.5,34.5-69.5,64.5 FF0000FF"},
         {L"graphics/20: Invalid horizontal text alignment"}},
        {"top and bottom",
         kCentred | CTextObject::TextFlagJustificationBottom,
         true,
         {"480 29.5,34.5-69.5,64.5 FF0000FF"},
         {L"graphics/20: Invalid vertical text alignment"}},
        {"no font", kCentred, false, {"480 29.5,34.5-69.5,64.5 FF0000FF"}, {}},
    };
    for (const Case& c : cases) {
        CTextObject text;
        text.SetTextFlags(c.flags);
        if (c.font) text.SetFont(scene.Font());
        text.SetBackImage("back");
        text.SetBackColor(Color(0, 0, 255, 255));
        text.SetColor(Color(255, 0, 0, 255));
        text.SetText(L"abc");
        // The back image's box reaches 5 beyond the text's box on each side: 29.5 against 34.5 on
        // the left.
        text.SetInsets(CTextObject::Insets(5));
        text.SetBoundRect(Rect<float>(0, 0, 30, 20), false);
        text.SetPosition(Vector<float>(50, 50));
        text.SetPoly(Box(-15, -10, 15, 10));
        // Cleared after setup so only messages from drawing are compared.
        scene.app.ClearLog();
        EXPECT_EQ(scene.Draws(text), c.draws) << c.name;
        EXPECT_EQ(scene.app.Log(), c.log) << c.name;
    }
}

// Checks XML escaping of the id and text, and the string-table lookup: "$12" shows as "Hello"
// while the saved text keeps "$12". Font and back image are saved by id, and keys and sounds must
// survive. Saving the loaded object must give the same text.
TEST(TextObject, SaveAndLoadKeepTheReferenceTheIdAndTheKeys)
{
    TextScene scene;
    CTextObject text;
    text.SetId("a&b\"c");
    text.SetFont(scene.Font());
    text.SetTextFlags(kCentred | CTextObject::TextFlagAnchorLeft);
    text.SetBackImage("back");
    text.SetBackColor(Color(1, 2, 3, 4));
    text.SetInsets(CTextObject::Insets(1, 2, 3, 4.5f));
    text.SetPosition(Vector<float>(50, 50));
    text.SetPoly(Box(-15, -10, 15, 10));
    text.SetBoundRect(Rect<float>(0, 0, 200, 20), false);
    text.SetText(L"$12, world & \"all\"");
    CClipObjectState key;
    key.Pos = Vector<float>(50, 50);
    key.Poly = Box(-15, -10, 15, 10);
    ASSERT_TRUE(text.InsertKeyState(0, true, key, false));
    key.Pos = Vector<float>(70, 60);
    ASSERT_TRUE(text.InsertKeyState(500, false, key, false));
    text.SetSound(500, "ding");
    EXPECT_EQ(text.GetText(), L"Hello, world & \"all\"");

    misc::CXmlWriter writer(false);
    {
        misc::CXmlElement root(writer, "Clip");
        text.Save(root);
    }
    const std::string saved = writer.GetText();
    EXPECT_NE(saved.find(R"(tx="$12, world &amp; &quot;all&quot;")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(id="a&amp;b&quot;c")"), std::string::npos) << saved;
    // The back colour is written as one packed integer and the insets with three decimals.
    EXPECT_NE(saved.find(R"(ft="f" bk="back" bk_c="67174915" bnd="0 0 200 20" ins="1 2 3 4.500")"), std::string::npos)
        << saved;

    CTextObject loaded;
    // Parse returns the "Clip" root, so the text element is its first child.
    loaded.Load(*scene.app.Parse(saved)->GetFirstChild(), NoPaths());
    EXPECT_EQ(loaded.GetId(), "a&b\"c");
    EXPECT_EQ(loaded.GetInitialText(), L"$12, world & \"all\"");
    EXPECT_EQ(loaded.GetText(), L"Hello, world & \"all\"");
    EXPECT_EQ(loaded.GetFont(), scene.Font());
    EXPECT_EQ(loaded.GetTextFlags(), text.GetTextFlags());
    EXPECT_EQ(loaded.GetBackImageId(), "back");
    EXPECT_EQ(loaded.GetBackImage(), scene.app.Resources().GetTexture(L"back"));
    EXPECT_EQ(loaded.GetBackColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(loaded.GetInsets().Bottom, 4.5f);
    EXPECT_EQ(Describe(loaded.GetBoundRect()), "0,0 200x20");
    EXPECT_EQ(Describe(loaded.GetLocation()), Describe(text.GetLocation()));
    std::vector<int> times;
    for (const auto& k : loaded.GetKeyStateList()) times.push_back(k.Time);
    EXPECT_EQ(times, (std::vector<int>{0, 500}));
    EXPECT_EQ(loaded.GetSound(500), "ding");

    misc::CXmlWriter again(false);
    {
        misc::CXmlElement root(again, "Clip");
        loaded.Save(root);
    }
    EXPECT_EQ(again.GetText(), saved);
    EXPECT_TRUE(scene.app.Log().empty());
}

TEST(TextObject, LoadingMeasuresTheTextAndRescalesTheLoadedContour)
{
    TextScene scene;
    // Word break off, left anchor: the 60-wide text widens the 30-wide bound
    // and the contour with it, to the right.
    const core::SettingsGroupPtr element = scene.app.Parse(
        R"(<text id="t" ft="f" tx_fl="64" bnd="0 0 30 20" p="50 50" py="-15 -10 15 -10 15 10 -15 10" tx="abcdef">)"
        R"(<kp t="0" p="50 50" py="-15 -10 15 -10 15 10 -15 10"/></text>)");
    CTextObject text;
    text.Load(*element, NoPaths());
    // "abcdef" is 60 wide, so the bound doubles. With the left anchor the contour grows from
    // 35..65 to 35..95 and the position moves from 50 to 65, keeping its place halfway, and the
    // key is rescaled the same way.
    EXPECT_EQ(Describe(text.GetBoundRect()), "0,0 60x20");
    EXPECT_EQ(Describe(text.GetLocation()), "x 35.00..95.00 y 40.00..60.00 at 65.00,50.00");
    const auto& key = text.GetKeyStateList().front().State;
    EXPECT_EQ(Describe(Location(key.Pos, key.Poly, key.Angle)), "x 35.00..95.00 y 40.00..60.00 at 65.00,50.00");
    // Absent "bk_c", "ins" and "bk": transparent back colour, no insets, no back image.
    EXPECT_EQ(text.GetBackColor(), Color(0, 0, 0, 0));
    EXPECT_EQ(text.GetInsets().Left, 0);
    EXPECT_EQ(text.GetBackImage(), nullptr);
}

// Each bad value is logged once and leaves that attribute as if it were absent; the good cases
// show what each one sets. The 30x20 bound comes from measuring "abc", so "1 2 40" gives a width
// of 40 while the measured height of 20 remains.
TEST(TextObject, BadValuesAreLoggedAndCountAsAbsent)
{
    TextScene scene;
    struct Case {
        const char* attribute;
        const char* value;
        std::string result;
        std::wstring log;
    } cases[] = {
        {"tx_fl", "wide", "flags 0 bound 0,0 30x20 back 00000000 insets 0 0 0 0",
         L"misc/30: Not a number in text object \"t\", element \"text\", attribute \"tx_fl\": \"wide\""},
        {"bnd", "1 2 x 4", "flags 0 bound 0,0 30x20 back 00000000 insets 0 0 0 0",
         L"misc/30: Not a number in text object \"t\", element \"text\", attribute \"bnd\": \"1 2 x 4\""},
        {"bk_c", "blue", "flags 0 bound 0,0 30x20 back 00000000 insets 0 0 0 0",
         L"misc/30: Not a number in text object \"t\", element \"text\", attribute \"bk_c\": \"blue\""},
        {"ins", "1 2 3 four", "flags 0 bound 0,0 30x20 back 00000000 insets 0 0 0 0",
         L"misc/30: Not a number in text object \"t\", element \"text\", attribute \"ins\": \"1 2 3 four\""},
        // The good values beside them: what a bad one would have set.
        {"tx_fl", "1", "flags 1 bound 0,0 30x20 back 00000000 insets 0 0 0 0", L""},
        {"bnd", "1 2 40", "flags 0 bound 0,0 40x20 back 00000000 insets 0 0 0 0", L""},
        {"bk_c", "-16776961", "flags 0 bound 0,0 30x20 back FF0000FF insets 0 0 0 0", L""},
        {"ins", "1 2 3", "flags 0 bound 0,0 30x20 back 00000000 insets 1 2 3 0", L""},
    };
    for (const Case& c : cases) {
        const core::SettingsGroupPtr element = scene.app.Parse(std::string("<text id=\"t\" ft=\"f\" tx=\"abc\" ") +
                                                               c.attribute + "=\"" + c.value + "\"/>");
        CTextObject text;
        scene.app.ClearLog();
        text.Load(*element, NoPaths());
        char result[160];
        const CTextObject::Insets& ins = text.GetInsets();
        std::snprintf(result, sizeof result, "flags %d bound %s back %08X insets %g %g %g %g", text.GetTextFlags(),
                      Describe(text.GetBoundRect()).c_str(), text.GetBackColor().Pack(), ins.Left, ins.Top, ins.Right,
                      ins.Bottom);
        EXPECT_EQ(result, c.result) << c.attribute << "=" << c.value;
        const std::vector<std::wstring> log = scene.app.Log();
        EXPECT_EQ(log.empty() ? L"" : log.front(), c.log) << c.attribute << "=" << c.value;
        // Only the bad attribute is reported, at most one message per load.
        EXPECT_LE(log.size(), 1u);
    }
}

TEST(TextObject, FontAndBackImageByIdKeepOrDropWhatIsUnknown)
{
    TextScene scene;
    CTextObject text;
    EXPECT_EQ(text.SetFont(L"f"), scene.Font());
    EXPECT_EQ(text.GetFontId(), L"f");
    // An unknown font id leaves the font; an unknown image id drops the image.
    EXPECT_EQ(text.SetFont(L"none"), nullptr);
    EXPECT_EQ(text.GetFont(), scene.Font());
    text.SetBackImage("back");
    EXPECT_EQ(text.GetBackImage(), scene.app.Resources().GetTexture(L"back"));
    text.SetBackImage("none");
    EXPECT_EQ(text.GetBackImage(), nullptr);
    EXPECT_EQ(text.GetBackImageId(), "none");

    text.SetText(L"ab");
    // The clone keeps the same font and copies the text and bound.
    std::unique_ptr<CClipObject> copy(text.Clone());
    auto* clone = dynamic_cast<CTextObject*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetFont(), scene.Font());
    EXPECT_EQ(clone->GetText(), L"ab");
    EXPECT_EQ(Describe(clone->GetBoundRect()), Describe(text.GetBoundRect()));
}

// With left and top justification, "a" sits at the contour's left, 34.5..44.5. A horizontal flip
// mirrors it inside the contour to 54.5..64.5, while the location stays as it was.
TEST(TextObject, HorizontalFlipMirrorsTheTextInsideItsContour)
{
    TextScene scene;
    struct Case {
        int flip;
        std::string draw;
    } cases[] = {
        {0, "6 34.5,39.5-44.5,59.5 FFFFFFFF"},
        {misc::anim::FlipHorizontal, "6 54.5,39.5-64.5,59.5 FFFFFFFF"},
    };
    for (const Case& c : cases) {
        CTextObject text;
        text.SetFont(scene.Font());
        text.SetTextFlags(CTextObject::TextFlagJustificationLeft | CTextObject::TextFlagJustificationTop);
        text.SetBoundRect(Rect<float>(0, 0, 30, 20), false);
        text.SetText(L"a");
        text.SetPosition(Vector<float>(50, 50));
        text.SetPoly(Box(-15, -10, 15, 10));
        text.SetFlipFlags(c.flip);
        EXPECT_EQ(scene.Draws(text), std::vector<std::string>{c.draw}) << c.flip;
        EXPECT_EQ(Describe(text.GetLocation()), "x 35.00..65.00 y 40.00..60.00 at 50.00,50.00");
    }
}

// A bound of plus or minus 3e38 read from a file is clamped: after loading, the bound starts at
// 0,0 and measures 2.14748e+09 each way. Drawing its back image then needs too many pieces, so
// that draw is logged and skipped.
TEST(TextObject, HugeBoundFromAFileIsClampedForTheLayout)
{
    TextScene scene;
    const core::SettingsGroupPtr element =
        scene.app.Parse(R"(<text id="t" ft="f" bk="back" bk_c="-1" tx_fl="4096" bnd="-3e38 0 3e38 3e38" p="50 50")"
                        R"( py="-15 -10 15 -10 15 10 -15 10" tx="abc"/>)");
    CTextObject text;
    text.Load(*element, NoPaths());
    EXPECT_EQ(Describe(text.GetBoundRect()), "0,0 2.14748e+09x2.14748e+09");
    scene.Draws(text);
    // The background box of that size is more than a frame can draw.
    EXPECT_EQ(scene.app.Log(), std::vector<std::wstring>{L"graphics/30: RenderTextureBox: a 12x12 source box into "
                                                         L"2147483648x2147483648 would take 288230379372937216 pieces "
                                                         L"(at most 65536); not drawn"});
}
