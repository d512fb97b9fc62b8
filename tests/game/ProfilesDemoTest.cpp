/*
 * Drives the demo game end to end. It starts the app headless on a copy of the demo, runs Lua
 * chunks against the Profiles script table, and clicks menu and dialog buttons by posting mouse
 * messages to the app's window. Each test checks the profile manager, options and record table
 * singletons, the text shown in dialog labels, and what a second start in the same folder finds.
 * The fixture owns the clock, the app and the pending dialog clicks. Its onFrame hook releases
 * those clicks once a dialog takes input, while per-test onUpdate hooks read dialog state during
 * Deliver.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "gui/BaseWindow.h"
#include "gui/LabelWidget.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;

using Point = std::pair<int, int>;

// The demo started headless with the menu open; a second start in the same
// folder finds what the first saved. A test clock runs 40 ms a frame: a
// dialog grows in disabled, so the clicks meant for it are posted once it
// takes input.
class ProfilesDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File watching stays off for the whole test and is turned back on in TearDown. The demo
        // is copied into the fixture's game folder before any Start.
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override
    {
        // The app is destroyed before the options singleton is replaced, so the game never sees
        // the replacement.
        app.reset();
        // The singletons outlive the game: the next one starts from their start values.
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        misc::SetFileWatchingDisabled(false);
        // Logged problems are reported only when the test has failed.
        if (HasFailure()) test::ReportLogProblems(fixture);
    }
    void Start()
    {
        // The clock is made only at the first Start and kept afterwards, so a restart continues
        // the same time line.
        if (!m_Clock) m_Clock.emplace(platform::MonotonicMs());
        app = std::make_unique<WatchedApp>();
        test::StartDemo(*app, fixture);
        // Each frame advances the clock by 40. When a child dialog exists and is not disabled,
        // every queued dialog click is posted at once and the queue is emptied.
        app->onFrame = [this] {
            m_Clock->Advance(40);
            const gui::BaseWindowPtr dialog = app->GetMainWindow()->GetChildWindow();
            if (m_DialogClicks.empty() || !dialog || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return;
            for (const Point& point : m_DialogClicks) QueueClick(point);
            m_DialogClicks.clear();
        };
    }

    // Absolute position plus half the size, truncated to int.
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    Point MenuButton(const wchar_t* id) const
    {
        const gui::WidgetPtr button = app->GetMainWindow()->GetWidget(id, true);
        EXPECT_NE(button, nullptr) << platform::WideToUtf8(id);
        // A missing button records a failure and yields (-1, -1).
        return button ? Centre(*button) : Point{-1, -1};
    }
    // Where a button of a dialog will be once the menu runs it: loaded here as
    // profiles.lua loads it; its position counts from the menu's.
    Point DialogButton(const wchar_t* dialogId, const wchar_t* id) const
    {
        const core::CSettings& settings = app->GetSettings();
        const core::SettingsGroupPtr element =
            settings.GetChild(L"GUI")->GetChildByAttribute(L"window", L"id", dialogId);
        // A throwaway window is built from the dialog's settings element and templates and laid
        // out, so widget positions are relative to the dialog.
        const gui::WindowPtr dialog(new gui::CWindow);
        dialog->Load(*element, *settings.GetChild(L"GUITemplates"));
        dialog->UpdateLayout();
        const misc::Vector<float> menu = app->GetMainWindow()->GetAbsPos(true);
        const gui::WidgetPtr widget = dialog->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        if (!widget) return {-1, -1};
        const Point centre = Centre(*widget);
        // The menu's absolute position is added. For example, a centre of (50, 20) with the menu
        // at (100, 200) gives (150, 220).
        return {centre.first + int(menu.X), centre.second + int(menu.Y)};
    }
    // Held until a dialog takes input; see onFrame in Start.
    void QueueDialogClick(Point point) { m_DialogClicks.push_back(point); }
    void QueueClick(Point point)
    {
        // A click is a move, a button-down carrying MK_LBUTTON, and a button-up, all at one client
        // point packed by MAKELPARAM.
        const platform::HWND window = app->GetSystemIntegration()->GetWindow();
        for (platform::UINT message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
            platform::PostMessage(window, message, message == platform::WM_LBUTTONDOWN ? platform::MK_LBUTTON : 0,
                                  platform::MAKELPARAM(point.first, point.second));
    }
    // Delivers what is queued; a modal loop a message starts takes the rest.
    void Deliver()
    {
        // The watchdog is armed with 300 only while messages are dispatched and set to 0
        // afterwards.
        app->ArmWatchdog(300);
        platform::MSG queued;
        // PM_REMOVE drains the queue without waiting and stops as soon as it is empty.
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        app->ArmWatchdog(0);
    }
    // Names in the manager's list order.
    std::vector<std::string> PlayerNames() const
    {
        std::vector<std::string> names;
        const tesk::CProfileManager& manager = tesk::CProfileManager::Instance();
        for (unsigned i = 0; i < manager.EnumProfiles(); ++i)
            names.push_back(platform::WideToUtf8(manager.GetProfile(i)->GetName()));
        return names;
    }
    std::string CurrentPlayer() const
    {
        const tesk::CProfile* current = tesk::CProfileManager::Instance().GetCurrentProfile();
        // "-" when no profile is current.
        return current ? platform::WideToUtf8(current->GetName()) : "-";
    }
    // Runs a chunk in the Lua state named main. Callers assert on the boolean it returns.
    bool RunLua(const std::string& chunk) { return lua::CLua::GetLua(L"main")->Run(chunk); }

    test::AppFixture fixture{""};
    // Optional so that it is created at the first Start and kept for later ones.
    std::optional<platform::ManualClock> m_Clock;
    std::unique_ptr<WatchedApp> app;
    std::vector<Point> m_DialogClicks;
};

}  // namespace

TEST_F(ProfilesDemo, PlayersAreSwitchedAndDeletedFromTheMenuAndKeptForTheNextRun)
{
    Start();
    // Each NewPlayer makes the new player current, so Bob ends up current.
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Ann')) assert(Profiles.NewPlayer('Bob'))"));
    EXPECT_EQ(CurrentPlayer(), "Bob");
    // The menu click goes out now. The dialog's next and close clicks wait until the players
    // dialog takes input.
    QueueClick(MenuButton(L"players"));
    QueueDialogClick(DialogButton(L"players_dialog", L"next"));
    QueueDialogClick(DialogButton(L"players_dialog", L"close"));
    std::wstring shown;
    // Records the "current" label on every update while the dialog is open, so the last text seen
    // before close remains.
    app->onUpdate = [&] {
        const gui::BaseWindowPtr dialog = app->GetMainWindow()->GetChildWindow();
        auto* label = dialog ? dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"current", true).get()) : nullptr;
        if (label) shown = label->GetText();
    };
    Deliver();
    app->onUpdate = nullptr;
    // next moved the current player from Bob to Ann without changing the list, and close left no
    // child window.
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(CurrentPlayer(), "Ann");
    EXPECT_EQ(shown, L"Playing: Ann");
    EXPECT_EQ(app->GetMainWindow()->GetChildWindow(), nullptr);

    // Delete asks first: No keeps the player, Yes deletes them, and their
    // options go with them.
    const std::wstring annGuid = tesk::CProfileManager::Instance().GetCurrentProfile()->GetGUID();
    ASSERT_EQ(tesk::CGameOptions::Instance().GetProfileOptions().count(annGuid), 1u);
    QueueClick(MenuButton(L"players"));
    int step = 0;
    std::wstring question;
    // Step 0 clicks delete. Step 1 reads the question and clicks No. Step 2 clicks delete again.
    // Step 3 clicks Yes. Step 4, back in the players dialog, clicks close. The front window is the
    // confirm dialog when one is open, and nothing is clicked while it is disabled.
    app->onUpdate = [&] {
        const gui::BaseWindowPtr players = app->GetMainWindow()->GetChildWindow();
        const gui::BaseWindowPtr confirm = players ? players->GetChildWindow() : nullptr;
        const gui::BaseWindowPtr front = confirm ? confirm : players;
        if (!front || front->HasFlags(gui::CBaseWidget::FlagDisabled)) return;
        const bool asking = front->GetId() == L"confirm_dialog";
        if (!asking && (step == 0 || step == 2)) {
            QueueClick(Centre(*front->GetWidget(L"delete", true)));
            ++step;
        } else if (asking && step == 1) {
            auto* text = dynamic_cast<gui::CLabelWidget*>(front->GetWidget(L"confirm_text", true).get());
            if (text) question = text->GetText();
            // While the question is shown, nobody has been deleted yet.
            EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"Ann", "Bob"}));
            QueueClick(Centre(*front->GetWidget(L"confirm_no", true)));
            ++step;
        } else if (asking && step == 3) {
            QueueClick(Centre(*front->GetWidget(L"confirm_yes", true)));
            ++step;
        } else if (!asking && step == 4) {
            QueueClick(Centre(*front->GetWidget(L"close", true)));
            ++step;
        }
    };
    Deliver();
    app->onUpdate = nullptr;
    // Reaching 5 shows that every stage ran.
    EXPECT_EQ(step, 5);
    EXPECT_EQ(question, L"Delete Ann and all of their progress?");
    EXPECT_EQ(tesk::CGameOptions::Instance().GetProfileOptions().count(annGuid), 0u);
    // Cid is added after Bob and becomes current.
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Cid'))"));
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(CurrentPlayer(), "Cid");

    // Options: OK applies and keeps them, Cancel goes back.
    ASSERT_TRUE(RunLua("Profiles.ApplyOptionsDialog({ sound = 40, music = 25, full_screen = false })"));
    EXPECT_EQ(app->GetAudioManager()->GetGroupVolume(L"music"), 25);
    // RestoreOptions undoes the unapplied 90 and returns to the applied 25.
    ASSERT_TRUE(RunLua("tesk.g_GameOptions.Instance().SetMusicVolume(90) Profiles.RestoreOptions()"));
    EXPECT_EQ(tesk::CGameOptions::Instance().GetMusicVolume(), 25);
    // Finishing the last level of a new game with 320 puts a score in the record table.
    ASSERT_TRUE(RunLua("Profiles.NewGame() local ids = Profiles.LevelIds() Profiles.LevelFinished(ids[#ids], 320, 0)"));

    // The first run is torn down and its log cleared. The second Start reads what the first run
    // saved.
    app.reset();
    fixture.m_Log.clear();
    Start();
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(CurrentPlayer(), "Cid");
    EXPECT_EQ(app->GetAudioManager()->GetGroupVolume(L"music"), 25);
    EXPECT_EQ(app->GetAudioManager()->GetGroupVolume(L"sound"), 40);
    // The top record is the 320 from the first run.
    EXPECT_EQ(tesk::CRecordTable::Instance().GetRecordList()[0].score, 320);
    // The deleted player's options were not written back.
    EXPECT_EQ(tesk::CGameOptions::Instance().GetProfileOptions().count(annGuid), 0u);
    // The second run logged nothing containing "lua/30".
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

// A level save holding bytes that are not UTF-8 is named as profiles.lua
// reads it, and kept before the save that follows replaces it.
TEST_F(ProfilesDemo, ALevelSaveWithBytesThatAreNotUtf8IsNamedAndKeptBeforeTheNextSave)
{
    Start();
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Ann')) Profiles.NewGame() local ids = Profiles.LevelIds() "
                       "Profiles.LevelFinished(ids[1], 320, 0)"));
    // Ann is the current profile after NewPlayer.
    const tesk::CProfile* profile = tesk::CProfileManager::Instance().GetCurrentProfile();
    ASSERT_TRUE(profile);
    const std::wstring file = profile->GetSaveFileName();
    const std::string path = platform::WideToUtf8(file);
    std::string damaged = test::ReadFileBytes(path);
    // The first level element of the save.
    const size_t level = damaged.find("<level ");
    ASSERT_NE(level, std::string::npos) << damaged;
    // The first level is on the third line, after the declaration and the save's start tag.
    ASSERT_EQ(std::count(damaged.begin(), damaged.begin() + level, '\n'), 2) << damaged;
    damaged.insert(level + 7, "note=\"\xff\xfe\xc3\x28\" ");
    // Written back raw, in binary, over the old file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

    // The next level save reads the damaged file before it writes.
    ASSERT_TRUE(RunLua("local ids = Profiles.LevelIds() Profiles.LevelFinished(ids[#ids], 500, 0)"));
    // One log entry gives the line, column and offset worked out above.
    EXPECT_EQ(fixture.Count(L"core/30: CSettings::LoadXml: file " + file +
                            L" is damaged at line 3, column 14 (offset " + std::to_wstring(level + 13) +
                            L"): bytes that are not UTF-8 in element \"level\"; what could be read is loaded"),
              1);
    // The damaged file is kept once as a ".bad" copy, byte for byte.
    EXPECT_EQ(fixture.Count(L"misc/10: File \"" + file + L"\", found damaged, is kept as \"" + file + L".bad\""), 1);
    EXPECT_EQ(test::ReadFileBytes(path + ".bad"), damaged);
    const std::string saved = test::ReadFileBytes(path);
    // The rewritten save lacks the inserted bytes but still holds level elements.
    EXPECT_EQ(saved.find('\xff'), std::string::npos) << saved;
    EXPECT_NE(saved.find("<level id="), std::string::npos) << saved;
}

TEST_F(ProfilesDemo, TheRecordsDialogShowsTheTablesTenPlacesUnderItsTitle)
{
    Start();
    // One game's rising score keeps one entry.
    ASSERT_TRUE(RunLua("Profiles.NewPlayer('Tester') Profiles.NewGame() local ids = Profiles.LevelIds()"
                       " Profiles.LevelFinished(ids[#ids], 500, 0) Profiles.LevelFinished(ids[#ids], 800, 0)"));
    QueueClick(MenuButton(L"records"));
    QueueDialogClick(DialogButton(L"records_dialog", L"close"));
    std::vector<std::wstring> lines;
    app->onUpdate = [&] {
        const gui::BaseWindowPtr dialog = app->GetMainWindow()->GetChildWindow();
        // Reads the labels once, at the first update with the dialog open.
        if (!dialog || !lines.empty()) return;
        for (const std::wstring row : {L"title", L"1", L"2", L"10"}) {
            std::wstring line;
            for (const wchar_t* column : {L"record_place_", L"record_name_", L"record_score_"}) {
                auto* label = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(column + row, true).get());
                line += (line.empty() ? L"" : L"|") + (label ? label->GetText() : L"<none>");
            }
            lines.push_back(line);
        }
    };
    Deliver();
    app->onUpdate = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"#|Player|Score");
    // The place label carries a trailing dot.
    EXPECT_EQ(lines[1], L"1.|Tester|800");
    // The places no game has reached (the table's placeholders) show only their numbers.
    EXPECT_EQ(lines[2], L"2.||");
    EXPECT_EQ(lines[3], L"10.||");
    // The queued close click dismissed the dialog.
    EXPECT_EQ(app->GetMainWindow()->GetChildWindow(), nullptr);
    // Nothing containing "lua/30" was logged during the run.
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}
