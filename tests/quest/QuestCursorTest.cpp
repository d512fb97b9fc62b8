/*
 * Tests the quest cursor, which carries a scene object or one state of a group along with the
 * mouse and draws a pre-object picture and a hint text beside it. Each test sets the mouse through
 * the process-wide gui cursor and draws through a recording renderer. It then compares either the
 * bounds of everything drawn or the lines that probes append to drawn, each line giving the
 * probe's id, its matrix and its colour. The cases cover which group state is shown, how that
 * state is scaled, placed and turned, where the hint lands against the work area's right edge,
 * when hints are suppressed, and how removing the focused object from a level clears the shared
 * hint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "gui/Cursor.h"
#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/ObjectsBox.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/graphics/TextFixture.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::CBaseSceneObject;
using hobe::CCursor;
using hobe::CSceneGroup;
using misc::Vector;

// A cursor of its own on a 1024 x 768 recording renderer (the default work
// area), with the 10-wide font "f" and an 8 x 8 picture "dot".
class QuestCursorTest : public ::testing::Test {
protected:
    QuestCursorTest() : app(1024, 768)
    {
        // Both pictures are single-colour images, because the tests compare drawn bounds and
        // matrices, not pixels.
        app.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        app.WritePng("images/dot.png", 8, 8, std::vector<uint32_t>(8 * 8, 0xFFFFFFFF));
        // Every letter from a to z gets a glyph, so at 10 per glyph "abc" measures 30 wide and the
        // twenty-letter string 200 wide.
        app.WriteFontFile(FixedFontBody("abcdefghijklmnopqrstuvwxyz"));
        app.LoadResources(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                          R"(<image id="dot" file="images/dot.png"/>)"
                          R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)");
        // Loading resources may log, and clearing the log here lets a test demand an empty log or
        // exactly one warning.
        app.ClearLog();
    }
    // The gui cursor is process-wide, so it is set back to CursorNone when each test ends instead
    // of carrying this test's state into the next.
    ~QuestCursorTest() override { gui::CCursor::Instance().SetCursor(gui::CCursor::CursorNone); }

    boost::intrusive_ptr<ProbeObject> Probe(const std::wstring& id, Vector<float> size)
    {
        // The probe appends a line to drawn each time it is drawn, and the tests read the matrix
        // it was handed from that line.
        boost::intrusive_ptr<ProbeObject> probe(new ProbeObject(id, drawn));
        probe->SetSize(size);
        probe->SetPos({300, 200});  // never used by the cursor
        return probe;
    }
    boost::intrusive_ptr<CSceneGroup> Group(const std::vector<boost::intrusive_ptr<ProbeObject>>& states)
    {
        boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
        group->SetId(L"group");
        CBaseSceneObject* last = nullptr;
        for (const auto& state : states) {
            // Each state is inserted with the previously inserted one as its position, so the
            // group's child list follows the order of states, and the shown-state cases depend on
            // that order.
            group->InsertChild(state, last);
            last = state.get();
        }
        return group;
    }

    // The bounds of what the cursor draws with the mouse at the point.
    std::string DrawnAt(const CCursor& target, Vector<int> mouse)
    {
        // The quest cursor takes the mouse position from the gui cursor singleton, so the point is
        // set there before drawing.
        gui::CCursor::Instance().MoveTo(mouse);
        const std::string bounds = DrawnBoundsText(app.Renderer(), app.Recorder(),
                                                   [&](graphics::CRenderer& renderer) { target.Draw(renderer); });
        // Draw must leave the renderer's matrix as it found it, or later drawing would inherit the
        // cursor's transform.
        EXPECT_EQ(app.Renderer().GetMatrix(), misc::MatrixIdentity());
        return bounds;
    }

    TextApp app;
    // Filled by every probe of this fixture, in draw order.
    std::vector<std::string> drawn;
    // A cursor separate from CCursor::Instance(), so most tests start from its default settings.
    CCursor cursor;
};

TEST_F(QuestCursorTest, ACarriedGroupShowsCurBeforeInvUnlikeTheObjectsBox)
{
    struct Case {
        std::vector<std::wstring> states;
        const wchar_t* cursor;
        const wchar_t* box;
    };
    // The cursor prefers __cur over __inv, while FindObjectInventCondition picks __inv. Without
    // either name, both pick the first visible state, and with every state hidden, both fall back
    // to the first state. An empty group gives no state at all.
    const Case cases[] = {
        {{L"__inv", L"__cur"}, L"__cur", L"__inv"},
        {{L"a", L"__inv"}, L"__inv", L"__inv"},
        {{L"a~", L"b"}, L"b", L"b"},
        {{L"a~", L"b~"}, L"a", L"a"},
        {{}, L"-", L"-"},
    };
    for (const Case& c : cases) {
        std::vector<boost::intrusive_ptr<ProbeObject>> states;
        for (std::wstring id : c.states) {
            // A trailing ~ in a case id marks the state hidden and is cut from the id before the
            // probe is made.
            const bool hidden = id.back() == L'~';
            if (hidden) id.pop_back();
            states.push_back(Probe(id, {10, 10}));
            if (hidden) states.back()->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
        }
        const auto group = Group(states);
        cursor.SetCursorObject(group.get());
        EXPECT_EQ(cursor.GetCursorObject(), group.get());
        // A dash stands for no state in both comparisons.
        EXPECT_EQ(cursor.GetShownState() ? cursor.GetShownState()->GetId() : L"-", c.cursor);
        const CBaseSceneObject::Ptr inBox = hobe::FindObjectInventCondition(group.get());
        EXPECT_EQ(inBox ? inBox->GetId() : L"-", c.box);
    }
    const auto plain = Probe(L"plain", {10, 10});
    // An object that is not a group is shown as itself, and setting null clears both the object
    // and its shown state.
    cursor.SetCursorObject(plain.get());
    EXPECT_EQ(cursor.GetShownState(), plain.get());
    cursor.SetCursorObject(nullptr);
    EXPECT_EQ(cursor.GetCursorObject(), nullptr);
    EXPECT_EQ(cursor.GetShownState(), nullptr);
}

TEST_F(QuestCursorTest, TheShownStateIsChosenOnceAndDoesNotFollowTheGroup)
{
    const auto a = Probe(L"a", {10, 10}), b = Probe(L"b", {10, 10});
    const auto group = Group({a, b});
    cursor.SetCursorObject(group.get());
    // The state is picked inside SetCursorObject, so switching the group's current state to b
    // afterwards leaves the cursor showing a.
    group->SetCurrent(L"b", false, 0, nullptr);
    EXPECT_EQ(cursor.GetShownState(), a.get());
}

TEST_F(QuestCursorTest, ClearCursorKeepsTheHintUnlessAllIsAsked)
{
    cursor.SetCursorObject(Probe(L"key", {10, 10}).get());
    cursor.SetHintText(L"key", false);
    cursor.SetShowHints(false);
    cursor.SetDisableHints(true);
    // ClearCursor(false) drops the object and shown state but keeps the hint text and both hint
    // flags. ClearCursor(true) also resets these to empty text, hints shown and hints not
    // disabled.
    cursor.ClearCursor(false);
    EXPECT_EQ(cursor.GetCursorObject(), nullptr);
    EXPECT_EQ(cursor.GetShownState(), nullptr);
    EXPECT_EQ(cursor.GetHintText(), L"key");
    EXPECT_FALSE(cursor.GetShowHints());
    EXPECT_TRUE(cursor.GetDisableHints());
    cursor.ClearCursor(true);
    EXPECT_EQ(cursor.GetHintText(), L"");
    EXPECT_TRUE(cursor.GetShowHints());
    EXPECT_FALSE(cursor.GetDisableHints());
}

TEST_F(QuestCursorTest, HintTextExpandsStringTableReferences)
{
    const std::string strings = R"(<strings><string id="12">old key</string></strings>)";
    ASSERT_TRUE(misc::CStringTable::Instance().LoadDocument(strings.data(), strings.size()));
    // With expansion on, $12 is replaced by string 12, and $$ yields a single $, so $$5 becomes $5
    // and is not looked up.
    cursor.SetHintText(L"an $12 and $$5", true);
    EXPECT_EQ(cursor.GetHintText(), L"an old key and $5");
    const std::string none = "<strings/>";
    // The string table is process-wide, so it is loaded empty again here for the tests that
    // follow.
    misc::CStringTable::Instance().LoadDocument(none.data(), none.size());
}

TEST_F(QuestCursorTest, TheCarriedStateIsScaledToTheObjectWidthAtTheTruncatedAnchor)
{
    const auto state = Probe(L"coin", {50, 30});
    cursor.SetCursorObject(state.get());
    cursor.SetObjectOffset(5.7f, -3.2f);
    cursor.SetCursorObjectScale(3, 3);  // stored only
    DrawnAt(cursor, {100, 60});
    // The anchor is the mouse plus the object offset, truncated: 100 + 5.7 = 105.7 gives 105, and
    // 60 - 3.2 = 56.8 gives 56. The scale is the cursor's object width over the state's width;
    // here it is 2 for a width of 50, which puts the default object width at 100.
    EXPECT_EQ(drawn, std::vector<std::string>{"coin [2 0 0 2 105 56] (255 255 255 255)"});

    drawn.clear();
    cursor.SetObjectWidth(25);
    DrawnAt(cursor, {100, 60});
    // Width 25 over 50 gives 0.5, and the anchor stays where it was.
    EXPECT_EQ(drawn, std::vector<std::string>{"coin [0.5 0 0 0.5 105 56] (255 255 255 255)"});
    // The scale given to SetCursorObjectScale comes back unchanged, although neither matrix used
    // it.
    EXPECT_EQ(cursor.GetCursorObjectScale(), Vector<float>(3, 3));
}

TEST_F(QuestCursorTest, TheCarriedStateTurnsByItsAngleAboutTheAnchor)
{
    const auto state = Probe(L"coin", {100, 30});
    state->SetAngle(30);
    cursor.SetCursorObject(state.get());
    gui::CCursor::Instance().MoveTo({40, 50});
    cursor.Draw(app.Renderer());
    ASSERT_EQ(drawn.size(), 1u);
    // A state 100 wide gets scale 1 at the default object width. It is then moved to the mouse and
    // turned by 30 about that same point.
    const misc::Matrix<float> expected =
        misc::MatrixScale(1, 1) * misc::MatrixTranslation(40, 50) * misc::MatrixRotation(30, 40, 50);
    char text[200];
    // Adding 0.0f turns a negative zero into a positive one, so %g prints 0 rather than -0 for
    // elements that cancel out.
    std::snprintf(text, sizeof text, "coin [%g %g %g %g %g %g] (255 255 255 255)", expected.m00 + 0.0f,
                  expected.m01 + 0.0f, expected.m10 + 0.0f, expected.m11 + 0.0f, expected.m20 + 0.0f,
                  expected.m21 + 0.0f);
    EXPECT_EQ(drawn[0], text);
    // A nonzero m01 shows that the expected matrix really holds a turn, so the comparison cannot
    // pass with an unrotated matrix.
    EXPECT_NE(expected.m01, 0.0f);
}

TEST_F(QuestCursorTest, AStateOfWidthZeroDrawsNoObjectButTheHintStillDraws)
{
    cursor.SetHintFont(L"f");
    cursor.SetHintText(L"abc", false);
    cursor.SetCursorObject(Probe(L"flat", {0, 30}).get());
    // No object is drawn, so the bounds are the hint's alone. Mouse 100,60 plus the default hint
    // offset of 10,10 gives 110,70, and abc, 30 wide and 20 high, ends at 140,90.
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "110,70 140,90");
    EXPECT_TRUE(drawn.empty());
}

TEST_F(QuestCursorTest, ThePreObjectIsDrawnAtItsOffsetOnlyWhileSomethingIsCarried)
{
    cursor.SetPreObject(L"dot");
    cursor.SetPreObjectOffset(-20, -10);
    // Nothing is carried, so the pre-object is not drawn either.
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    cursor.SetCursorObject(Probe(L"coin", {50, 30}).get());
    // The dot sits at 100 - 20, 60 - 10 = 80,50 and is 8 square, so it ends at 88,58. The coin
    // adds its one line to drawn but nothing to these bounds.
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "80,50 88,58");
    EXPECT_EQ(drawn.size(), 1u);
    cursor.SetCursorObject(Group({}).get());  // an empty group shows nothing
    drawn.clear();
    // An empty group yields no shown state, and that suppresses the pre-object as well.
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    EXPECT_TRUE(drawn.empty());
}

TEST_F(QuestCursorTest, TheHintStaysLeftOfTheWorkAreasRightEdge)
{
    ASSERT_NE(app.Resources().GetFont(L"f"), nullptr);
    const std::wstring twenty = L"abcdefghijklmnopqrst";
    // The case bounds below rely on this text being 200 wide.
    ASSERT_EQ(app.Resources().GetFont(L"f")->GetStringWidth(twenty), 200);
    cursor.SetHintFont(L"f");
    cursor.SetHintText(twenty, false);
    struct Case {
        Vector<int> mouse;
        Vector<float> areaSize, areaOffset, hintOffset;
        const char* drawn;
    };
    // The hint starts at the mouse plus the hint offset and is pushed left when it would pass the
    // work area's right edge, which is the offset X plus the size X. At mouse 900 it would end at
    // 1110, so it starts at 1024 - 200 = 824. At 814 it ends at exactly 1024 and stays put. With
    // an area of 600 at offset 50 the edge is 650, so 495 becomes 450, while at offset 100 the
    // edge is 700 and 495 is left alone.
    const Case cases[] = {
        {{900, 100}, {1024, 768}, {0, 0}, {10, 10}, "824,110 1024,130"},
        {{500, 100}, {1024, 768}, {0, 0}, {10, 10}, "510,110 710,130"},
        {{814, 100}, {1024, 768}, {0, 0}, {10, 10}, "824,110 1024,130"},
        {{500, 100}, {600, 768}, {100, 0}, {-5, 20}, "495,120 695,140"},
        {{500, 100}, {600, 768}, {50, 0}, {-5, 20}, "450,120 650,140"},
    };
    for (const Case& c : cases) {
        cursor.SetWorkAreaSize(c.areaSize.X, c.areaSize.Y);
        cursor.SetWorkAreaOffset(c.areaOffset.X, c.areaOffset.Y);
        cursor.SetHintOffset(c.hintOffset.X, c.hintOffset.Y);
        EXPECT_EQ(DrawnAt(cursor, c.mouse), c.drawn) << c.mouse.X;
    }
    // The hint offset of the last case is kept.
    EXPECT_EQ(cursor.GetHintOffset(), Vector<float>(-5, 20));
}

TEST_F(QuestCursorTest, NoHintWithoutFontTextOrPermission)
{
    cursor.SetHintText(L"abc", false);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");  // no font
    cursor.SetHintFont(L"f");
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "110,70 140,90");
    cursor.SetShowHints(false);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    cursor.SetShowHints(true);
    cursor.SetDisableHints(true);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    cursor.SetDisableHints(false);
    cursor.SetHintText(L"", false);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    // None of these suppressed hints writes anything to the log.
    EXPECT_TRUE(app.Log().empty());
}

// The font is the resources': removed there, the cursor draws no hint.
TEST_F(QuestCursorTest, AHintFontRemovedFromTheResourcesDrawsNothing)
{
    cursor.SetHintFont(L"f");
    cursor.SetHintText(L"abc", false);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "110,70 140,90");
    app.Resources().RemoveFont(L"f");
    // The cursor does not hold the font: once the resources drop f, GetHintFont returns null and
    // no hint is drawn.
    EXPECT_EQ(cursor.GetHintFont(), nullptr);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
}

TEST_F(QuestCursorTest, AnUnknownHintFontLeavesNoFontWithAWarning)
{
    cursor.SetHintFont(L"f");
    // The failed lookup replaces the earlier font f with none instead of keeping it, and logs one
    // warning.
    cursor.SetHintFont(L"nope");
    EXPECT_EQ(cursor.GetHintFont(), nullptr);
    cursor.SetHintText(L"abc", false);
    EXPECT_EQ(DrawnAt(cursor, {100, 60}), "nothing");
    EXPECT_EQ(app.Log(), std::vector<std::wstring>{L"core/20: Game cursor: unknown hint font \"nope\"; no hints drawn"});
}

TEST_F(QuestCursorTest, TheProcessCursorIsOneObjectThatScriptsCannotRelease)
{
    CCursor& instance = CCursor::Instance();
    // Instance returns the same object on every call.
    EXPECT_EQ(&CCursor::Instance(), &instance);
    { boost::intrusive_ptr<CCursor> held(&instance); }
    instance.SetIsDrag(true);
    EXPECT_TRUE(CCursor::Instance().GetIsDrag());
    instance.SetIsDrag(false);
    // The fixture's own cursor also reads false here.
    EXPECT_FALSE(cursor.GetIsDrag());
}

TEST_F(QuestCursorTest, RemovingTheFocusedObjectFromTheLevelEmptiesTheHint)
{
    CCursor& instance = CCursor::Instance();
    hobe::CLevel level;
    hobe::CScene::Ptr scene(new hobe::CScene);
    level.InsertScene(scene, nullptr);
    const auto open = Probe(L"open", {10, 10});
    const auto door = Group({open});
    door->SetId(L"door");
    open->SetParentGroup(door.get());
    const auto chest = Probe(L"chest", {10, 10});
    scene->InsertObject(door, nullptr);
    scene->InsertObject(chest, nullptr);
    scene->UpdateTotalChildList();
    // The focus is open, a state inside the group door, while the hint text names door.
    level.SetFocusedObject(open.get());
    instance.SetHintText(L"door", false);

    level.RemoveObject(L"chest");  // not the focus: the hint stays
    EXPECT_EQ(instance.GetHintText(), L"door");
    // Removing the group that holds the focused state clears both the level's focus and the
    // process cursor's hint.
    level.RemoveObject(L"door");
    EXPECT_EQ(level.GetFocusedObject(), nullptr);
    EXPECT_EQ(instance.GetHintText(), L"");

    level.SetFocusedObject(nullptr);
    // chest was removed above, so it is inserted again before it can be focused.
    scene->InsertObject(chest, nullptr);
    level.SetFocusedObject(chest.get());
    instance.SetHintText(L"chest", false);
    // The same happens when the removed object is the focus itself.
    level.RemoveObject(L"chest");
    EXPECT_EQ(instance.GetHintText(), L"");
}

}  // namespace
}  // namespace vorn::test
