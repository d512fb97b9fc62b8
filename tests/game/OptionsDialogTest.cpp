#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "controls/ListWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/SliderWidget.h"
#include "controls/TabWidget.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Signals.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;

using Point = std::pair<int, int>;

// The demo started headless; the menu's Options opens "options_dialog".
class OptionsGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        ASSERT_NE(app.GetMainWindow(), nullptr);
        // The dialog grows in on the test's clock; what is meant for it waits until it takes input.
        clock.emplace(platform::MonotonicMs());
        app.onFrame = [this] {
            clock->Advance(40);
            dialogInput.Update(app);
        };
        const core::CSettings& settings = app.GetSettings();
        const core::SettingsGroupPtr element =
            settings.GetChild(L"GUI")->GetChildByAttribute(L"window", L"id", L"options_dialog");
        ASSERT_TRUE(element);
        dialog = new gui::CWindow;
        dialog->Load(*element, *settings.GetChild(L"GUITemplates"));
        dialog->UpdateLayout();
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    static Point At(const gui::CBaseWidget& widget, float fx, float fy)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X * fx), int(pos.Y + widget.GetSize().Y * fy)};
    }
    Point MenuPoint(const wchar_t* id) const { return At(*app.GetMainWindow()->GetWidget(id, true), 0.5f, 0.5f); }
    // A point of the dialog's widget once the menu runs it: its position counts from the menu's.
    Point DialogPoint(const wchar_t* id, float fx = 0.5f, float fy = 0.5f) const
    {
        const gui::WidgetPtr widget = dialog->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        if (!widget) return {-1, -1};
        const Point point = At(*widget, fx, fy);
        const misc::Vector<float> menu = app.GetMainWindow()->GetAbsPos(true);
        return {point.first + int(menu.X), point.second + int(menu.Y)};
    }

    // A point of a widget of the dialog's own copy, once the menu runs the dialog.
    Point OnMenu(const gui::CBaseWidget& widget, float fx = 0.5f, float fy = 0.5f) const
    {
        const Point point = At(widget, fx, fy);
        const misc::Vector<float> menu = app.GetMainWindow()->GetAbsPos(true);
        return {point.first + int(menu.X), point.second + int(menu.Y)};
    }
    gui::CTabWidget& Tabs() const
    {
        auto* tabs = dynamic_cast<gui::CTabWidget*>(dialog->GetWidget(L"options_tabs", true).get());
        EXPECT_NE(tabs, nullptr);
        return *tabs;
    }

    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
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

    test::AppFixture fixture{""};
    std::optional<platform::ManualClock> clock;
    WatchedApp app;
    gui::WindowPtr dialog;
    test::DialogInput dialogInput;
};

}  // namespace

TEST_F(OptionsGame, MusicSliderSetsTheLoudnessWhileDraggedAndOkKeepsIt)
{
    std::vector<float> heard;
    app.onUpdate = [&] { heard.push_back(app.GetAudioManager()->GetGroupVolume(L"music")); };
    QueueClick(MenuPoint(L"options"));
    // The 14-wide knob of the 200-wide track stands at the game options' music volume.
    const float start = tesk::CGameOptions::Instance().GetMusicVolume() / 100;
    const Point knob = DialogPoint(L"music_volume", (start * 186 + 7) / 200),
                quarter = DialogPoint(L"music_volume", 0.25f);
    dialogInput.Queue(platform::WM_MOUSEMOVE, 0, knob);
    dialogInput.Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, knob);
    dialogInput.Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, quarter);
    dialogInput.Queue(platform::WM_LBUTTONUP, 0, quarter);
    dialogInput.QueueClick(DialogPoint(L"options_ok"));
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options accepted"), 1);
    const float volume = app.GetAudioManager()->GetGroupVolume(L"music");
    EXPECT_GT(volume, 15);
    EXPECT_LT(volume, 30);
    // Heard while the knob moved, before OK.
    EXPECT_NE(std::find(heard.begin(), heard.end(), volume), heard.end());
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
}

