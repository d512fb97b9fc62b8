/*
 * Drives the quest engine's scene widget through mouse presses, moves, releases and updates, and
 * compares the calls it makes into the test scripts with expected call logs. The fixture builds
 * one level with one scene, two boxes and a group of two states. It puts the widget at offset (10,
 * 20), so a point the widget reports to the scripts is the press point plus that offset. Calls()
 * returns what was logged since its previous call, so a bare Calls() discards the log before the
 * step under test. Derived fixtures add a framed widget built from XML templates, and a Lua hook
 * through which a click or enter script can destroy the widget, the level or a pop-up while the
 * widget is still handling the event.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Settings.h"
#include "gui/BaseWidget.h"
#include "gui/BaseWindow.h"
#include "quest/Area.h"
#include "quest/Cursor.h"
#include "quest/AreaPoint.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/SceneGroup.h"
#include "quest/SceneWidget.h"
#include "quest/ScriptCache.h"
#include "tests/quest/LevelScriptFixture.h"

namespace vorn::test {
namespace {

using hobe::CBaseSceneObject;
using hobe::CSceneWidget;
using misc::Vector;
using Obj = CBaseSceneObject;

// A level "L" with the scene "S" (200 x 100): A at (50, 50) and B at (100, 50),
// both 20 x 20, and the group G with its states G1 at (150, 50), shown, and G2.
class SceneWidgetTest : public LevelScriptTest {
protected:
    // g2 is hidden, so only G1 answers at (150, 50). UpdateTotalChildList follows the insertions
    // because hit tests go by that list, as HitPriorityFollowsTheTotalChildListThenTheAreas shows.
    SceneWidgetTest()
    {
        level->SetId(L"L");
        scene->SetId(L"S");
        scene->SetSize(Vector<float>(200, 100));
        group->SetId(L"G");
        group->InsertChild(g2, nullptr);
        group->InsertChild(g1, nullptr);
        g1->SetParentGroup(group.get());
        g2->SetParentGroup(group.get());
        g2->RaiseObjectFlag(Obj::ObjectFlagHidden);
        scene->InsertObject(group, nullptr);
        scene->InsertObject(b, nullptr);
        scene->InsertObject(a, nullptr);
        scene->UpdateTotalChildList();
        level->InsertScene(scene, nullptr);
        // The offset is added to each click point reported to the scripts: a press at (50, 50)
        // becomes SetClickPos(60,70).
        widget->SetOffset(10, 20);
        widget->SetScene(scene.get());
    }

    // Press and Move send the hit pass (last argument false). The broadcast pass (true) is sent
    // explicitly where a test needs it.
    bool Press(int x, int y, int button = gui::CBaseWidget::LeftButton)
    {
        return widget->OnMouseDown(Vector<int>(x, y), button, 0, false);
    }
    bool Move(int x, int y) { return widget->OnMouseMove(Vector<int>(x, y), 0, false); }

    hobe::CLevel::Ptr level{new hobe::CLevel};
    hobe::CScene::Ptr scene{new hobe::CScene};
    Obj::Ptr a{new BoxObject(L"A", 50, 50, 20, 20)};
    Obj::Ptr b{new BoxObject(L"B", 100, 50, 20, 20)};
    // Held as a CSceneGroup pointer so that the group's own members, such as InsertChild, can be
    // called.
    boost::intrusive_ptr<hobe::CSceneGroup> group{new hobe::CSceneGroup};
    Obj::Ptr g1{new BoxObject(L"G1", 150, 50, 20, 20)};
    Obj::Ptr g2{new BoxObject(L"G2", 150, 50, 20, 20)};
    CSceneWidget::Ptr widget{new CSceneWidget};
};

TEST_F(SceneWidgetTest, ClickSequencesFollowTheScriptsContract)
{
    // Only A has a working click script. G1 is pressed only once its group is disabled, so a
    // logged "never" would show that a disabled group still ran it.
    a->SetLuaScript("record('A clicked', self)", Obj::ScriptMouseClick);
    g1->SetLuaScript("record('never')", Obj::ScriptMouseClick);
    struct Case {
        const char* what;
        const char* setup;
        int x, y, button;
        const char* calls;
    };
    // Cases run in order and share state. A Lua global set in a setup (run_scripts, click_thread)
    // keeps its value for the cases after it, and A's compiled function keeps its name
    // __object_script_0, so the second press on A reuses it. Without run_scripts the function is
    // created, but its body and the pre and post events are not logged. A miss skips the modify
    // flag and script steps and goes straight to wrong_click. A live click thread stops every
    // press after IsClikThread, yet Press still returns true.
    const Case cases[] = {
        {"a hit: the click point is absolute", "", 50, 50, gui::CBaseWidget::LeftButton,
         "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(60,70)\nquest.SetScriptObject(A)\n"
         "CreateScript(__object_script_0,A)\nquest.GetModifyFlag()\nwrong_click(60,70)\nclear_cursor()"},
        {"the same object again compiles nothing", "", 45, 55, gui::CBaseWidget::RightButton,
         "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(55,75)\nquest.SetScriptObject(A)\n"
         "CreateScript(__object_script_0,A)\nquest.GetModifyFlag()\nwrong_click(55,75)\nclear_cursor()"},
        {"an object without a click script", "", 100, 50, gui::CBaseWidget::MiddleButton,
         "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(110,70)\nquest.SetScriptObject(B)\n"
         "CreateScript(empty_script_function,B)\nquest.GetModifyFlag()\nwrong_click(110,70)\nclear_cursor()"},
        {"a script setting the modify flag", "run_scripts = true", 50, 50, gui::CBaseWidget::LeftButton,
         "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(60,70)\nquest.SetScriptObject(A)\n"
         "CreateScript(__object_script_0,A)\npre_click_event()\nA clicked(A)\nwrone_item_click()\n"
         "post_click_event()\nquest.GetModifyFlag()\nwrong_click(60,70)\nclear_cursor()"},
        {"a miss", "run_scripts = false", 5, 5, gui::CBaseWidget::LeftButton,
         "IsClikThread()\nwrong_click(15,25)\nclear_cursor()"},
        {"a hit while a click thread lives", "click_thread = true", 50, 50, gui::CBaseWidget::LeftButton,
         "IsClikThread()"},
        {"a miss while a click thread lives", "", 5, 5, gui::CBaseWidget::LeftButton, "IsClikThread()"},
        {"a state of a disabled group is a miss", "click_thread = false", 150, 50, gui::CBaseWidget::LeftButton,
         "IsClikThread()\nwrong_click(160,70)\nclear_cursor()"},
    };
    for (const Case& c : cases) {
        Run(c.setup);
        // The disable flag is raised only for the last case, after its setup has cleared
        // click_thread. G1 itself stays enabled, so the miss comes from the group alone.
        if (std::string(c.what).find("disabled") != std::string::npos) group->RaiseObjectFlag(Obj::ObjectFlagDisable);
        Calls();
        // Every press reports itself handled: hit, miss or blocked alike.
        EXPECT_TRUE(Press(c.x, c.y, c.button)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneWidgetTest, TheModifyFlagSetByTheScriptSparesTheWrongClick)
{
    // The script raises the flag after the widget has cleared it, so the check that follows the
    // script finds it set. wrong_click is then left out, but clear_cursor still runs.
    a->SetLuaScript("quest.SetModifyFlag(true)", Obj::ScriptMouseClick);
    Run("run_scripts = true");
    Press(50, 50);
    EXPECT_EQ(Calls(),
              "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(60,70)\nquest.SetScriptObject(A)\n"
              "CreateScript(__object_script_0,A)\npre_click_event()\nquest.SetModifyFlag(true)\nwrone_item_click()\n"
              "post_click_event()\nquest.GetModifyFlag()\nclear_cursor()");
}

TEST_F(SceneWidgetTest, ADisabledGroupRunsNoScriptEvenWhenCalledDirectly)
{
    g1->SetLuaScript("record('never')", Obj::ScriptMouseClick);
    group->RaiseObjectFlag(Obj::ObjectFlagDisable);
    // Called directly, the method passes the point to the scripts unchanged, without the widget
    // offset: (3, 4) stays (3, 4). With the group disabled, no script object is set and nothing is
    // compiled, yet the modify flag and wrong_click steps still run.
    widget->RunMouseCickScript(g1.get(), Vector<float>(3, 4));
    EXPECT_EQ(Calls(), "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(3,4)\nquest.GetModifyFlag()\n"
                       "wrong_click(3,4)\nclear_cursor()");
}

TEST_F(SceneWidgetTest, AStateWithoutScriptRunsItsGroupsAsTheGroup)
{
    // G1 has no click script of its own here, so a press on it runs G's script with G as the
    // script object. Afterwards the cache holds a name for G and none for G1.
    group->SetLuaScript("record('group')", Obj::ScriptMouseClick);
    Press(150, 50);
    EXPECT_EQ(Calls(), "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(160,70)\n"
                       "quest.SetScriptObject(G)\nCreateScript(__object_script_0,G)\nquest.GetModifyFlag()\n"
                       "wrong_click(160,70)\nclear_cursor()");
    EXPECT_EQ(hobe::CScriptCache::Instance().GetFunctionName(group.get(), Obj::ScriptMouseClick), "__object_script_0");
    EXPECT_EQ(hobe::CScriptCache::Instance().GetFunctionName(g1.get(), Obj::ScriptMouseClick), "");
}

TEST_F(SceneWidgetTest, InventoryClicksRunWithEventsButNoWrongItemCall)
{
    a->SetLuaScript("record('used')", Obj::ScriptInventoryClick);
    Run("run_scripts = true");
    // An inventory click skips the click-thread question, the modify flag and the wrong-click
    // calls. Only the script object, the compile and the events around the script are logged.
    widget->RunIventoryClickScript(a.get());
    EXPECT_EQ(Calls(), "quest.SetScriptObject(A)\nCreateScript(__object_script_0,A)\npre_click_event()\nused()\n"
                       "post_click_event()");
    // An empty inventory script starts nothing, and no click thread is asked about.
    widget->RunIventoryClickScript(b.get());
    EXPECT_EQ(Calls(), "");
}

TEST_F(SceneWidgetTest, AReleaseClicksOnlyAfterADragFromTheBox)
{
    // Without a drag from the box, a release is still reported handled but starts nothing.
    EXPECT_TRUE(widget->OnMouseUp(Vector<int>(50, 50), 0, 0, false));
    EXPECT_EQ(Calls(), "");
    hobe::CCursor::Instance().SetIsDrag(true);
    // After a drag, the release runs the click path on A, which has no click script in this test,
    // so the empty script function is used. The drag flag is cleared afterwards.
    EXPECT_TRUE(widget->OnMouseUp(Vector<int>(50, 50), 0, 0, false));
    EXPECT_EQ(Calls(), "IsClikThread()\nquest.SetModifyFlag(false)\nquest.SetClickPos(60,70)\nquest.SetScriptObject(A)\n"
                       "CreateScript(empty_script_function,A)\nquest.GetModifyFlag()\nwrong_click(60,70)\nclear_cursor()");
    EXPECT_FALSE(hobe::CCursor::Instance().GetIsDrag());
    // A drag released over nothing is a miss and keeps the flag for the scripts to clear.
    hobe::CCursor::Instance().SetIsDrag(true);
    widget->OnMouseUp(Vector<int>(5, 5), 0, 0, false);
    EXPECT_EQ(Calls(), "IsClikThread()\nwrong_click(15,25)\nclear_cursor()");
    // The cursor is a shared singleton, so the flag is reset to keep it from reaching other tests.
    hobe::CCursor::Instance().SetIsDrag(false);
}

TEST_F(SceneWidgetTest, MouseMovesTellTheLevelWhatIsUnderTheMouse)
{
    a->SetLuaScript("record('enter A')", Obj::ScriptMouseEnter);
    a->SetLuaScript("record('leave A')", Obj::ScriptMouseLeave);
    b->SetLuaScript("record('enter B')", Obj::ScriptMouseEnter);
    Run("run_scripts = true");
    struct Case {
        int x, y;
        const char* calls;
    };
    // Enter and leave scripts are compiled in the order they are first needed, so A's enter, A's
    // leave and B's enter get the numbers 0, 1 and 2. A move that stays on the focused object logs
    // nothing. At (150, 50) neither B's leave nor G1's enter has a script, which leaves two bare
    // IsClikThread calls. There the game cursor is set to the group G, while the level's focus is
    // G1 itself. (200, 100) is the scene's corner and hits nothing, so the cursor is dropped.
    const Case cases[] = {
        {50, 50, "IsClikThread()\nCreateScript(__object_script_0,A)\nenter A()\nSetGameCursor(A)"},
        {52, 48, ""},
        {100, 50,
         "IsClikThread()\nCreateScript(__object_script_1,A)\nleave A()\nIsClikThread()\n"
         "CreateScript(__object_script_2,B)\nenter B()\nSetGameCursor(B)"},
        {150, 50, "IsClikThread()\nIsClikThread()\nSetGameCursor(G)"},
        // The right and bottom edges still count as inside; beyond them the focus stays.
        {200, 100, "IsClikThread()\nDropGameCursor()"},
        {150, 50, "IsClikThread()\nSetGameCursor(G)"},
        {201, 50, ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Move(c.x, c.y));
        EXPECT_EQ(Calls(), c.calls) << c.x << "," << c.y;
    }
    EXPECT_EQ(level->GetFocusedObject(), g1.get());
    // The broadcast pass (last argument true) reports the move as not handled.
    EXPECT_FALSE(widget->OnMouseMove(Vector<int>(5, 5), 0, true));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneWidgetTest, TheFocusGoesWhenThePointerLeavesTheSceneOrTheObjectGoes)
{
    a->SetHint(L"Coin");
    b->SetHint(L"Book");
    // U covers the same square as A, so it is found only once A is removed.
    const Obj::Ptr under(new BoxObject(L"U", 50, 50, 20, 20));
    under->SetHint(L"Rug");
    scene->InsertObject(under, b.get());
    scene->UpdateTotalChildList();
    const auto hint = [] { return hobe::CCursor::Instance().GetHintText(); };
    // A move as the routing makes it: the hit pass only where it lands on the
    // widget (offset 10, 20; 200 x 100), the broadcast pass always.
    const auto moveTo = [&](int x, int y) {
        // The hit pass is sent only when x and y lie strictly inside (0, 0) - (200, 100), so (260,
        // 50) gets the broadcast pass alone.
        if (x > 0 && y > 0 && x < 200 && y < 100) widget->OnMouseMove(Vector<int>(x, y), 0, false);
        widget->OnMouseMove(Vector<int>(x, y), 0, true);
    };

    // Straight from an object off the scene: no name left at the cursor.
    moveTo(50, 50);
    ASSERT_EQ(level->GetFocusedObject(), a.get());
    EXPECT_EQ(hint(), L"Coin");
    Calls();
    // Leaving the widget with only a broadcast pass clears the focus and the hint, and tells the
    // scripts to drop the game cursor.
    moveTo(260, 50);
    EXPECT_EQ(level->GetFocusedObject(), nullptr);
    EXPECT_EQ(hint(), L"");
    EXPECT_EQ(Calls(), "IsClikThread()\nDropGameCursor()");
    // Over something in front of the scene: the move does not reach it.
    moveTo(100, 50);
    ASSERT_EQ(level->GetFocusedObject(), b.get());
    // A broadcast pass without a hit pass before it means the move landed elsewhere, so B loses
    // the focus although the pointer is still over it.
    widget->OnMouseMove(Vector<int>(100, 50), 0, true);
    EXPECT_EQ(level->GetFocusedObject(), nullptr);

    // Taken while the pointer rests on it: the object under it shows at the next update.
    moveTo(50, 50);
    ASSERT_EQ(level->GetFocusedObject(), a.get());
    // An update changes nothing while the focused object is still present.
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), a.get());
    a->RaiseObjectFlag(Obj::ObjectFlagRemoved);
    // The update finds A removed and takes the next object under the pointer, U, together with its
    // hint.
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), under.get());
    EXPECT_EQ(hint(), L"Rug");
    // Removed from the level (its focus dropped): nothing is under the pointer then.
    level->RemoveObject(L"U");
    EXPECT_EQ(hint(), L"");
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), nullptr);
    // A focus given by someone else stays.
    moveTo(100, 50);
    // The update keeps a focus set from outside, although the last move was over B.
    level->UpdateFocusedObject(g1.get());
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), g1.get());
    EXPECT_EQ(Errors(), "");
}

// A window opened over the scene's window (a dialog, the level-done panel)
// takes the pointer: the object the scene hovered is no longer named, even
// where an update would find it under the pointer again.
TEST_F(SceneWidgetTest, AWindowOpenedOverTheScenesWindowEndsTheHover)
{
    a->SetHint(L"Coin");
    const gui::BaseWindowPtr window(new gui::CBaseWindow(L"level"));
    window->AddWidget(widget);
    widget->OnMouseMove(Vector<int>(50, 50), 0, false);
    widget->OnMouseMove(Vector<int>(50, 50), 0, true);
    ASSERT_EQ(level->GetFocusedObject(), a.get());
    widget->Update();
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"Coin");

    // Adding a child window to the widget's window makes the next update drop the focus and the
    // hint. Later updates keep them dropped, although A is still under the pointer.
    window->AddChildWindow(new gui::CBaseWindow(L"panel"));
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), nullptr);
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"");
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), nullptr);

    // Back over the scene once the window has gone, the next move names it again.
    window->RemoveChildWindow();
    // Once the child window is gone, both passes are sent to name A again.
    widget->OnMouseMove(Vector<int>(50, 50), 0, false);
    widget->OnMouseMove(Vector<int>(50, 50), 0, true);
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"Coin");
    window->RemoveAllWidgets();
    EXPECT_EQ(Errors(), "");
}

// A pop-up scene opened over the scene (a click on the desk opens its
// drawer) takes the pointer as a window does: the object hovered is no longer
// named, wherever the pop-up lies, until the pointer moves again; the pop-up's
// own objects are named once the pointer moves onto them.
TEST_F(SceneWidgetTest, APopUpSceneOpenedOverTheSceneEndsTheHoverUntilAMove)
{
    a->SetHint(L"Desk");
    const hobe::CScene::Ptr inner(new hobe::CScene);
    inner->SetId(L"drawer");
    inner->SetSize(Vector<float>(80, 60));
    const Obj::Ptr key(new BoxObject(L"K", 20, 20, 10, 10));
    key->SetHint(L"Key");
    inner->InsertObject(key, nullptr);
    inner->UpdateTotalChildList();
    level->InsertScene(inner, nullptr);
    const auto hint = [] { return hobe::CCursor::Instance().GetHintText(); };
    const auto moveTo = [&](int x, int y) {
        widget->OnMouseMove(Vector<int>(x, y), 0, false);
        widget->OnMouseMove(Vector<int>(x, y), 0, true);
    };
    moveTo(50, 50);
    widget->Update();
    ASSERT_EQ(hint(), L"Desk");

    // Beside the pointer, over (110, 10) - (190, 70).
    const CSceneWidget::Ptr popup(new CSceneWidget);
    popup->SetScene(inner.get());
    // The pop-up's scene is 80 x 60 at offset (110, 10), so it spans (110, 10) - (190, 70), and
    // the pointer at (50, 50) lies outside it.
    popup->SetOffset(110, 10);
    widget->AddWidget(popup);
    // Adding the pop-up makes the next update drop the focus, even though the pointer is not over
    // the pop-up.
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), nullptr);
    EXPECT_EQ(hint(), L"");
    widget->Update();
    EXPECT_EQ(hint(), L"");

    // A move names what it finds, and the name then stays while the pop-up does.
    moveTo(52, 52);
    widget->Update();
    EXPECT_EQ(hint(), L"Desk");
    widget->Update();
    EXPECT_EQ(hint(), L"Desk");
    // The pop-up's key, at (130, 30) of the scene widget.
    moveTo(130, 30);
    widget->Update();
    EXPECT_EQ(level->GetFocusedObject(), key.get());
    EXPECT_EQ(hint(), L"Key");
    moveTo(100, 50);
    // Once the pointer is outside the pop-up again, the outer scene's objects are found, here B.
    EXPECT_EQ(level->GetFocusedObject(), b.get());
    widget->RemoveAllWidgets();
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneWidgetTest, ASceneWithoutLevelTellsNobody)
{
    level->RemoveScene(scene.get());
    // With the scene taken out of the level and the level released, moves are still handled but
    // reach no script.
    level.reset();
    EXPECT_TRUE(Move(50, 50));
    EXPECT_TRUE(Move(5, 5));
    EXPECT_EQ(Calls(), "");
}

TEST_F(SceneWidgetTest, HitPriorityFollowsTheTotalChildListThenTheAreas)
{
    // front overlaps A at (55, 50). Inserting it is not enough: it wins the point only once it is
    // in the total child list.
    Obj::Ptr front(new BoxObject(L"front", 60, 50, 20, 20));
    scene->InsertObject(front, nullptr);
    boost::intrusive_ptr<hobe::CArea> area(new hobe::CArea);
    area->SetId(L"area");
    // The area's four points enclose the whole 200 x 100 scene. It takes any point that no object
    // takes, and is tried after all objects.
    for (const Vector<float>& p : {Vector<float>(0, 0), Vector<float>(200, 0), Vector<float>(200, 100),
                                   Vector<float>(0, 100)})
        area->InsertPoint(new hobe::CAreaPoint(p), nullptr);
    scene->InsertArea(area, nullptr);
    auto hit = [&](int x, int y) {
        const Obj::Ptr object = widget->HitTest(Vector<int>(x, y));
        return object ? Narrow(object->GetIdRef()) : std::string("none");
    };
    // Not yet in the total child list: A still takes the point.
    EXPECT_EQ(hit(55, 50), "A");
    scene->UpdateTotalChildList();
    EXPECT_EQ(hit(55, 50), "front");
    front->RaiseObjectFlag(Obj::ObjectFlagHidden);
    EXPECT_EQ(hit(55, 50), "A");
    a->RaiseObjectFlag(Obj::ObjectFlagRemoved);
    EXPECT_EQ(hit(55, 50), "area");
    EXPECT_EQ(hit(150, 50), "G1");
    // Hiding the group hides its shown state G1 from hit tests as well.
    group->RaiseObjectFlag(Obj::ObjectFlagHidden);
    EXPECT_EQ(hit(150, 50), "area");
    // Hiding an area does not stop it from being hit. Only the disable flag does, and then nothing
    // at all is found.
    area->RaiseObjectFlag(Obj::ObjectFlagHidden);
    EXPECT_EQ(hit(150, 50), "area");
    area->RaiseObjectFlag(Obj::ObjectFlagDisable);
    EXPECT_EQ(hit(150, 50), "none");
}

TEST_F(SceneWidgetTest, ATransparentPixelOfTheFrontPicturePassesToTheOneBehind)
{
    AddPicture("half", "half.png");
    boost::intrusive_ptr<hobe::CImageObject> picture(new hobe::CImageObject);
    picture->SetId(L"picture");
    picture->SetTextureId(L"half");
    picture->SetPos(Vector<float>(50, 50));
    picture->SetSize(Vector<float>(8, 8));
    scene->InsertObject(picture, nullptr);
    scene->UpdateTotalChildList();
    // The picture takes (48, 50), but (52, 50) goes to A behind it, so the pixel that is hit
    // decides, not only the picture's bounds.
    EXPECT_EQ(Narrow(widget->HitTest(Vector<int>(48, 50))->GetIdRef()), "picture");
    EXPECT_EQ(Narrow(widget->HitTest(Vector<int>(52, 50))->GetIdRef()), "A");
}

// A parent that records the actions reaching it.
class ActionRecorder : public gui::CWidget {
public:
    ActionRecorder() : CWidget(L"parent", 0, 0) {}
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        // Each action is logged as its text, then " " when a sender is given or " nobody" when it
        // is null, then a semicolon.
        actions += std::string(action.begin(), action.end()) + (sender ? " " : " nobody") + ";";
    }
    std::string actions;
};

class SceneFrameTest : public SceneWidgetTest {
protected:
    SceneFrameTest()
    {
        AddPicture("btn", "frames.png");
        // The template sets insets of 5 left, 7 right, 10 top and 50 bottom, and names a button
        // template whose image is the picture btn.
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<templates><scene_widget_template id=\"t\" button_template=\"b\" "
            "background=\"btn\"><insets left=\"5\" right=\"7\" top=\"10\" bottom=\"50\"/>"
            "</scene_widget_template><button_template id=\"b\" image=\"btn\"/></templates>";
        EXPECT_TRUE(settings.ParseXml(xml.data(), xml.size()));
    }
    // The templates element is the parsed document's first child.
    const core::CSettingsGroup& Templates() { return *settings.GetFirstChild(); }
    core::CSettings settings;
};

TEST_F(SceneFrameTest, TheFramePutsTheSceneInsideTheInsetsWithTheCloseButtonBelow)
{
    CSceneWidget::Ptr framed(new CSceneWidget(L"t", true, Templates()));
    framed->SetScene(scene.get());
    // 212 x 160 is the scene's 200 x 100 plus the insets: 200 + 5 + 7 and 100 + 10 + 50. The scene
    // starts at the left and top insets.
    EXPECT_EQ(framed->GetSize(), Vector<float>(212, 160));
    EXPECT_EQ(framed->GetSceneOrigin(), Vector<float>(5, 10));
    ASSERT_TRUE(framed->GetCloseButton());
    const Vector<float> button = framed->GetCloseButton()->GetSize();
    EXPECT_GT(button.X, 0);
    // The close button is centred on the width (212 / 2 = 106), and its bottom edge sits on the
    // frame's bottom edge.
    EXPECT_EQ(framed->GetCloseButton()->GetOffset(), Vector<float>(106 - button.X / 2, 160 - button.Y));
    // The child list holds a single widget, although both a close button and a background exist.
    ASSERT_EQ(framed->GetChildWidgets().size(), 1u);
    ASSERT_TRUE(framed->GetBackground());
    EXPECT_EQ(framed->GetBackground()->GetSize(), Vector<float>(212, 160));
    EXPECT_TRUE(framed->GetBackground()->HasFlags(gui::CBaseWidget::FlagHidden | gui::CBaseWidget::FlagDisabled));
    // The scene point (50, 50) lies at (55, 60) in the framed widget.
    EXPECT_EQ(Narrow(framed->HitTest(Vector<int>(55, 60))->GetIdRef()), "A");

    // Without the frame, the widget is the scene's size and has neither button nor background.
    // Setting the button text then adds no child.
    CSceneWidget::Ptr plain(new CSceneWidget(L"t", false, Templates()));
    plain->SetScene(scene.get());
    EXPECT_EQ(plain->GetSize(), Vector<float>(200, 100));
    EXPECT_FALSE(plain->GetCloseButton());
    EXPECT_FALSE(plain->GetBackground());
    plain->SetCloseButtonText(L"close");
    EXPECT_TRUE(plain->GetChildWidgets().empty());
}

TEST_F(SceneFrameTest, APopUpSceneIsShownAtItsOwnOffset)
{
    scene->SetOffset(Vector<float>(30, 40));
    scene->RaiseFlag(hobe::CScene::FlagSceneInNewWindow);
    CSceneWidget::Ptr popUp(new CSceneWidget(L"t", true, Templates()));
    popUp->SetScene(scene.get());
    // A scene shown in a new window places the widget at the scene's own offset less the insets:
    // (30, 40) - (5, 10) = (25, 30).
    EXPECT_EQ(popUp->GetOffset(), Vector<float>(25, 30));
}

TEST_F(SceneFrameTest, TheCloseButtonClosesTheSceneThroughTheParentAndTheScripts)
{
    boost::intrusive_ptr<ActionRecorder> parent(new ActionRecorder);
    CSceneWidget::Ptr framed(new CSceneWidget(L"t", true, Templates()));
    framed->SetScene(scene.get());
    parent->AddWidget(framed);
    // An action from the close button other than a press goes up to the parent unchanged, and the
    // widget stays alive.
    framed->OnChildAction(L"overed", framed->GetCloseButton().get());
    EXPECT_EQ(parent->actions, "overed ;");
    EXPECT_FALSE(framed->IsDead());
    // A press is passed up as well, followed by close_button_pressed with a sender. Then the
    // scripts are told that the scene closes and the level changed, and the widget is marked dead.
    framed->OnChildAction(L"pressed", framed->GetCloseButton().get());
    EXPECT_EQ(parent->actions, "overed ;pressed ;close_button_pressed ;");
    EXPECT_EQ(Calls(), "quest.OnCloseScene(scene:S)\nquest.OnLevelChanged()");
    EXPECT_TRUE(framed->IsDead());
    EXPECT_EQ(Errors(), "");
}

// What a click script does to the game, run from Lua through test.Hook().
std::function<void()> g_Hook;

class SceneScriptDropsTest : public SceneFrameTest {
protected:
    SceneScriptDropsTest()
    {
        quillet::Namespace hook("test");
        // The unary plus turns the captureless lambda into a plain function pointer. It calls
        // whatever g_Hook holds when the script runs, so each test sets g_Hook before the event.
        hook.AddFunction(quillet::Function("Hook", +[] { g_Hook(); }));
        state->Install(hook);
        Run("run_scripts = true");
        a->SetLuaScript("test.Hook()", Obj::ScriptMouseClick);
        a->SetLuaScript("test.Hook()", Obj::ScriptMouseEnter);
    }
    // g_Hook is global and its lambdas capture the fixture by reference, so it is cleared when the
    // fixture goes.
    ~SceneScriptDropsTest() override { g_Hook = nullptr; }
};

TEST_F(SceneScriptDropsTest, AClickScriptMayEmptyTheWindowAndReleaseTheLevel)
{
    boost::intrusive_ptr<ActionRecorder> window(new ActionRecorder);
    window->AddWidget(widget);
    // The hook drops every owner of the widget, the level, the scene and A while the press is
    // still inside the widget's handler. The test expects that handler to return with no errors
    // logged.
    g_Hook = [&] {
        window->RemoveAllWidgets();
        widget.reset();
        level.reset();
        scene->RemoveObject(a.get());
        scene->UpdateTotalChildList();
        scene.reset();
        a.reset();
        group.reset();
    };
    // The press is sent through a raw pointer because the hook resets widget during the call.
    CSceneWidget* raw = widget.get();
    raw->OnMouseDown(Vector<int>(50, 50), 0, 0, false);
    EXPECT_FALSE(widget);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneScriptDropsTest, AnEnterScriptMayReleaseTheLevel)
{
    g_Hook = [&] {
        // The enter script runs during the move. The hook detaches the scene from the widget
        // before releasing the level, the scene and A.
        widget->SetScene(nullptr);
        level.reset();
        scene.reset();
        a.reset();
    };
    widget->OnMouseMove(Vector<int>(50, 50), 0, false);
    EXPECT_FALSE(level);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SceneScriptDropsTest, AClickScriptMayCloseItsOwnPopUpOrAllOfThem)
{
    // Runs once closing the pop-up by its id and once closing all pop-ups.
    for (const bool all : {false, true}) {
        hobe::CScene::Ptr popUpScene(new hobe::CScene);
        popUpScene->SetId(L"P");
        popUpScene->SetSize(Vector<float>(100, 100));
        Obj::Ptr key(new BoxObject(L"key", 50, 50, 20, 20));
        key->SetLuaScript("test.Hook()", Obj::ScriptMouseClick);
        popUpScene->InsertObject(key, nullptr);
        popUpScene->UpdateTotalChildList();
        level->InsertScene(popUpScene, nullptr);
        CSceneWidget::Ptr popUp(new CSceneWidget(L"t", true, Templates()));
        popUp->SetScene(popUpScene.get());
        widget->AddWidget(popUp);
        g_Hook = [&] {
            if (all) {
                widget->CloseChildScenes();
            } else {
                widget->CloseChildSceneById(L"P");
            }
            widget->RemoveAllWidgets();
            level->RemoveScene(popUpScene.get());
            popUp.reset();
            popUpScene.reset();
            key.reset();
        };
        Calls();
        CSceneWidget* raw = popUp.get();
        // The pop-up is framed, so its scene starts at the insets (5, 10): (55, 60) is (50, 50) in
        // the scene, the key's position.
        raw->OnMouseDown(Vector<int>(55, 60), 0, 0, false);
        EXPECT_FALSE(popUp);
        // Closing the pop-up from its own click script still tells the scripts that scene P closed
        // and the level changed.
        EXPECT_NE(Calls().find("quest.OnCloseScene(scene:P)\nquest.OnLevelChanged()"), std::string::npos);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
}  // namespace vorn::test
