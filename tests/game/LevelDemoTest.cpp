#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/FileWatcher.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Window.h"
#include "platform/graphics/Image.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/LevelHints.h"
#include "quest/ObjectsBox.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/Scene.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;

const int kFrameMs = 50;

using Point = std::pair<int, int>;

// The demo started headless, its menu open; Play starts level "L1",
// which the test plays with posted mouse messages, as the system posts them.
class LevelDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        // No step may leave a script error behind.
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"quest.lua: "), fixture.CountContaining(L"lua/10: quest.lua: "));
        EXPECT_EQ(fixture.CountContaining(L"level_demo.lua: "), fixture.CountContaining(L"lua/10: level_demo.lua: "));
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    gui::CBaseWindow* Menu() const { return app.GetMainWindow().get(); }
    gui::CBaseWindow* LevelWindow() const { return Menu() ? Menu()->GetChildWindow().get() : nullptr; }

    // The centre of a widget of a window, in client pixels.
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    Point MenuCentre(const wchar_t* id) const
    {
        const gui::WidgetPtr widget = Menu()->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        return widget ? Centre(*widget) : Point{-1, -1};
    }

    hobe::CSceneWidget* SceneWidget() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CSceneWidget*>(level->GetWidget(L"scene", true).get()) : nullptr;
    }
    hobe::CObjectsBoxWidget* BoxWidget() const
    {
        gui::CBaseWindow* level = LevelWindow();
        return level ? dynamic_cast<hobe::CObjectsBoxWidget*>(level->GetWidget(L"box", true).get()) : nullptr;
    }
    // A point of the main scene, in client pixels.
    Point ScenePoint(float x, float y) const
    {
        const hobe::CSceneWidget* scene = SceneWidget();
        EXPECT_NE(scene, nullptr);
        if (!scene) return {-1, -1};
        const misc::Vector<float> at = scene->GetAbsPos(true);
        return {int(at.X + x), int(at.Y + y)};
    }
    // The drawer's pop-up scene widget, while it is open.
    hobe::CSceneWidget* Popup() const
    {
        hobe::CSceneWidget* scene = SceneWidget();
        if (!scene) return nullptr;
        for (const gui::WidgetPtr& child : scene->GetChildWidgets())
            if (auto* popup = dynamic_cast<hobe::CSceneWidget*>(child.get())) return popup;
        return nullptr;
    }

    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        const platform::HWND window = app.GetSystemIntegration()->GetWindow();
        platform::PostMessage(window, message, wParam, platform::MAKELPARAM(point.first, point.second));
    }
    void QueueClick(Point point)
    {
        Queue(platform::WM_MOUSEMOVE, 0, point);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Queue(platform::WM_LBUTTONUP, 0, point);
    }
    void Deliver()
    {
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
    }
    // A frame of the game, on the test's clock.
    void Frame()
    {
        clock->Advance(kFrameMs);
        app.Tick();
        app.Render();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }
    // A move, a press and a release at the point, then a few frames.
    void Click(Point point)
    {
        QueueClick(point);
        Deliver();
        Frames(3);
    }
    void MoveTo(Point point)
    {
        Queue(platform::WM_MOUSEMOVE, 0, point);
        Deliver();
        Frames(1);
    }

    // The demo started with a player, then Play.
    void StartLevel()
    {
        test::StartDemo(app, fixture);
        ASSERT_NE(Menu(), nullptr);
        clock = std::make_unique<platform::ManualClock>(platform::MonotonicMs());
        ASSERT_TRUE(lua::CLua::GetLua(L"main")->Run(std::string("assert(Profiles.NewPlayer('Tester'))")));
        ASSERT_NO_FATAL_FAILURE(PlayNewGame(1));
    }
    // Play: a new game, whose first level starts at the menu's next update,
    // for the game-th time.
    // Play; over levels finished it asks first, answered Yes.
    void PlayNewGame(int game, bool asked = false)
    {
        QueueClick(MenuCentre(L"play"));
        bool answered = false;
        app.onUpdate = [&] {
            // The question grows in on the test's clock.
            if (clock) clock->Advance(20);
            const gui::BaseWindowPtr question = Menu()->GetChildWindow();
            if (answered || !question || question->GetId() != L"confirm_dialog" ||
                question->HasFlags(gui::CBaseWidget::FlagDisabled))
                return;
            answered = true;
            QueueClick(Centre(*question->GetWidget(L"confirm_yes", true)));
        };
        app.ArmWatchdog(600);
        Deliver();
        app.ArmWatchdog(0);
        app.onUpdate = nullptr;
        EXPECT_EQ(answered, asked);
        Frames(2);
        ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 started"), game);
        ASSERT_NE(SceneWidget(), nullptr);
        ASSERT_NE(BoxWidget(), nullptr);
    }

    size_t BoxCount() const
    {
        const hobe::CObjectsBoxWidget* box = BoxWidget();
        return box && box->GetObjectsBox() ? box->GetObjectsBox()->EnumObjects() : 0;
    }
    // The cell of the objects box holding the item of that id, or -1.
    int BoxCellOf(const std::wstring& id) const
    {
        const hobe::CObjectsBox* box = BoxWidget() ? BoxWidget()->GetObjectsBox() : nullptr;
        for (size_t i = 0; box && i < box->EnumObjects(); ++i)
            if (box->GetObject(i)->Item->GetId() == id) return int(i);
        return -1;
    }
    // The centre of a cell of the objects box.
    Point BoxCell(int cell) const
    {
        const hobe::CObjectsBoxWidget* box = BoxWidget();
        const misc::Vector<float> at = box->GetAbsPos(true);
        const float width = box->GetSize().X / 6;
        return {int(at.X + width * cell + width / 2), int(at.Y + box->GetSize().Y / 2)};
    }

    // Where an object of the level shows: in the open pop-up when it is one
    // of its scene's, else in the main scene.
    Point ObjectPoint(const hobe::CBaseSceneObject& object) const
    {
        const misc::Vector<float> pos = object.GetPos();
        if (hobe::CSceneWidget* popup = Popup())
            if (popup->GetScene() && popup->GetScene()->IsContentObject(object.GetId())) {
                const misc::Vector<float> at = popup->GetAbsPos(true);
                return {int(at.X + popup->GetInsets().Left + pos.X), int(at.Y + popup->GetInsets().Top + pos.Y)};
            }
        return ScenePoint(pos.X, pos.Y);
    }

    // The lock game's move: its Hint pressed, then the dial it marks.
    // A window growing in takes no input until its show effect has ended.
    void WaitUntilEnabled(const gui::CBaseWindow& window)
    {
        for (int frame = 0; frame < 200 && window.HasFlags(gui::CBaseWidget::FlagDisabled); ++frame) Frames(1);
        ASSERT_FALSE(window.HasFlags(gui::CBaseWidget::FlagDisabled));
    }

    // The level-done panel over a solved level: its lines, then its button,
    // which goes on. Under it the level shows no hint line and no name at the
    // cursor.
    void GoOnFromTheDonePanel(const std::wstring& hints, const std::wstring& button)
    {
        // It comes once the last move has been seen.
        for (int frame = 0; frame < 40 && !(LevelWindow() && LevelWindow()->GetChildWindow()); ++frame) Frames(1);
        gui::CBaseWindow* panel = LevelWindow() ? LevelWindow()->GetChildWindow().get() : nullptr;
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->GetId(), L"level_done");
        ASSERT_NO_FATAL_FAILURE(WaitUntilEnabled(*panel));
        auto* hintLine = dynamic_cast<gui::CLabelWidget*>(LevelWindow()->GetWidget(L"hint_text", true).get());
        ASSERT_NE(hintLine, nullptr);
        EXPECT_EQ(platform::WideToUtf8(hintLine->GetText()), "");
        EXPECT_EQ(platform::WideToUtf8(hobe::CCursor::Instance().GetHintText()), "");
        const auto Text = [panel](const wchar_t* id) {
            auto* label = dynamic_cast<gui::CLabelWidget*>(panel->GetWidget(id, true).get());
            return label ? label->GetText() : std::wstring(L"-");
        };
        EXPECT_EQ(Text(L"done_hints"), L"Hints used: " + hints);
        EXPECT_EQ(Text(L"done_time").rfind(L"Time: 0:", 0), 0u) << platform::WideToUtf8(Text(L"done_time"));
        EXPECT_EQ(Text(L"done_points").rfind(L"Points: ", 0), 0u);
        auto* goOn = dynamic_cast<gui::CButtonWidget*>(panel->GetWidget(L"done_go_on", true).get());
        ASSERT_NE(goOn, nullptr);
        EXPECT_EQ(goOn->GetText(), button);
        Click(Centre(*goOn));
    }

    void PlayLockByItsHint(gui::CBaseWindow& lock)
    {
        ASSERT_NO_FATAL_FAILURE(WaitUntilEnabled(lock));
        const gui::WidgetPtr hint = lock.GetWidget(L"lock_hint", true);
        ASSERT_NE(hint, nullptr);
        Click(Centre(*hint));
        for (int dial = 1; dial <= 3; ++dial) {
            const gui::WidgetPtr widget = lock.GetWidget(L"dial" + std::to_wstring(dial), true);
            ASSERT_NE(widget, nullptr);
            if (dynamic_cast<gui::CLabelWidget&>(*widget).GetText().rfind(L"[", 0) != 0) continue;
            Click(Centre(*widget));
            return;
        }
        FAIL() << "the lock's Hint marks no dial";
    }

    // One move of the level as its hints file names it: the lock game by its
    // own Hint; else the object the reader names, after the item it needs
    // from the box (an ActionCanApply pair); with no hint and a pop-up open,
    // the pop-up's close button.
    void PlayOneMoveByTheHints()
    {
        gui::CBaseWindow* level = LevelWindow();
        ASSERT_NE(level, nullptr);
        if (gui::CBaseWindow* lock = level->GetChildWindow().get()) {
            ASSERT_NO_FATAL_FAILURE(PlayLockByItsHint(*lock));
            return;
        }
        hobe::CSceneWidget* scene = SceneWidget();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->GetScene(), nullptr);
        hobe::CLevel* quest = scene->GetScene()->GetParentLevel();
        const hobe::CLevelHints::Ptr hints(new hobe::CLevelHints(quest, BoxWidget()->GetObjectsBox(), scene));
        ASSERT_TRUE(hints->IsLoaded());
        const std::wstring id = hints->GetHintObject();
        if (id.empty()) {
            hobe::CSceneWidget* popup = Popup();
            ASSERT_NE(popup, nullptr) << "no hint with no pop-up open";
            Click(Centre(*popup->GetChildWidgets().front()));
            return;
        }
        const hobe::CBaseSceneObject* object = quest->FindObjectById(id, false, false);
        ASSERT_NE(object, nullptr) << platform::WideToUtf8(id);
        hobe::CLevelHints::ObjectsActions actions;
        hints->GetObjectActions(actions);
        for (const hobe::CLevelHints::ObjectPair& pair : actions[hobe::CLevelHints::ActionCanApply]) {
            if (pair.second != object) continue;
            const int cell = BoxCellOf(pair.first->GetId());
            ASSERT_GE(cell, 0) << platform::WideToUtf8(pair.first->GetId());
            Click(BoxCell(cell));
            break;
        }
        Click(ObjectPoint(*object));
    }

    test::AppFixture fixture{""};
    WatchedApp app;
    // The frames' clock, from the start of the level on.
    std::unique_ptr<platform::ManualClock> clock;
};

}  // namespace