TEST_F(OptionsGame, SoundTestPlaysTheLineClickedAndCancelPutsTheLoudnessBack)
{
    const float before = app.GetAudioManager()->GetGroupVolume(L"sound");
    QueueClick(MenuPoint(L"options"));
    dialogInput.QueueClick(DialogPoint(L"sound_volume", 0.02f));
    // The second line of the sound test: "click".
    auto* list = dynamic_cast<gui::CListWidget*>(dialog->GetWidget(L"sound_test", true).get());
    ASSERT_NE(list, nullptr);
    const float lineHeight = 19 + 2, top = 4;
    dialogInput.QueueClick(DialogPoint(L"sound_test", 0.3f, (top + lineHeight * 1.5f) / list->GetSize().Y));
    dialogInput.QueueClick(DialogPoint(L"options_cancel"));
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options cancelled"), 1);
    EXPECT_FLOAT_EQ(app.GetAudioManager()->GetGroupVolume(L"sound"), before);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
}

// The tool bar's Options opens the same dialog; its Game tab shows the
// difficulty, which OK stores in the game options.
TEST_F(OptionsGame, GameTabStoresTheDifficultyInTheGameOptions)
{
    tesk::CGameOptions::Instance().SetDificultyLevel(tesk::CGameOptions::DificultyLevelNoirmal);
    ASSERT_EQ(Tabs().EnumPanels(), 3u);
    auto* difficulty = dynamic_cast<gui::CRadioButtonGroupWidget*>(dialog->GetWidget(L"difficulty", true).get());
    ASSERT_NE(difficulty, nullptr);
    ASSERT_EQ(difficulty->GetButtons().size(), 2u);
    QueueClick(MenuPoint(L"tool_options"));
    dialogInput.QueueClick(OnMenu(*Tabs().GetTabButton(2)));
    dialogInput.QueueClick(OnMenu(*difficulty->GetButtons()[1], 0.1f));
    dialogInput.QueueClick(DialogPoint(L"options_ok"));
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: tab 2"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: difficulty hard"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options accepted"), 1);
    EXPECT_EQ(tesk::CGameOptions::Instance().GetDificultyLevel(), tesk::CGameOptions::DificultyLevelHard);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
    tesk::CGameOptions::Instance().SetDificultyLevel(tesk::CGameOptions::DificultyLevelNoirmal);
}

// Sound is the first tab; a tab's panel is shown only while its tab is chosen,
// and the notes typed on the Game tab outlast the dialog.
TEST_F(OptionsGame, TabsShowOnePanelAtATimeAndTheNotesAreKept)
{
    gui::BaseWindowPtr shown;
    app.onUpdate = [&] {
        if (const gui::BaseWindowPtr child = app.GetMainWindow()->GetChildWindow()) shown = child;
    };
    QueueClick(MenuPoint(L"options"));
    dialogInput.QueueClick(OnMenu(*Tabs().GetTabButton(1)));
    dialogInput.QueueClick(OnMenu(*Tabs().GetTabButton(2)));
    dialogInput.QueueClick(DialogPoint(L"notes"));
    for (wchar_t c : std::wstring(L"Key in the drawer"))
        dialogInput.Queue(platform::WM_CHAR, platform::WPARAM(c), {0, 0});
    dialogInput.QueueClick(DialogPoint(L"options_ok"));
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    ASSERT_NE(shown, nullptr);
    auto* tabs = dynamic_cast<gui::CTabWidget*>(shown->GetWidget(L"options_tabs", true).get());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetSelectedPanel(), 2);
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_EQ(tabs->GetPanelContent(panel)->HasFlags(gui::CBaseWidget::FlagHidden), panel != 2) << panel;
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: tab 1"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: tab 2"), 1);
    EXPECT_TRUE(lua::CLua::GetLua(L"main")->Run("assert(options.notes == 'Key in the drawer')"));
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
}

// The window sizes offered are those that fit the desktop and the one in
// use; Return presses OK, the dialog's default button.
TEST_F(OptionsGame, TheWindowSizesOfferedFitTheDesktopAndReturnConfirms)
{
    std::vector<std::wstring> offered;
    app.onUpdate = [&] {
        const gui::BaseWindowPtr shown = app.GetMainWindow()->GetChildWindow();
        auto* sizes = shown ? dynamic_cast<gui::CComboBoxWidget*>(shown->GetWidget(L"window_size", true).get()) : nullptr;
        if (!sizes) return;
        offered.clear();
        for (unsigned line = 0; line < sizes->EnumLines(); ++line) offered.push_back(sizes->GetLine(line));
    };
    QueueClick(MenuPoint(L"options"));
    dialogInput.Queue(platform::WM_KEYDOWN, platform::VK_RETURN, {0, 0});
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options accepted"), 1);
    const tesk::ScreenModeInfo mode = tesk::CGameOptions::Instance().GetScreenMode();
    std::vector<std::wstring> expected;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1024, 768}, {800, 600}, {1280, 960}, {1600, 1200}})
        if ((width == mode.width && height == mode.height) || app.WindowFitsDesktop(width, height))
            expected.push_back(std::to_wstring(width) + L" x " + std::to_wstring(height));
    EXPECT_EQ(offered, expected);
    // A desktop of the size of the dummy display's takes neither of the large ones.
    EXPECT_FALSE(app.WindowFitsDesktop(1600, 1200));
    EXPECT_EQ(std::count(offered.begin(), offered.end(), L"1600 x 1200"), 0);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

