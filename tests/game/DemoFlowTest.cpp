/*
 * Drives the demo's menu end to end, the way a player would. Each test starts the app through the
 * fixture, then either calls the game's Lua functions directly or posts mouse and key messages and
 * pumps them with Deliver. Input for a modal dialog is posted from the app's onUpdate hook, which
 * runs while that dialog's loop spins, so each step first checks OpenDialog and acts only once the
 * dialog takes input. The test clock moves at every frame through onFrame, and a watchdog armed
 * around each pump limits how many updates a loop may run. TearDown destroys the app and resets
 * the options and record singletons, so no test's state reaches the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/EditWidget.h"
#include "controls/TableWidget.h"
#include "core/ApplicationState.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using Point = std::pair<int, int>;

// The demo started headless with its menu open, on a test clock of 40 ms a
// frame; input only as posted window messages. A step of the test looks in
// at every update and posts its input once the dialog it waits for takes it.
class DemoFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File watching is off before the demo is copied into the fixture's game folder, and stays
        // off until TearDown turns it back on.
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override
    {
        // The app is destroyed before the options and record table are reset; those two are
        // process-wide singletons and outlive any one test.
        app.reset();
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        tesk::CRecordTable::Instance().Clear();
        misc::SetFileWatchingDisabled(false);
        // Every test also requires that no logged line contains lua/30, including lines logged
        // while the app shut down.
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        // Log problems are reported only for a test that has already failed.
        if (HasFailure()) test::ReportLogProblems(fixture);
    }
    void Start()
    {
        // The clock is made once per test and kept across restarts, so a test that calls Start
        // again after app.reset goes on from the time it had reached.
        if (!m_Clock) m_Clock.emplace(platform::MonotonicMs());
        app = std::make_unique<test::WatchedApp>();
        test::StartDemo(*app, fixture);
        // This ASSERT returns only from Start; the calling test carries on unless it checks
        // HasFatalFailure itself.
        ASSERT_NE(app->GetMainWindow(), nullptr);
        // Each frame moves the test clock 40 ms; a test may replace this hook after Start, as the
        // Escape test does with 125 ms.
        app->onFrame = [this] { m_Clock->Advance(40); };
    }

    // Gives the widget's middle as its absolute position plus half its size, truncated to int; a
    // widget at (100, 50) sized 80 by 30 gives (140, 65).
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    // The point is packed into lParam for the mouse messages; with the default point, other
    // messages carry a zero lParam.
    void Post(platform::UINT message, platform::WPARAM wParam, Point point = {0, 0})
    {
        // The message only joins the queue; it is handled once Deliver or a running dialog loop
        // pumps the queue.
        platform::PostMessage(app->GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    void PostClick(Point point)
    {
        // The move comes before the press, so the pointer is already at the point when the button
        // goes down.
        Post(platform::WM_MOUSEMOVE, 0, point);
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Post(platform::WM_LBUTTONUP, 0, point);
    }
    void PostClickOn(const gui::CBaseWidget& window, const wchar_t* id)
    {
        const gui::WidgetPtr widget = window.GetWidget(id, true);
        // A missing id fails the test with the id in the message, and the ASSERT returns before
        // anything is posted.
        ASSERT_NE(widget, nullptr) << platform::WideToUtf8(id);
        PostClick(Centre(*widget));
    }
    // The dialog over the menu once it takes input, else null.
    gui::BaseWindowPtr OpenDialog(const wchar_t* id) const
    {
        const gui::BaseWindowPtr menu = app->GetMainWindow();
        const gui::BaseWindowPtr dialog = menu ? menu->GetChildWindow() : nullptr;
        // A child with another id, or one still flagged disabled, counts as not open, so a step
        // waits for a later update rather than posting input the dialog would not take.
        if (!dialog || dialog->GetId() != id || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return nullptr;
        return dialog;
    }
    // Delivers what is queued and runs the updates a modal loop started by it
    // takes; the watchdog ends the loops should the input fail to.
    void Deliver(int updates = 400)
    {
        // The budget is set before the queue is pumped, because a click in it may start a modal
        // loop that returns only when its dialog ends.
        app->ArmWatchdog(updates);
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            // Dispatching a click that opens a dialog returns only after that dialog ends;
            // meanwhile the onUpdate hook posts the next input from inside the loop.
            platform::DispatchMessage(&queued);
        }
        app->ArmWatchdog(0);
        // Clearing the hook keeps it, and the locals it captured by reference, from being used in
        // later updates after the test step has moved on.
        app->onUpdate = nullptr;
    }
    // Runs a chunk in the Lua state named main and reports whether it succeeded.
    bool RunLua(const std::string& chunk) { return lua::CLua::GetLua(L"main")->Run(chunk); }
    std::string LuaString(const std::string& expression)
    {
        // Wrapping the expression in tostring and storing it in a global brings back any value as
        // text, so a boolean reads as "true"; a failed run is an expectation failure, not an early
        // return.
        EXPECT_TRUE(RunLua("flowResult = tostring(" + expression + ")"));
        lua::CLua* lua = lua::CLua::GetLua(L"main");
        lua_State* L = lua->GetLuaState();
        lua_getglobal(L, "flowResult");
        // lua_tostring gives null for a nil global, and that reads as an empty string; the pop
        // leaves the Lua stack as it was found.
        const std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    std::vector<std::string> LevelIds()
    {
        std::vector<std::string> ids;
        // Lua joins the ids with single spaces and the loop splits them back: "a b c" gives a, b
        // and c, and an empty string gives no ids.
        const std::string joined = LuaString("table.concat(Profiles.LevelIds(), ' ')");
        size_t at = 0;
        while (at < joined.size()) {
            const size_t end = joined.find(' ', at);
            ids.push_back(joined.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return ids;
    }
    // Null when no profile is selected; each test asserts on it before use.
    static tesk::CProfile* Current() { return tesk::CProfileManager::Instance().GetCurrentProfile(); }
    static std::string SavesFile(const std::wstring& name)
    {
        // Builds the UTF-8 path of a file in the profile manager's current saves folder.
        return platform::WideToUtf8(tesk::CProfileManager::Instance().GetSavesFolder()) + "/" +
               platform::WideToUtf8(name);
    }
    gui::WidgetPtr MenuWidget(const wchar_t* id) const
    {
        const gui::BaseWindowPtr menu = app->GetMainWindow();
        return menu ? menu->GetWidget(id, true) : nullptr;
    }
    bool NothingOverTheMenu() const
    {
        const gui::BaseWindowPtr menu = app->GetMainWindow();
        // True only when the main window exists and no dialog remains over it.
        return menu && !menu->GetChildWindow();
    }
    std::wstring Greeting() const
    {
        auto* label = dynamic_cast<gui::CLabelWidget*>(MenuWidget(L"greeting").get());
        return label ? label->GetText() : L"<none>";
    }
    bool ContinueEnabled() const
    {
        auto* button = dynamic_cast<gui::CButtonWidget*>(MenuWidget(L"continue").get());
        // Also false when the widget is missing or is not a button.
        return button && button->GetButtonState() != gui::CButtonWidget::StateDisabled;
    }

    // Declared before app, so when the fixture is destroyed the app goes first.
    test::AppFixture fixture{""};
    // Stays empty until the first Start, then survives app.reset, so a restarted app keeps
    // counting from where the test clock stood.
    std::optional<platform::ManualClock> m_Clock;
    std::unique_ptr<test::WatchedApp> app;
};

}  // namespace

TEST_F(DemoFlow, APlayerTypedInTheNewPlayerDialogIsCreatedSelectedAndGreeted)
{
    Start();
    EXPECT_EQ(Greeting(), L"Welcome! Who is playing?");
    // The click is only queued; the hook below is set before Deliver pumps the click, so it sees
    // the players dialog's updates.
    PostClickOn(*app->GetMainWindow(), L"players");
    // okEnabledEmpty starts true, so the test fails if the new player dialog is never seen.
    bool typed = false, okEnabledEmpty = true, confirmed = false;
    app->onUpdate = [&] {
        if (const gui::BaseWindowPtr players = OpenDialog(L"players_dialog")) {
            // Because typed stays false until the new player dialog shows up, a click on New is
            // posted at every update while the players dialog is on top.
            if (!typed) PostClickOn(*players, L"new");
            return;
        }
        const gui::BaseWindowPtr dialog = OpenDialog(L"new_player_dialog");
        if (!dialog) return;
        auto* ok = dynamic_cast<gui::CButtonWidget*>(dialog->GetWidget(L"ok", true).get());
        ASSERT_NE(ok, nullptr);
        if (!typed) {
            // This is read before anything is typed: OK must be disabled while the name is empty.
            okEnabledEmpty = ok->GetButtonState() != gui::CButtonWidget::StateDisabled;
            // Spaces round the name are not kept.
            for (wchar_t c : std::wstring(L" Tester ")) Post(platform::WM_CHAR, platform::WPARAM(c));
            typed = true;
        } else if (!confirmed && ok->GetButtonState() != gui::CButtonWidget::StateDisabled) {
            PostClickOn(*dialog, L"ok");
            confirmed = true;
        }
    };
    Deliver();
    EXPECT_TRUE(typed);
    EXPECT_FALSE(okEnabledEmpty);
    EXPECT_TRUE(confirmed);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetName(), L"Tester");
    // Exactly one profile exists, so the name was not added twice.
    EXPECT_EQ(tesk::CProfileManager::Instance().EnumProfiles(), 1u);
    EXPECT_TRUE(NothingOverTheMenu());
    EXPECT_EQ(Greeting(), L"Welcome, Tester!");
    // Kept for the next start.
    EXPECT_NE(test::ReadFileBytes(SavesFile(L"saves.xml")).find("name=\"Tester\""), std::string::npos);
}

TEST_F(DemoFlow, ReturnAfterTheNameConfirmsTheNewPlayerDialog)
{
    Start();
    PostClickOn(*app->GetMainWindow(), L"players");
    bool typed = false, returned = false;
    app->onUpdate = [&] {
        if (const gui::BaseWindowPtr players = OpenDialog(L"players_dialog")) {
            // New is clicked until the new player dialog takes input.
            if (!typed) PostClickOn(*players, L"new");
            return;
        }
        const gui::BaseWindowPtr dialog = OpenDialog(L"new_player_dialog");
        // Once Return is posted, the hook does nothing more.
        if (!dialog || returned) return;
        if (!typed) {
            for (wchar_t c : std::wstring(L"Tester")) Post(platform::WM_CHAR, platform::WPARAM(c));
            typed = true;
            // Return waits for a later update, so the chars posted now come before it in the
            // queue.
            return;
        }
        // Typed into the edit, which has the focus: Return ends it and presses OK.
        Post(platform::WM_KEYDOWN, platform::VK_RETURN);
        // Both the key-down and the char for Return are posted.
        Post(platform::WM_CHAR, platform::VK_RETURN);
        returned = true;
    };
    Deliver();
    EXPECT_TRUE(returned);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetName(), L"Tester");
    EXPECT_TRUE(NothingOverTheMenu());
}

// A dialog's edit has the keys as the dialog opens and shows its caret; a
// Return that OK refuses leaves the keys with it; a name wider than the edit
// scrolls, so that the caret stays within the edit.
TEST_F(DemoFlow, TheDialogsEditsTakeTheKeysAtOnceAndKeepTheirCaretInView)
{
    Start();
    struct Seen {
        std::wstring text;
        bool focused = false, caretShown = false, caretInside = false, scrolled = false;
    };
    // Returns an empty text and all flags false when the id does not name an edit widget.
    const auto look = [](const gui::BaseWindowPtr& dialog, const wchar_t* id) {
        Seen seen;
        auto* edit = dynamic_cast<gui::CEditWidget*>(dialog->GetWidget(id, true).get());
        if (!edit) return seen;
        const gui::CImageWidget& caret = *edit->GetCaretWidget();
        // This is the caret's middle in edit coordinates; it counts as inside when it lies between
        // the left inset and the width less the right inset.
        const float middle = caret.GetOffset().X + caret.GetSize().X / 2;
        seen.text = edit->GetText();
        seen.focused = edit->IsFocused();
        // The caret counts as shown when it is not hidden and its image has a texture of non-zero
        // size.
        seen.caretShown = !caret.HasFlags(gui::CBaseWidget::FlagHidden) &&
                          caret.GetImage().GetTextureSize() != misc::Vector<int>();
        seen.caretInside = middle >= edit->GetInsets().Left &&
                           middle <= edit->GetSize().X - edit->GetInsets().Right;
        // The text counts as scrolled when its rect starts left of the left inset.
        seen.scrolled = edit->GetTextRect().X < int(edit->GetInsets().Left);
        return seen;
    };

    // Counts the updates in which the dialog took input; each value runs a different step once.
    int step = 0;
    Seen opened, afterReturn, typed;
    app->onUpdate = [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"new_player_dialog");
        if (!dialog) return;
        if (step == 0) {
            opened = look(dialog, L"name");
            // Return with no name: OK is disabled and the dialog stays.
            Post(platform::WM_KEYDOWN, platform::VK_RETURN);
            Post(platform::WM_CHAR, platform::VK_RETURN);
        } else if (step == 1) {
            afterReturn = look(dialog, L"name");
            // The test expects 24 W's to be wider than the edit, so the text rect must move left
            // to keep the caret in view.
            for (int i = 0; i < 24; ++i) Post(platform::WM_CHAR, platform::WPARAM(L'W'));
        } else if (step == 2) {
            typed = look(dialog, L"name");
            // Ending the modal loop directly lets AskNewPlayer, and so RunLua, return.
            dialog->EndModal(0);
        }
        ++step;
    };
    // RunLua blocks in the dialog's modal loop, so the watchdog is armed around RunLua instead of
    // Deliver.
    app->ArmWatchdog(300);
    EXPECT_TRUE(RunLua("Profiles.AskNewPlayer()"));
    app->ArmWatchdog(0);
    // A step of 3 means each of the three steps ran once and the dialog ended at the third.
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(opened.focused);
    EXPECT_TRUE(opened.caretShown);
    EXPECT_TRUE(afterReturn.focused);
    EXPECT_EQ(typed.text, std::wstring(24, L'W'));
    EXPECT_TRUE(typed.caretShown);
    EXPECT_TRUE(typed.caretInside);
    EXPECT_TRUE(typed.scrolled);

    // Escape ends New player; opened again, its edit takes the keys at once.
    for (const bool escape : {true, false}) {
        step = 0;
        app->onUpdate = [&] {
            const gui::BaseWindowPtr dialog = OpenDialog(L"new_player_dialog");
            if (!dialog) return;
            // In the first pass, Escape at the first update must end the dialog by itself; in the
            // second pass, a Z typed at once must reach the edit without any click.
            if (step == 0 && escape) {
                Post(platform::WM_KEYDOWN, platform::VK_ESCAPE);
                Post(platform::WM_KEYUP, platform::VK_ESCAPE);
            } else if (step == 0) {
                Post(platform::WM_CHAR, platform::WPARAM(L'Z'));
            } else if (step == 1 && !escape) {
                typed = look(dialog, L"name");
                dialog->EndModal(0);
            }
            ++step;
        };
        app->ArmWatchdog(300);
        EXPECT_TRUE(RunLua("Profiles.AskNewPlayer()"));
        app->ArmWatchdog(0);
    }
    // typed holds only the second pass's look, since the Escape pass never sets it.
    EXPECT_TRUE(typed.focused);
    EXPECT_EQ(typed.text, L"Z");

    step = 0;
    Seen feedback;
    app->onUpdate = [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"feedback_dialog");
        if (!dialog) return;
        if (step == 0) {
            Post(platform::WM_CHAR, platform::WPARAM(L'H'));
            Post(platform::WM_CHAR, platform::WPARAM(L'i'));
        } else if (step == 1) {
            feedback = look(dialog, L"feedback_text");
            dialog->EndModal(0);
        }
        ++step;
    };
    app->ArmWatchdog(300);
    // The feedback dialog is opened from Lua the same way, so its edit too must take the keys
    // without a click.
    EXPECT_TRUE(RunLua("News.OpenFeedback(Profiles.menu)"));
    app->ArmWatchdog(0);
    // Cleared by hand here, since Deliver, which would clear it, is not used.
    app->onUpdate = nullptr;
    EXPECT_EQ(step, 2);
    EXPECT_EQ(feedback.text, L"Hi");
    EXPECT_TRUE(feedback.focused);
    EXPECT_TRUE(feedback.caretShown);
    EXPECT_TRUE(feedback.caretInside);
}

TEST_F(DemoFlow, ANameTakenOrBlankLeavesOkDisabledAndMakesNoPlayer)
{
    Start();
    // Tester now exists, so the first name in the loop is a duplicate.
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Tester'))"));
    // Tries a taken name, spaces only, an empty name and a 25-character name; each must have a
    // problem and make no player.
    for (const char* name : {"Tester", "  ", "", "Twenty-five characters!!!"}) {
        // Comparing with nil turns the returned problem into a boolean, which comes back as the
        // text true.
        EXPECT_EQ(LuaString(std::string("Profiles.NameProblem('") + name + "') ~= nil"), "true") << name;
        EXPECT_TRUE(RunLua(std::string("assert(Profiles.NewPlayer('") + name + "') == nil)")) << name;
    }
    EXPECT_EQ(tesk::CProfileManager::Instance().EnumProfiles(), 1u);
    // Each of the four refused names is logged once.
    EXPECT_EQ(fixture.CountContaining(L"profiles.lua: no new player"), 4);
}

TEST_F(DemoFlow, AFinishedLevelIsKeptInTheProfileAndItsSaveFile)
{
    Start();
    const std::vector<std::string> ids = LevelIds();
    ASSERT_FALSE(ids.empty());
    ASSERT_TRUE(RunLua("Profiles.NewPlayer('Tester') Profiles.NewGame()"));
    // A fresh game has nothing to continue.
    EXPECT_FALSE(ContinueEnabled());
    // 900 less 50 for the hint.
    EXPECT_EQ(LuaString("Profiles.LevelFinished('" + ids[0] + "', 900, 1)"), "850");
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(platform::WideToUtf8(Current()->GetStep()), ids[0]);
    EXPECT_EQ(Current()->GetLevelState(), int(tesk::CProfile::LevelStateTypeFinished));
    EXPECT_EQ(Current()->GetPointsCount(), 850);
    EXPECT_EQ(Current()->GetHintsUseCount(), 1);
    // Continue is enabled only when a level remains after the first.
    EXPECT_EQ(ContinueEnabled(), ids.size() > 1);

    const std::string sav = test::ReadFileBytes(platform::WideToUtf8(Current()->GetSaveFileName()));
    const std::string game = platform::WideToUtf8(Current()->GetGameGUID());
    // The save file holds the game's GUID, the reached step, and the points and hints of the last
    // result.
    EXPECT_NE(sav.find("<save game=\"" + game + "\" step=\"" + ids[0] + "\" points=\"850\" hints=\"1\""),
              std::string::npos)
        << sav;
    EXPECT_NE(sav.find("<level id=\"" + ids[0] + "\" score=\"850\" hints=\"1\""), std::string::npos) << sav;

    // Played again, the level's entry is replaced; however slow and helped,
    // a finished level scores 250 at least.
    EXPECT_EQ(LuaString("Profiles.LevelFinished('" + ids[0] + "', -5000, 9)"), "250");
    EXPECT_EQ(Current()->GetPointsCount(), 250);
    // The next start finds the progress.
    EXPECT_EQ(LuaString("Profiles.LevelFinished('" + ids[0] + "', 700, 0)"), "700");
    EXPECT_EQ(Current()->GetPointsCount(), 700);
    // The app is destroyed and the log cleared, so later Logged checks see only the new run; Start
    // then builds a new app on the same test clock.
    app.reset();
    fixture.m_Log.clear();
    Start();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(platform::WideToUtf8(Current()->GetStep()), ids[0]);
    EXPECT_EQ(Current()->GetPointsCount(), 700);
    EXPECT_EQ(Greeting(), L"Welcome, Tester!");
}

TEST_F(DemoFlow, ContinueFromASavesFolderOfAPlayerPastTheFirstLevelStartsTheNextOne)
{
    Start();
    const std::vector<std::string> ids = LevelIds();
    ASSERT_FALSE(ids.empty());
    // The path is taken while the app runs, then used after it is gone.
    const std::string saves = SavesFile(L"saves.xml");
    app.reset();
    fixture.m_Log.clear();
    // The saves folder as a player who finished the first level left it.
    std::ofstream(saves, std::ios::binary)
        << test::ReadFileBytes(VORN_SOURCE_DIR "/tests/game/data/past_level_1_saves.xml");
    // Start loads the saves file just overwritten from the test data.
    Start();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetName(), L"Tester");
    EXPECT_EQ(Greeting(), L"Welcome, Tester!");
    // With one level the game is over: Continue has nothing to start.
    ASSERT_EQ(ContinueEnabled(), ids.size() > 1);
    // With a single level there is no next level to start, so the test ends here.
    if (ids.size() < 2) return;
    PostClickOn(*app->GetMainWindow(), L"continue");
    Deliver();
    // The level starts at the menu's next update.
    for (int update = 0; update < 3; ++update) app->Tick();
    // The logged line names the second level's id, the one after the level the saved player
    // finished.
    EXPECT_TRUE(fixture.Logged(L"lua/10: level_demo.lua: level " + platform::Utf8ToWide(ids[1]) + L" started with 1"));
}

TEST_F(DemoFlow, TheLastLevelsScoreEntersTheRecordsWhichShowItMarkedAndTheGreetingNamesIt)
{
    Start();
    // Cleared again after Start, so this test's entry is the only one in the table.
    tesk::CRecordTable::Instance().Clear();
    ASSERT_TRUE(
        RunLua("Profiles.NewPlayer('Tester') Profiles.NewGame()"
               " for _, id in ipairs(Profiles.LevelIds()) do Profiles.LevelFinished(id, 600, 2) end"));
    const int levels = int(LevelIds().size());
    // Places count from 1.
    const int pos = tesk::CRecordTable::Instance().GetLastRecordPos();
    ASSERT_GE(pos, 1);
    // Each level scores 600 less 50 for each of 2 hints, so 500; three levels would give 1500.
    EXPECT_EQ(tesk::CRecordTable::Instance().GetRecordList()[size_t(pos - 1)].score, 500 * levels);
    EXPECT_EQ(tesk::CRecordTable::Instance().GetRecordList()[size_t(pos - 1)].name, L"Tester");

    EXPECT_EQ(Greeting(), L"Well played, Tester: " + std::to_wstring(500 * levels) + L" points, place " +
                              std::to_wstring(pos) + L" in the records!");

    // Records shows the table, the new entry marked.
    int selected = -2;
    std::wstring name, score;
    PostClickOn(*app->GetMainWindow(), L"records");
    app->onUpdate = [&] {
        const gui::BaseWindowPtr dialog = OpenDialog(L"records_dialog");
        // selected stays -2 until the table is read, so the reading and the Close click each
        // happen once.
        if (!dialog || selected != -2) return;
        auto* table = dynamic_cast<gui::CTableWidget*>(dialog->GetWidget(L"records", true).get());
        ASSERT_NE(table, nullptr);
        selected = table->GetSelectedRow();
        const std::wstring place = std::to_wstring(pos);
        // The row labels are looked up by ids ending in the place number.
        auto* nameLabel = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"record_name_" + place, true).get());
        auto* scoreLabel = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"record_score_" + place, true).get());
        if (nameLabel) name = nameLabel->GetText();
        if (scoreLabel) score = scoreLabel->GetText();
        PostClickOn(*dialog, L"close");
    };
    Deliver();
    // Row 0 is the title row.
    EXPECT_EQ(selected, pos);
    EXPECT_EQ(name, L"Tester");
    EXPECT_EQ(score, std::to_wstring(500 * levels));
    EXPECT_TRUE(NothingOverTheMenu());
}

// Escape ends each dialog of the menu as its Cancel or Close does (Options
// puts the options back), and Return closes the records.
TEST_F(DemoFlow, EscapeEndsEachDialogAsItsCancelDoesAndReturnClosesTheRecords)
{
    Start();
    // The dialogs grow in and shrink away in a few frames.
    app->onFrame = [this] { m_Clock->Advance(125); };
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Tester'))"));
    const struct {
        const char* how;
        const wchar_t* button;
        const wchar_t* dialog;
        platform::WPARAM key;
    } cases[] = {
        {"Players, Escape", L"players", L"players_dialog", platform::VK_ESCAPE},
        {"Records, Escape", L"records", L"records_dialog", platform::VK_ESCAPE},
        {"Records, Return", L"records", L"records_dialog", platform::VK_RETURN},
        {"Options, Escape", L"options", L"options_dialog", platform::VK_ESCAPE},
        {"News, Escape", L"news", L"news_dialog", platform::VK_ESCAPE},
        {"Feedback, Escape", L"feedback", L"feedback_dialog", platform::VK_ESCAPE},
        // New player from the players dialog, which it then ends.
        {"New player, Escape", L"players", L"new_player_dialog", platform::VK_ESCAPE},
    };
    // A dialog ended by the watchdog instead of its key shuts the game down.
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in any failure reported inside the loop.
        SCOPED_TRACE(c.how);
        PostClickOn(*app->GetMainWindow(), c.button);
        bool pressed = false, throughPlayers = false;
        app->onUpdate = [&] {
            if (pressed) return;
            const gui::BaseWindowPtr players = OpenDialog(L"players_dialog");
            // For New player, the players dialog is opened first and New clicked once; the key
            // then goes to the new player dialog.
            if (players && !throughPlayers && std::wstring(c.dialog) == L"new_player_dialog") {
                PostClickOn(*players, L"new");
                throughPlayers = true;
                return;
            }
            // The key is posted once, and only after the case's own dialog takes input.
            if (!OpenDialog(c.dialog)) return;
            Post(platform::WM_KEYDOWN, c.key);
            Post(platform::WM_KEYUP, c.key);
            pressed = true;
        };
        Deliver();
        ASSERT_TRUE(pressed);
        // A shutting-down state means the watchdog, not the key, ended the dialog.
        ASSERT_NE(app->GetState(), core::AppStateShuttingDown) << "the key did not end the dialog";
        EXPECT_TRUE(NothingOverTheMenu());
    }
    // Only the Options case logs a cancel, and only once.
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options cancelled"), 1);
    // Still one profile, so Escape in New player created none.
    EXPECT_EQ(tesk::CProfileManager::Instance().EnumProfiles(), 1u);
}

TEST_F(DemoFlow, ClosingTheWindowSavesThePlayersAndOptionsThenCloses)
{
    Start();
    // The check that follows shows this profile is not yet in saves.xml.
    tesk::CProfileManager::Instance().CreateProfile(L"Unsaved", true);
    tesk::CGameOptions::Instance().SetMusicVolume(33);
    tesk::CGameOptions::Instance().UpdateLocalSettings();
    EXPECT_EQ(test::ReadFileBytes(SavesFile(L"saves.xml")).find("Unsaved"), std::string::npos);
    Post(platform::WM_CLOSE, 0);
    // Deliver pumps WM_CLOSE with a budget of 20 updates.
    Deliver(20);
    EXPECT_TRUE(fixture.Logged(L"lua/10: profiles.lua: players and options saved"));
    EXPECT_NE(test::ReadFileBytes(SavesFile(L"saves.xml")).find("name=\"Unsaved\""), std::string::npos);
    app.reset();
    // The options are reset so that the 33 read after Start can only come from what closing saved.
    tesk::CGameOptions::Instance() = tesk::CGameOptions();
    fixture.m_Log.clear();
    Start();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetName(), L"Unsaved");
    EXPECT_EQ(tesk::CGameOptions::Instance().GetMusicVolume(), 33);
}