// The whole first level: the three things on the desk into the box, the
// drawer opened from the desk and closed again once the key is out, the key
// carried from the box to the door, the chest's lock turned to its code;
// then the level ends and the second level follows.
TEST_F(LevelDemo, TheFirstLevelPlaysToTheEndAndTheNextLevelFollows)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel());

    // The hint of the thing under the mouse shows on the game cursor.
    MoveTo(ScenePoint(70, 186));
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"Candle");

    Click(ScenePoint(70, 186));
    Click(ScenePoint(250, 196));
    Click(ScenePoint(160, 206));
    EXPECT_EQ(BoxCount(), 3u);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: took the candle"), 1);
    for (const wchar_t* id : {L"book", L"quill"}) {
        SCOPED_TRACE(platform::WideToUtf8(id));
        EXPECT_EQ(fixture.Count(std::wstring(L"lua/10: quest.lua: took the ") + id), 1);
    }

    // The desk opens the drawer; the key lies in its middle.
    Click(ScenePoint(100, 232));
    hobe::CSceneWidget* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetSceneId(), L"drawer");
    const misc::Vector<float> drawer = popup->GetAbsPos(true);
    const float left = popup->GetInsets().Left, top = popup->GetInsets().Top;
    Click({int(drawer.X + left + 120), int(drawer.Y + top + 60)});
    EXPECT_EQ(BoxCount(), 4u);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: took the key"), 1);

    // Its close button closes it.
    const gui::WidgetPtr close = popup->GetChildWidgets().empty() ? nullptr : popup->GetChildWidgets().front();
    ASSERT_NE(close, nullptr);
    Click(Centre(*close));
    EXPECT_EQ(Popup(), nullptr);

    // The key from the box opens the door.
    Click(BoxCell(3));
    Click(ScenePoint(400, 168));
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: used the key on the door"), 1);
    EXPECT_EQ(BoxCount(), 3u);

    // Hint names the chest, the last thing left; the chest opens its lock,
    // three dials, turned to 3 1 4.
    const gui::WidgetPtr hint = LevelWindow()->GetWidget(L"hint", true);
    ASSERT_NE(hint, nullptr);
    Click(Centre(*hint));
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: hint: Try the Chest"), 1);
    Click(ScenePoint(200, 270));
    // The lock over the level takes the pointer: the chest is no longer named.
    EXPECT_EQ(platform::WideToUtf8(hobe::CCursor::Instance().GetHintText()), "");
    gui::CBaseWindow* lock = LevelWindow() ? LevelWindow()->GetChildWindow().get() : nullptr;
    ASSERT_NE(lock, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilEnabled(*lock));
    // A dial turned, the lock left and opened again: the dials are as they were left.
    Click(Centre(*lock->GetWidget(L"dial1", true)));
    Queue(platform::WM_KEYDOWN, platform::VK_ESCAPE, {0, 0});
    Deliver();
    Frames(8);
    ASSERT_EQ(LevelWindow()->GetChildWindow(), nullptr);
    Click(ScenePoint(200, 270));
    lock = LevelWindow()->GetChildWindow().get();
    ASSERT_NE(lock, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilEnabled(*lock));
    const auto Dial = [&](int dial) {
        return dynamic_cast<gui::CLabelWidget&>(*lock->GetWidget(L"dial" + std::to_wstring(dial), true)).GetText();
    };
    EXPECT_EQ(Dial(1) + Dial(2) + Dial(3), L"100");
    const int turns[] = {2, 1, 4};
    for (int dial = 0; dial < 3; ++dial) {
        const gui::WidgetPtr widget = lock->GetWidget(L"dial" + std::to_wstring(dial + 1), true);
        ASSERT_NE(widget, nullptr);
        for (int turn = 0; turn < turns[dial]; ++turn) Click(Centre(*widget));
    }
    EXPECT_TRUE(fixture.Logged(L"lua/10: quest.lua: the lock is open"));
    EXPECT_TRUE(fixture.Logged(L"lua/10: quest.lua: level L1 complete"));

    // The level-done panel shows over the level; the next level waits for its button.
    EXPECT_EQ(fixture.Count(L"lua/10: level_demo.lua: level L1 done, next level L2"), 0);
    ASSERT_NO_FATAL_FAILURE(GoOnFromTheDonePanel(L"1", L"Next level"));
    Frames(3);
    EXPECT_EQ(fixture.Count(L"lua/10: level_demo.lua: level L1 done, next level L2"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: level L2 started"), 1);
    ASSERT_NE(SceneWidget(), nullptr);
    EXPECT_EQ(SceneWidget()->GetSceneId(), L"vault");
    EXPECT_EQ(BoxCount(), 0u);

    // The player's progress and save file have the level.
    EXPECT_EQ(fixture.CountContaining(L"lua/10: profiles.lua: level L1 finished with "), 1);
    const tesk::CProfile* player = tesk::CProfileManager::Instance().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetStep(), L"L1");
    EXPECT_NE(test::ReadFileBytes(platform::WideToUtf8(player->GetSaveFileName())).find("<level id=\"L1\""),
              std::string::npos);
}

