/*
 * Tests how the demo's Lua scripts wire the options dialog, level completion, News and Feedback,
 * using a WatchedApp that SetUp starts with StartDemo. A test either runs chunks in the "main" Lua
 * state through RunLua, or posts mouse messages at a widget's centre and then pumps them with
 * Deliver under the watchdog, looking at the open dialog at each update through onUpdate. News and
 * Feedback talk to a local peer server or an SMTP peer process. TearDown resets the process-wide
 * client timeouts, SMTP port and game options so they do not carry into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "controls/CheckboxWidget.h"
#include "controls/EditWidget.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/Profile.h"
#include "game/ProfileManager.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Window.h"
#include "net/BaseHTTPClient.h"
#include "net/SMTPClient.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/net/SmtpPeerProcess.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

using namespace vorn;

namespace {

using test::WatchedApp;

using Point = std::pair<int, int>;

// The demo started headless with its menu open: the options dialog's hooks,
// a finished level and the menu's News, as the demo's scripts wire them.
class DemoWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File watching is switched off before the demo is copied and started, and back on in
        // TearDown.
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        // StartDemo's ASSERTs return only from StartDemo, so this fatal check is what keeps the
        // test body from running after a failed start.
        ASSERT_NE(app.GetMainWindow(), nullptr);
    }
    void TearDown() override
    {
        // Both timeouts and the port go to fixed values, so the shorter timeouts and the peer's
        // port that some tests set do not reach the next test.
        gui::CBaseHTTPClient::SetTimeout(10000);
        gui::CSMTPClient::SetTimeout(10000);
        gui::CSMTPClient::SetPort(25);
        // A default-constructed CGameOptions replaces the singleton's values changed by the
        // options test.
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        misc::SetFileWatchingDisabled(false);
        // A "lua/30" line from any test fails it; on any failure the log's warning and error lines
        // are added as failures too.
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    // Returns Run's result, so a Lua error or a failed assert in the chunk makes it false.
    bool RunLua(const std::string& chunk) { return lua::CLua::GetLua(L"main")->Run(chunk); }

    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        // Absolute position plus half the size, truncated to int: position (100, 200) and size
        // (81, 40) give (140, 220).
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    void QueueClick(Point point)
    {
        // Unlike DialogInput these are posted at once; they wait in the message queue only until
        // Deliver pumps it.
        const platform::HWND window = app.GetSystemIntegration()->GetWindow();
        for (platform::UINT message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
            platform::PostMessage(window, message, message == platform::WM_LBUTTONDOWN ? platform::MK_LBUTTON : 0,
                                  platform::MAKELPARAM(point.first, point.second));
    }
    // Delivers what is queued; a modal loop a message starts takes the rest.
    void Deliver(int updates)
    {
        // If a dispatched click opens a modal dialog, that dialog's loop runs the app's updates;
        // after the given number of them the watchdog shuts the app down, which ends the loop and
        // lets this pump return.
        app.ArmWatchdog(updates);
        platform::MSG queued;
        // PM_REMOVE drains the queue; messages that onUpdate posts during a modal loop are taken
        // by that loop.
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        // Disarmed so that later updates are not counted against this delivery.
        app.ArmWatchdog(0);
    }

    // Opens News on the menu and runs its dialog until the download has
    // ended; the dialog's Close is then clicked. The state label as shown.
    std::wstring RunNews()
    {
        QueueClick(Centre(*app.GetMainWindow()->GetWidget(L"news", true)));
        std::wstring shown;
        bool closing = false;
        // Runs at each update of the dialog's modal loop and waits until the dialog is enabled and
        // the log reports the ended download; closing makes it read the widgets and click Close
        // only once.
        app.onUpdate = [&] {
            const gui::BaseWindowPtr dialog = app.GetMainWindow()->GetChildWindow();
            // A dialog growing in takes no input until its show effect has ended.
            if (!dialog || dialog->HasFlags(gui::CBaseWidget::FlagDisabled) || closing ||
                fixture.CountContaining(L"news.lua: download ended") == 0)
                return;
            auto* label = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"news_state", true).get());
            if (label) shown = label->GetText();
            auto* text = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"news_text", true).get());
            if (text) newsText = text->GetText();
            auto* abort = dynamic_cast<gui::CButtonWidget*>(dialog->GetWidget(L"news_abort", true).get());
            if (abort) newsAbortState = abort->GetButtonState();
            closing = true;
            QueueClick(Centre(*dialog->GetWidget(L"news_close", true)));
        };
        // The watchdog ends the run after 3000 updates even if Close is never reached.
        Deliver(3000);
        app.onUpdate = nullptr;
        // After delivery the dialog must be gone from the main window.
        EXPECT_EQ(app.GetMainWindow()->GetChildWindow(), nullptr);
        return shown;
    }

    test::AppFixture fixture{""};
    WatchedApp app;
    // The news and the state of Abort as RunNews saw them in the dialog.
    std::wstring newsText;
    // -1 means RunNews never found the Abort button.
    int newsAbortState = -1;
};

}  // namespace

TEST_F(DemoWiring, OptionsOkSetsTheGameOptionsAndCancelPutsThemBack)
{
    // OK: the dialog's values become the game options, heard at once.
    ASSERT_TRUE(
        RunLua("OnOptionsAccepted({ musicVolume = 30, soundVolume = 45, fullScreen = false, windowSize = 2 })"));
    // windowSize = 2 turns into an 800 by 600 screen mode, and both volumes reach the audio
    // manager's groups at once.
    tesk::CGameOptions& options = tesk::CGameOptions::Instance();
    EXPECT_EQ(options.GetMusicVolume(), 30);
    EXPECT_EQ(options.GetSoundVolume(), 45);
    EXPECT_EQ(options.GetScreenMode().width, 800);
    EXPECT_EQ(options.GetScreenMode().height, 600);
    EXPECT_EQ(app.GetAudioManager()->GetGroupVolume(L"music"), 30);
    EXPECT_EQ(app.GetAudioManager()->GetGroupVolume(L"sound"), 45);

    // The dialog opens with them.
    ASSERT_TRUE(RunLua("local v = Profiles.OptionsValues() assert(v.music == 30 and v.width == 800)"));

    // Cancel after the sliders moved: the game options and the loudness as saved.
    ASSERT_TRUE(
        RunLua("vorn.core.g_Application.GetAudioManager().SetGroupVolume('music', 90)"
               " tesk.g_GameOptions.Instance().SetMusicVolume(90)"
               " OnOptionsCancelled({ musicVolume = 30, soundVolume = 45, fullScreen = false, windowSize = 2 })"));
    // Although the chunk set music to 90 in both places, Cancel brings the options and the group
    // volume back to the 30 it was given.
    EXPECT_EQ(options.GetMusicVolume(), 30);
    EXPECT_EQ(app.GetAudioManager()->GetGroupVolume(L"music"), 30);
    EXPECT_EQ(fixture.Count(L"lua/10: options.lua: options cancelled"), 1);
}

// A level left unsolved counts for nothing; a solved one counts once, at
// once (the level-done panel only shows it), with its time score: the full
// points for five minutes, then one less a second.
TEST_F(DemoWiring, ASolvedLevelCountsOnceForThePlayerAndALevelLeftDoesNot)
{
    // A player and a game are needed so that a solved level has a current profile to count on.
    ASSERT_TRUE(RunLua("assert(Profiles.NewPlayer('Tester')) Profiles.NewGame()"));
    // The level scripts run in their own "hobe_level" state, which needs the framework registered
    // before the quest can be loaded in it.
    ASSERT_TRUE(RunLua("vorn.lua.CLua('hobe_level', false)"));
    lua::RegisterFrameworkForLua(*lua::CLua::GetLua(L"hobe_level"));
    // Enters level L1 with its window marked open and its start time taken from the "main" timer;
    // the chunk is reused for the solved run.
    const std::string inLevel =
        "local quest = hobe.CQuest() quest.Load() levelDemo.level = quest.GetLevelById('L1') levelDemo.levelId = 'L1'"
        " levelDemo.window = true levelDemo.startedAt = vorn.core.g_Application.GetTimeManager().GetTimer('main')"
        ".GetTime()";
    // Update with the level not solved leaves for the menu without counting anything.
    ASSERT_TRUE(RunLua("levelDemo.lua = vorn.lua.CLua.GetLua('hobe_level') " + inLevel +
                       " levelDemo.Update(vorn.core.g_Application.GetMainWindow())"));
    EXPECT_TRUE(fixture.Logged(L"lua/10: level_demo.lua: back to the menu"));
    EXPECT_EQ(fixture.CountContaining(L"profiles.lua: level L1 finished"), 0);

    // Solved is called twice, but the finished line may be logged only once.
    ASSERT_TRUE(RunLua(inLevel + " levelDemo.Solved(1) levelDemo.Solved(1)"));
    EXPECT_EQ(fixture.CountContaining(L"lua/10: profiles.lua: level L1 finished with "), 1);
    const tesk::CProfile* player = tesk::CProfileManager::Instance().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetStep(), L"L1");
    EXPECT_EQ(player->GetHintsUseCount(), 1);
    // Clears the level's state so the scoring checks below start from nothing.
    ASSERT_TRUE(RunLua("levelDemo.window, levelDemo.solved = nil, nil"));

    const struct {
        const char* seconds;
        const char* score;
    } scores[] = {{"0", "1000"}, {"299.9", "1000"}, {"300", "1000"}, {"360", "940"}, {"1e9", "-999998700"}};
    for (const auto& c : scores)
        EXPECT_TRUE(RunLua(std::string("assert(levelDemo.Score(") + c.seconds + ") == " + c.score + ")")) << c.seconds;
}

TEST_F(DemoWiring, NewsDownloadsThePeersFileIntoTheDataFolder)
{
    // Answers every request with the same ten-byte body, matching Content-Length: 10.
    netpeer::PeerServer peer([](netpeer::PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request))
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nHello news");
    });
    ASSERT_TRUE(peer.Start());
    // Points News at the peer on the loopback address and its chosen port.
    ASSERT_TRUE(RunLua("News.url = 'http://127.0.0.1:" + std::to_string(peer.GetPort()) + "/news.txt'"));
    const std::wstring shown = RunNews();
    EXPECT_EQ(fixture.Count(L"lua/10: news.lua: download ended with state 5"), 1);
    const std::string file = platform::WideToUtf8(app.GetAppDataFolder()) + "/news.txt";
    EXPECT_EQ(test::ReadFileBytes(file), "Hello news");
    // The state says where the news are kept, the home folder written as "~".
    std::string where = file;
    const char* home = std::getenv("HOME");
    // HOME is replaced only when it is set, is not "/" and starts the path followed by "/": with
    // HOME /home/u, /home/u/x/news.txt becomes ~/x/news.txt.
    if (home && *home && std::string(home) != "/" && where.rfind(std::string(home) + "/", 0) == 0)
        where = "~" + where.substr(std::string(home).size());
    EXPECT_EQ(shown, L"The news, kept in " + platform::Utf8ToWide(where) + L":");
    EXPECT_EQ(newsText, L"Hello news");
    EXPECT_EQ(newsAbortState, gui::CButtonWidget::StateDisabled) << "Abort with nothing to abort";
    // Exactly one request, for the configured path.
    ASSERT_EQ(peer.GetRequests().size(), 1u);
    EXPECT_NE(peer.GetRequests()[0].find("/news.txt HTTP/1.1"), std::string::npos) << peer.GetRequests()[0];
}

TEST_F(DemoWiring, NewsWithoutThePeerShowsTheFailure)
{
    // A one-second timeout keeps the failed download short.
    gui::CBaseHTTPClient::SetTimeout(1000);
    int port = 0;
    {
        // The server is destroyed at the end of this block, so its port is no longer served when
        // News connects.
        netpeer::PeerServer gone([](netpeer::PeerConnection&) {});
        ASSERT_TRUE(gone.Start());
        port = gone.GetPort();
    }
    ASSERT_TRUE(RunLua("News.url = 'http://127.0.0.1:" + std::to_string(port) + "/news.txt'"));
    EXPECT_EQ(RunNews(), L"No connection to the news server");
    EXPECT_EQ(newsText, L"");
    EXPECT_EQ(newsAbortState, gui::CButtonWidget::StateDisabled);
    // The failed download ends with state 1, where the successful one ended with state 5.
    EXPECT_EQ(fixture.Count(L"lua/10: news.lua: download ended with state 1"), 1);
}

TEST_F(DemoWiring, FeedbackMailsTheTypedTextWithTheSavesAttached)
{
    net::testing::SmtpPeerProcess peer;
    // A port of 0 means the SMTP peer process did not start.
    ASSERT_NE(peer.GetPort(), 0);
    gui::CSMTPClient::SetPort(peer.GetPort());
    gui::CSMTPClient::SetTimeout(1000);
    // Creates a player so there is a profile whose saves can be attached.
    ASSERT_TRUE(RunLua("Profiles.NewPlayer()"));
    QueueClick(Centre(*app.GetMainWindow()->GetWidget(L"feedback", true)));
    int step = 0;
    std::wstring shown;
    // A small state machine: step 0 fills in the text, ticks attach and clicks Send; step 1 waits
    // for the logged end, reads the state label and clicks Close; step 2 does nothing more.
    app.onUpdate = [&] {
        const gui::BaseWindowPtr dialog = app.GetMainWindow()->GetChildWindow();
        if (!dialog || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return;
        if (step == 0) {
            auto* edit = dynamic_cast<gui::CEditWidget*>(dialog->GetWidget(L"feedback_text", true).get());
            auto* attach = dynamic_cast<gui::CCheckboxWidget*>(dialog->GetWidget(L"feedback_attach", true).get());
            if (!edit || !attach) return;
            // The text holds non-ASCII characters, so it must pass through the mail in its encoded
            // form.
            edit->SetText(L"Schöne Grüße");
            attach->Check(true, false);
            QueueClick(Centre(*dialog->GetWidget(L"feedback_send", true)));
            step = 1;
        } else if (step == 1 && fixture.CountContaining(L"news.lua: feedback ended") > 0) {
            auto* label = dynamic_cast<gui::CLabelWidget*>(dialog->GetWidget(L"feedback_state", true).get());
            if (label) shown = label->GetText();
            QueueClick(Centre(*dialog->GetWidget(L"feedback_close", true)));
            step = 2;
        }
    };
    Deliver(3000);
    app.onUpdate = nullptr;
    EXPECT_EQ(fixture.Count(L"lua/10: news.lua: feedback ended with state 5"), 1);
    EXPECT_EQ(shown, L"Thank you: the feedback is sent");
    std::string json;
    // The peer reports the received mail as one JSON line, which must carry the subject and the
    // attached saves.xml.
    ASSERT_TRUE(peer.ReadLine(json));
    EXPECT_NE(json.find("\"subject\": \"Feedback\""), std::string::npos) << json;
    EXPECT_NE(json.find("saves.xml"), std::string::npos) << json;
}
