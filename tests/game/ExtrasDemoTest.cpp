/*
 * Drives the demo headless through its posted window-message queue and its Lua states, checking
 * the menu's tool bar, the mute button, the Extras room and level start. SetUp copies and starts
 * the demo, swaps in a manual clock that moves 40 ms per frame, and feeds `dialogInput` every
 * frame, so input queued there reaches a dialog while the dialog's own loop runs. Tests post mouse
 * and key messages, and `Deliver` pumps them under a watchdog. Checks then read widget geometry,
 * audio group volumes, Lua globals and counts of lines in the fixture's log. Every test fails if
 * the log holds a line containing lua/30 or gui/30.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "controls/ToolbarWidget.h"
#include "core/FileWatcher.h"
#include "game/App.h"
#include "gui/ButtonWidget.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;

using Point = std::pair<int, int>;

// Escape's virtual-key code, sent as the wParam of a WM_KEYDOWN to end the room.
constexpr platform::WPARAM kEscape = 27;

// The demo started headless: the menu's tool bar, its Extras room and the
// shortcuts the main state binds into itself.
class ExtrasGame : public ::testing::Test {
protected:
    // File watching stays off for the whole test and is turned back on in TearDown. The clock is
    // made only after StartDemo, so it begins at the current monotonic time.
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        // A fatal failure here skips the test body, and gtest still runs TearDown.
        ASSERT_NE(app.GetMainWindow(), nullptr);
        clock.emplace(platform::MonotonicMs());
        app.onFrame = [this] {
            clock->Advance(40);
            dialogInput.Update(app);
        };
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        // These two checks apply to every test; a failing test also has its log problems reported.
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    // Returns the success flag of a chunk run in the state named main, so a failed assert inside
    // the chunk surfaces as false.
    bool RunLua(const std::string& chunk) { return lua::CLua::GetLua(L"main")->Run(chunk); }
    // Absolute position plus half the size, truncated to int; pos (100.6, 20) with size (41, 30)
    // gives (121, 35).
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    // The widget is dereferenced without a null check, so the id must be present in the main
    // window.
    Point MenuPoint(const wchar_t* id) const { return Centre(*app.GetMainWindow()->GetWidget(id, true)); }
    // Only posts to the app's window, with x in the low word and y in the high word of lParam;
    // nothing happens until Deliver.
    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    // Moving first sets hover before the press; the press carries MK_LBUTTON and the release
    // carries none.
    void QueueClick(Point point)
    {
        Queue(platform::WM_MOUSEMOVE, 0, point);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Queue(platform::WM_LBUTTONUP, 0, point);
    }
    // Delivers what is queued; a modal loop a message starts takes the rest.
    void Deliver(int updates = 200)
    {
        // The app's watchdog gets the update budget for this pump and is set back to 0 once the
        // queue is empty. Messages posted while dispatching are drained too.
        app.ArmWatchdog(updates);
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        app.ArmWatchdog(0);
    }
    // The star's centre on the screen, as the room's script places it.
    Point StarCentre()
    {
        // Defines two Lua globals that add half the star's size to its corner, then calls them; x
        // = 400 and size = 32 give 416, truncated to int.
        EXPECT_TRUE(
            RunLua("function TestStarX() return Extras.star.x + Extras.star.size / 2 end"
                   " function TestStarY() return Extras.star.y + Extras.star.size / 2 end"));
        lua::CLua* lua = lua::CLua::GetLua(L"main");
        return {int(lua->CallLuaFunction<double>("TestStarX")), int(lua->CallLuaFunction<double>("TestStarY"))};
    }
    void Tick(int frames)
    {
        // The clock moves 40 ms before each tick, so Tick(10) is 400 ms of game time.
        for (int i = 0; i < frames; ++i) {
            clock->Advance(40);
            app.Tick();
        }
    }

    // Members are destroyed in reverse order, so the app goes before the fixture. The clock is
    // optional so SetUp can create it after start.
    test::AppFixture fixture{""};
    std::optional<platform::ManualClock> clock;
    WatchedApp app;
    test::DialogInput dialogInput;
};

// Sums the red, green and blue bytes and ignores alpha, giving 0 to 765; 0xFF808080 gives 384.
uint32_t Brightness(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
}

}  // namespace

// "main" binds the game's shortcuts into itself and keeps its full options
// class; the menu's buttons have grown in once and stand whole.
TEST_F(ExtrasGame, MainBindsItselfAndTheMenuButtonsHaveGrownInOnce)
{
    // Each assert makes Run return false, so one EXPECT covers the bindings, the options instance
    // and the Extras.grown flag.
    EXPECT_TRUE(
        RunLua("assert(type(tesk.misc.RenderFlashlightEffect) == 'function')"
               " assert(type(tesk.AddEffectToWidget) == 'function')"
               " assert(tesk.g_GameOptions.Instance().GetMusicVolume() >= 0)"
               " assert(Extras.grown)"));
    // No leftover effects and 1 on the diagonal show that each grow-in has finished at full scale.
    for (const wchar_t* id : {L"play", L"options", L"quit"}) {
        const gui::WidgetPtr button = app.GetMainWindow()->GetWidget(id, true);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->GetEffects().empty());
        EXPECT_FLOAT_EQ(button->GetRotation().m00, 1);
        EXPECT_FLOAT_EQ(button->GetRotation().m11, 1);
    }
}

TEST_F(ExtrasGame, ToolbarDragsByItsFreeEdgeAndItsButtonsGoAlong)
{
    auto* toolbar = dynamic_cast<gui::CToolbarWidget*>(app.GetMainWindow()->GetWidget(L"menu_toolbar", true).get());
    ASSERT_NE(toolbar, nullptr);
    // A width above 320 shows the tool bar has been laid out before it is dragged.
    EXPECT_GT(toolbar->GetSize().X, 320);
    const misc::Vector<float> before = toolbar->GetOffset();
    const misc::Vector<float> muteBefore = app.GetMainWindow()->GetWidget(L"tool_mute", true)->GetAbsPos(true);
    const misc::Vector<float> corner = toolbar->GetAbsPos(true);
    // The grab is 4 px inside the top-left corner; the drop is 120 left and 30 down, with one move
    // halfway between.
    const Point grab{int(corner.X) + 4, int(corner.Y) + 4}, drop{grab.first - 120, grab.second + 30};
    Queue(platform::WM_MOUSEMOVE, 0, grab);
    Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, grab);
    Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, {grab.first - 60, grab.second + 15});
    Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, drop);
    Queue(platform::WM_LBUTTONUP, 0, drop);
    Deliver();
    // After release the offset and the mute button's absolute position have both moved by exactly
    // the drop minus the grab.
    EXPECT_FALSE(toolbar->IsDragging());
    EXPECT_FLOAT_EQ(toolbar->GetOffset().X, before.X - 120);
    EXPECT_FLOAT_EQ(toolbar->GetOffset().Y, before.Y + 30);
    const misc::Vector<float> muteAfter = app.GetMainWindow()->GetWidget(L"tool_mute", true)->GetAbsPos(true);
    EXPECT_FLOAT_EQ(muteAfter.X, muteBefore.X - 120);
    EXPECT_FLOAT_EQ(muteAfter.Y, muteBefore.Y + 30);
}

// The button says what a press does: Unmute while the sound is off.
TEST_F(ExtrasGame, MuteSilencesBothGroupsUntilPressedAgain)
{
    // Returns "-" when the widget is missing or not a button, so the comparison fails readably
    // instead of crashing.
    const auto Label = [this] {
        auto* button = dynamic_cast<gui::CButtonWidget*>(app.GetMainWindow()->GetWidget(L"tool_mute", true).get());
        return button ? button->GetText() : std::wstring(L"-");
    };
    EXPECT_EQ(Label(), L"Mute");
    sound::CAudioManager& audio = *app.GetAudioManager();
    // Both volumes must start above 0, or restoring them would prove nothing.
    const float music = audio.GetGroupVolume(L"music"), sound = audio.GetGroupVolume(L"sound");
    ASSERT_GT(music, 0);
    ASSERT_GT(sound, 0);
    QueueClick(MenuPoint(L"tool_mute"));
    Deliver();
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: sound muted"), 1);
    EXPECT_EQ(audio.GetGroupVolume(L"music"), 0);
    EXPECT_EQ(audio.GetGroupVolume(L"sound"), 0);
    EXPECT_EQ(Label(), L"Unmute");
    QueueClick(MenuPoint(L"tool_mute"));
    Deliver();
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: sound on"), 1);
    // Unmuting restores the exact earlier volumes, not a default.
    EXPECT_FLOAT_EQ(audio.GetGroupVolume(L"music"), music);
    EXPECT_FLOAT_EQ(audio.GetGroupVolume(L"sound"), sound);
    EXPECT_EQ(Label(), L"Mute");
}

// The room is made once: run a second time it comes back whole after its
// hide, and the star hidden in it ends it.
TEST_F(ExtrasGame, DarkRoomRunsTwiceAndTheStarEndsIt)
{
    // The star's centre is read before the room opens.
    const Point star = StarCentre();
    QueueClick(MenuPoint(L"extras"));
    // The first run clicks 300 left and 200 above the star, missing it, then sends Escape. Both
    // are queued on dialogInput so the room's loop receives them.
    dialogInput.QueueClick({star.first - 300, star.second - 200});
    dialogInput.Queue(platform::WM_KEYDOWN, kEscape, {0, 0});
    Deliver();
    EXPECT_EQ(fixture.Count(L"lua/10: extras.lua: room ended with 0"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: extras.lua: star found"), 0);
    // After the room ends the main window has no child.
    EXPECT_EQ(app.GetMainWindow()->GetChildWindow(), nullptr);

    gui::BaseWindowPtr room;
    // The room is captured while it is open, since afterwards GetChildWindow returns null.
    app.onUpdate = [&] {
        if (const gui::BaseWindowPtr child = app.GetMainWindow()->GetChildWindow()) room = child;
    };
    QueueClick(MenuPoint(L"extras"));
    dialogInput.QueueClick(star);
    Deliver();
    app.onUpdate = nullptr;
    EXPECT_EQ(fixture.Count(L"lua/10: extras.lua: star found"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: extras.lua: room ended with 1"), 1);
    // The count is 2 because this run and the first one each log an opening.
    EXPECT_EQ(fixture.Count(L"lua/10: extras.lua: room opened"), 2);
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(room->GetSize().X, 1024);
    // It took the press on the star whole: shown again, its hide has put back its scale.
    Tick(10);
    EXPECT_FLOAT_EQ(room->GetRotation().m00, 1);
    EXPECT_FLOAT_EQ(room->GetRotation().m11, 1);
}

// The room as the root window grows in enabled and is drawn: dark, but lit
// where the flashlight stands on the star. Made root again after the menu
// was, it comes back whole and lit.
TEST_F(ExtrasGame, RoomAsRootIsDrawnLitAndMadeRootAgainComesBackWhole)
{
    const gui::BaseWindowPtr menu = app.GetMainWindow();
    const Point star = StarCentre();
    // Loads the room as its own window at 1024 x 768 and places Extras.light on the star; a star
    // at (416, 300) yields "Extras.light = { x = 416, y = 300 }".
    ASSERT_TRUE(
        RunLua("extrasRoot = MenuSupport.LoadWindow('extras_room', 'test') extrasRoot.SetSize(1024, 768)"
               " Extras.light = { x = " +
               std::to_string(star.first) + ", y = " + std::to_string(star.second) +
               " } vorn.core.g_Application.SetMainWindow(extrasRoot)"));
    // The second round checks the room after it was replaced by the menu and made root again.
    for (int round = 0; round < 2; ++round) {
        Tick(1);
        const gui::BaseWindowPtr room = app.GetMainWindow();
        ASSERT_NE(room, menu);
        EXPECT_FALSE(room->HasFlags(gui::CBaseWidget::FlagDisabled)) << round;
        Tick(10);
        EXPECT_FLOAT_EQ(room->GetRotation().m00, 1) << round;
        const platform::gfx::Image frame = test::Frame(app);
        // Above 400 of 765 where the light stands, and below 60 in a corner and at the missed
        // point.
        EXPECT_GT(Brightness(frame.At(star.first, star.second)), 400u) << round;
        EXPECT_LT(Brightness(frame.At(60, 60)), 60u) << round;
        EXPECT_LT(Brightness(frame.At(star.first - 300, star.second - 200)), 60u) << round;
        // The menu is made root and ticked before the room is put back for the next round.
        app.SetMainWindow(menu);
        Tick(10);
        app.SetMainWindow(room);
    }
}

// Each start of a level binds the game's shortcuts into the level's state.
TEST_F(ExtrasGame, LevelStateIsBoundAtLevelStart)
{
    ASSERT_TRUE(RunLua("levelDemo.Request()"));
    // Two ticks let the request start the level before its log line is counted.
    Tick(2);
    ASSERT_EQ(fixture.Count(L"lua/10: quest.lua: level L1 started"), 1);
    lua::CLua* level = lua::CLua::GetLua(L"hobe_level");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(
        level->Run("assert(type(tesk.GetDificultyLevel) == 'function')"
                   " assert(type(tesk.AddEffectToWidget) == 'function')"
                   " assert(type(tesk.misc.RenderFlashlightEffect) == 'function')"
                   " assert(tesk.CGameOptions.DificultyLevelHard == 1)"));
}