// The second level played by what its hints file names: the coins (always
// taken), the safe's lock game solved move by move by its own Hint, the
// crank it held carried to the gate. The last level ends with the menu back,
// and the next game starts the first level afresh in the same state.
TEST_F(LevelDemo, TheSecondLevelIsPlayedThroughByItsHintsAndTheMenuComesBack)
{
    test::StartDemo(app, fixture);
    ASSERT_NE(Menu(), nullptr);
    clock = std::make_unique<platform::ManualClock>(platform::MonotonicMs());
    ASSERT_TRUE(lua::CLua::GetLua(L"main")->Run(std::string("assert(Profiles.NewPlayer('Tester'))")));
    ASSERT_TRUE(lua::CLua::GetLua(L"main")->Run(std::string("levelDemo.Request('L2')")));
    Frames(2);
    ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: level L2 started"), 1);

    const int kMoveLimit = 40;
    int moves = 0;
    while (!fixture.Logged(L"lua/10: quest.lua: level L2 complete") && moves++ < kMoveLimit)
        ASSERT_NO_FATAL_FAILURE(PlayOneMoveByTheHints());
    ASSERT_TRUE(fixture.Logged(L"lua/10: quest.lua: level L2 complete")) << "not done after " << kMoveLimit;
    for (const wchar_t* id : {L"coin1", L"coin2", L"coin3", L"crank"}) {
        SCOPED_TRACE(platform::WideToUtf8(id));
        EXPECT_EQ(fixture.Count(std::wstring(L"lua/10: quest.lua: took the ") + id), 1);
    }
    // The code 2 7 5 takes 14 presses, each after a Hint.
    EXPECT_EQ(fixture.CountContaining(L"lua/10: quest.lua: lock hint: dial "), 14);
    EXPECT_TRUE(fixture.Logged(L"lua/10: quest.lua: the lock is open"));
    EXPECT_TRUE(fixture.Logged(L"lua/10: quest.lua: used the crank on the gate"));

    ASSERT_NO_FATAL_FAILURE(GoOnFromTheDonePanel(L"0", L"To the menu"));
    Frames(3);
    EXPECT_TRUE(fixture.Logged(L"lua/10: level_demo.lua: back to the menu"));
    EXPECT_EQ(fixture.CountContaining(L"next level"), 0);
    EXPECT_EQ(Menu()->GetChildWindow(), nullptr);
    EXPECT_EQ(Menu()->GetId(), L"main_menu");
    // The last level's points entered the records.
    EXPECT_EQ(fixture.CountContaining(L"lua/10: profiles.lua: game record "), 1);

    // A new game, once asked, starts the first level afresh: the candle on the desk, the box empty.
    ASSERT_NO_FATAL_FAILURE(PlayNewGame(1, true));
    EXPECT_EQ(BoxCount(), 0u);
    Click(ScenePoint(70, 186));
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: took the candle"), 1);
    EXPECT_EQ(BoxCount(), 1u);
}