namespace {

// A way the game decides to end, taken while the Options dialog runs: each
// step is taken at an update once the dialog takes input (the first is step 0).
struct GameEnd {
    const char* name;
    bool closeSignals;  // installs the close signals first, as the entry point does
    void (*step)(test::WatchedApp& app, int step);
};

void PostToTheWindow(test::WatchedApp& app, platform::UINT message, platform::WPARAM wParam)
{
    platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam, 0);
}

class OptionsGameEnd : public OptionsGame, public ::testing::WithParamInterface<GameEnd> {};

}  // namespace

// Whatever ends the game while a script waits in DoModal, the dialog's loop
// ends first and its script goes on (the Options dialog's Cancel puts the
// options back) before the shutdown, which the entry point runs once the
// main loop is over; no script runs in it.
TEST_P(OptionsGameEnd, EndsTheDialogsLoopAndItsScriptBeforeTheShutdown)
{
    const GameEnd& end = GetParam();
    if (end.closeSignals) {
        // The main thread takes each signal at its next pass: no wait of the test's to outlast.
        platform::SetCloseWaits(60000, 0);
        ASSERT_TRUE(platform::InstallCloseSignals());
    }
    int steps = 0;
    app.onUpdate = [&] {
        const gui::BaseWindowPtr shown = app.GetMainWindow()->GetChildWindow();
        if (shown && !shown->HasFlags(gui::CBaseWidget::FlagDisabled)) end.step(app, steps++);
    };
    QueueClick(MenuPoint(L"options"));
    app.ArmWatchdog(200);
    Deliver();
    app.ArmWatchdog(0);
    app.onUpdate = nullptr;
    if (end.closeSignals) {
        platform::RestoreCloseSignals();
        platform::SetCloseWaits(0, 0);
    }
    EXPECT_GE(steps, 1);
    EXPECT_FALSE(app.WatchdogFired());
    EXPECT_FALSE(app.IsShutDown());
    app.DoShutdown();

    const std::wstring cancelled = L"lua/10: options.lua: options cancelled", shutting = L"core/10: Shutting down...";
    std::vector<std::wstring> ending;
    bool shutDown = false;
    for (const std::wstring& line : fixture.m_Log) {
        shutDown = shutDown || line == shutting;
        if (line == cancelled || line == shutting || (shutDown && line.rfind(L"lua/", 0) == 0)) ending.push_back(line);
    }
    EXPECT_EQ(ending, (std::vector<std::wstring>{cancelled, shutting}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsGameEnd,
    ::testing::Values(
        GameEnd{"Close", false, [](test::WatchedApp& app, int step) {
                    if (step == 0) PostToTheWindow(app, platform::WM_CLOSE, 0);
                }},
        GameEnd{"ScriptsQuit", false, [](test::WatchedApp&, int step) {
                    if (step == 0) lua::CLua::GetLua(L"main")->Run("vorn.core.g_Application.Shutdown()");
                }},
        GameEnd{"ErrorEndingTheLoop", false, [](test::WatchedApp&, int step) {
                    if (step == 0) throw std::runtime_error("an update that fails");
                }},
        // What the message pump posts for a lost display, and for a close signal after a refused one.
        GameEnd{"EndOfSession", false, [](test::WatchedApp& app, int step) {
                    if (step == 0) PostToTheWindow(app, platform::WM_ENDSESSION, 1);
                }},
        GameEnd{"CloseSignal", true, [](test::WatchedApp&, int step) {
                    if (step == 0) raise(SIGTERM);
                }},
        GameEnd{"SecondCloseSignalAfterARefusal", true, [](test::WatchedApp&, int step) {
                    if (step == 0) lua::CLua::GetLua(L"main")->Run("quest.OnClose = function() return false end");
                    if (step <= 1) raise(SIGTERM);
                }}),
    [](const ::testing::TestParamInfo<GameEnd>& info) { return std::string(info.param.name); });