// Menu or Escape leaves a level at once while nothing done in it would be
// lost, and once it is finished; with something done in it, only when the
// player says so. Escape with a thing carried only puts it back.
TEST_F(LevelDemo, LeavingALevelAsksFirstOnlyWhenWhatWasDoneInItWouldBeLost)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel());
    const auto Escape = [&] {
        Queue(platform::WM_KEYDOWN, platform::VK_ESCAPE, {0, 0});
        Queue(platform::WM_KEYUP, platform::VK_ESCAPE, {0, 0});
    };
    const std::wstring asked = L"lua/10: menu_support.lua: asked \"Leave this level? What you did in it is lost.\": ";
    // Nothing done: Escape leaves at once.
    Escape();
    Deliver();
    Frames(2);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 left"), 1);
    EXPECT_EQ(LevelWindow(), nullptr);

    // The candle taken: Escape with it carried puts it back; then it asks,
    // and No (Escape in the question) keeps the level.
    ASSERT_TRUE(lua::CLua::GetLua(L"main")->Run(std::string("levelDemo.Request('L1')")));
    Frames(2);
    ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 started"), 2);
    Click(ScenePoint(70, 186));
    Click(BoxCell(0));
    ASSERT_NE(hobe::CCursor::Instance().GetCursorObject(), nullptr);
    Escape();
    Deliver();
    Frames(2);
    EXPECT_EQ(hobe::CCursor::Instance().GetCursorObject(), nullptr);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: the candle is put back"), 1);
    EXPECT_EQ(fixture.CountContaining(asked), 0);
    Escape();
    bool answered = false;
    app.onUpdate = [&] {
        clock->Advance(20);
        const gui::BaseWindowPtr question = LevelWindow() ? LevelWindow()->GetChildWindow() : nullptr;
        if (answered || !question || question->GetId() != L"confirm_dialog" ||
            question->HasFlags(gui::CBaseWidget::FlagDisabled))
            return;
        answered = true;
        Escape();
    };
    app.ArmWatchdog(600);
    Deliver();
    app.ArmWatchdog(0);
    app.onUpdate = nullptr;
    EXPECT_TRUE(answered);
    EXPECT_EQ(fixture.Count(asked + L"no"), 1);
    Frames(2);
    ASSERT_NE(LevelWindow(), nullptr);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 left"), 1);
    EXPECT_EQ(BoxCount(), 1u);

    // Finished, it leaves at once.
    ASSERT_TRUE(lua::CLua::GetLua(L"hobe_level")->Run(std::string("quest.done = true")));
    Escape();
    Deliver();
    Frames(2);
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 left"), 2);
    EXPECT_EQ(fixture.CountContaining(asked), 1);
}

// The gilded frame over the scene: a click on its border, over the scene's
// edge, stays with the frame; one in its clear middle reaches the scene,
// where nothing is to be done on the bare wall.
TEST_F(LevelDemo, TheFramesBorderTakesClicksAndItsClearMiddlePassesThem)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel());
    const gui::WidgetPtr frame = LevelWindow()->GetWidget(L"frame", true);
    ASSERT_NE(frame, nullptr);
    const misc::Vector<float> scene = SceneWidget()->GetAbsPos(true);
    const misc::Vector<float> border = frame->GetAbsPos(true);
    // The border is 24 wide; the scene begins 16 inside the frame.
    ASSERT_LT(border.X + 16, scene.X + 4);
    const int wrong = fixture.CountContaining(L"quest.lua: nothing to do at");
    Click({int(scene.X) + 4, int(scene.Y) + 150});
    EXPECT_EQ(fixture.CountContaining(L"quest.lua: nothing to do at"), wrong);
    Click(ScenePoint(40, 60));
    EXPECT_EQ(fixture.CountContaining(L"quest.lua: nothing to do at"), wrong + 1);
}

// The Hint button names an object on a shortest way to the level's end and
// rings it with sparkles: with the chest open, the desk (for the drawer's
// key), whatever is asked again, counted once, its ring round the desk's
// front; with the key in the box, the door.
TEST_F(LevelDemo, TheHintButtonNamesTheNextObjectFromTheHintsFile)
{
    // The level asked for as Play asks for it, its chest opened as its lock would open it.
    test::StartDemo(app, fixture);
    ASSERT_NE(Menu(), nullptr);
    clock = std::make_unique<platform::ManualClock>(platform::MonotonicMs());
    ASSERT_TRUE(lua::CLua::GetLua(L"main")->Run(std::string("levelDemo.Request()")));
    Frames(2);
    ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 started"), 1);
    ASSERT_NE(SceneWidget(), nullptr);
    ASSERT_TRUE(lua::CLua::GetLua(L"hobe_level")
                    ->Run(std::string("__cast(quest.level.FindObjectById('chest', false, false), 'hobe.CSceneGroup')"
                                      ".SetCurrent('open', false, 0, nil)")));
    const gui::WidgetPtr button = LevelWindow()->GetWidget(L"hint", true);
    const gui::WidgetPtr line = LevelWindow()->GetWidget(L"hint_text", true);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(line, nullptr);
    const auto shown = [&] { return platform::WideToUtf8(dynamic_cast<gui::CLabelWidget&>(*line).GetText()); };
    // The scene before the hint, the pointer resting on the button.
    MoveTo(Centre(*button));
    const platform::gfx::Image before = test::Frame(app);
    Click(Centre(*button));
    EXPECT_EQ(shown(), "Try the Desk");
    Frames(12);
    const platform::gfx::Image marked = test::Frame(app);
    for (int again = 0; again < 3; ++again) Click(Centre(*button));
    EXPECT_EQ(fixture.Count(L"lua/10: quest.lua: hint: Try the Desk"), 4);
    EXPECT_EQ(fixture.CountContaining(L"quest.lua: hint: "), 4);
    ASSERT_TRUE(lua::CLua::GetLua(L"hobe_level")->Run(std::string("assert(quest.hintsUsed == 1)")))
        << "a hint asked again with nothing changed was counted again";

    // The ring: what changed on the scene (the swinging lantern aside) lies
    // round the desk's front, from one end of it to the other.
    const int deskX0 = 24, deskX1 = 336, deskY0 = 212, deskY1 = 250, reach = 40;
    const misc::Vector<float> at = SceneWidget()->GetAbsPos(true);
    int outside = 0, leftEnd = 0, rightEnd = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 480; ++x) {
            if (x >= 110 && x < 290 && y < 100) continue;
            const int sx = int(at.X) + x, sy = int(at.Y) + y;
            if (before.At(sx, sy) == marked.At(sx, sy)) continue;
            const bool near = x >= deskX0 - reach && x < deskX1 + reach && y >= deskY0 - reach && y < deskY1 + reach;
            outside += !near;
            leftEnd += near && x < deskX0 + reach;
            rightEnd += near && x >= deskX1 - reach;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(leftEnd, 0) << "the ring does not reach the desk's left end";
    EXPECT_GT(rightEnd, 0) << "the ring does not reach the desk's right end";

    Click(ScenePoint(100, 232));
    hobe::CSceneWidget* popup = Popup();
    ASSERT_NE(popup, nullptr);
    const misc::Vector<float> drawer = popup->GetAbsPos(true);
    Click({int(drawer.X + popup->GetInsets().Left + 120), int(drawer.Y + popup->GetInsets().Top + 60)});
    ASSERT_EQ(BoxCount(), 1u);
    // A move leaves the line empty until Hint is asked again, which counts anew.
    EXPECT_EQ(shown(), "");
    Click(Centre(*popup->GetChildWidgets().front()));
    ASSERT_EQ(Popup(), nullptr);
    Click(Centre(*button));
    EXPECT_EQ(shown(), "Try the Door");
    ASSERT_TRUE(lua::CLua::GetLua(L"hobe_level")->Run(std::string("assert(quest.hintsUsed == 2)")));
}
