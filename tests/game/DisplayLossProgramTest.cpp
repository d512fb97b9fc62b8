// The demo program on an X server of its own that goes away at a moment of
// the game's life: each loss ends the game as a close does, with the loss's
// line, the close hook's saves and exit code one, whatever call of the game
// the server's end meets. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/window/DisplayLoss.h"
#include "tests/game/DemoSupport.h"
#include "tests/support/ProcessEnd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XStallProxy.h"
#include "tests/support/XvfbServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What the rows add to the demo's first script: at the menu's first update
// the screen mode change of the row, each logged before it starts; and a close
// hook that first waits in a dialog's DoModal when the row asks for it.
const char* const kCaseScript = R"lua(
local caseLog = vorn.lua.GetLog()
local caseApp = vorn.core.g_Application
local caseWindow = nil
local demoCaseUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    demoCaseUpdate(window)
    if caseWindow then return end
    caseWindow = window
    if CASE == "full screen" then
        caseLog.LogString(vorn.core.CLogClient.Info, "loss case: the screen mode changes")
        caseApp.ChangeScreenMode(true, true, 0, 0)
    elseif CASE == "size" then
        caseLog.LogString(vorn.core.CLogClient.Info, "loss case: the screen mode changes")
        caseApp.ChangeScreenMode(false, true, 800, 600)
    end
end
local demoCaseClose = quest.OnClose
quest.OnClose = function()
    if CASE == "dialog" and caseWindow then
        caseLog.LogString(vorn.core.CLogClient.Info, "loss case: the close hook opens a dialog")
        caseWindow.DoModal(MenuSupport.LoadWindow("confirm_dialog", "case"))
        caseLog.LogString(vorn.core.CLogClient.Info, "loss case: the close hook's dialog returned")
    end
    return demoCaseClose()
end
)lua";

struct Moment {
    const char* name;
    const char* script;  // the value of CASE in kCaseScript
    // The log line after which the server stops answering, some milliseconds
    // later, within the spread; empty: the server stops right after letting
    // the game's first connection in.
    const char* after;
    int spreadMs;
    const char* alsoLogged;  // what the game logs besides, or nullptr
};

const Moment kMoments[] = {
    {"the video's start", "", "", 600, nullptr},
    {"the first window's creation", "", "core TRACE CSettings::LoadXml loading properties/sounds.xml", 40, nullptr},
    {"the first renderer", "", "core TRACE Screen mode changed.", 40, nullptr},
    {"the splashes", "", "lua INFO Init ran", 600, nullptr},
    {"loading", "", "core TRACE Start load...", 300, nullptr},
    {"menu frames", "", "lua INFO the menu draws its first frame", 1000, nullptr},
    {"a full-screen toggle", "full screen", "lua INFO loss case: the screen mode changes", 150, nullptr},
    {"a window size change", "size", "lua INFO loss case: the screen mode changes", 150, nullptr},
    {"a close hook's DoModal", "dialog", "lua INFO the menu draws its first frame", 500,
     "lua INFO loss case: the close hook's dialog returned"},
};

constexpr int kRuns = 3;
// How long the server, stopped, lets the game's next call wait before it ends.
constexpr int kStoppedMs = 300;

bool LogHas(const std::string& log, const std::string& text)
{
    return vorn::test::ReadFileBytes(log).find(text) != std::string::npos;
}

pid_t SpawnIn(const std::string& folder, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, const std::string& errors)
{
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool given = false;
        for (const std::string& e : environment) given = given || e.compare(0, name.size() + 1, name + "=") == 0;
        if (!given) variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One game on its own server, data folder and log service.
class LossRun {
public:
    explicit LossRun(const Moment& moment) : m_Moment(moment), m_Server(1280, 1024)
    {
        vorn::test::CopyDemo(m_Game);
        m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) + "CASE = \"" +
                                             moment.script + "\"\n" + kCaseScript);
    }
    ~LossRun()
    {
        if (m_Service > 0) {
            kill(m_Service, SIGTERM);
            vorn::test::WaitExit(m_Service, 5000);
        }
    }

    bool ServerInstalled() const { return m_Server.Installed(); }

    // Runs the game until the moment, plus offsetMs; there the server stops
    // answering, and ends kStoppedMs later. Empty when all went as it should;
    // else what did not.
    std::string Run(int offsetMs)
    {
        if (!m_Server.Running()) return "no X server: " + m_Server.Failure();
        const std::string runtime = "XDG_RUNTIME_DIR=" + m_Runtime.Path();
        m_Service =
            SpawnIn(m_Game.Path(), {std::string(VORN_BIN_DIR) + "/tools/vorn-logservice", "-o", Log()}, {runtime}, "");
        const std::string socket = m_Runtime.File("vorn_logging_service_mailslot");
        for (int i = 0; i < 500 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
        if (!platform::PathExists(socket)) return "no log service";
        std::unique_ptr<vorn::test::XStallProxy> proxy;
        std::string display = m_Server.Display();
        if (!*m_Moment.after) {
            proxy = std::make_unique<vorn::test::XStallProxy>(display);
            display = proxy->Display();
        }
        const pid_t game = SpawnIn(m_Game.Path(), {std::string(VORN_BIN_DIR) + "/game/vorn-game"},
                                   {runtime, "XDG_DATA_HOME=" + m_Data.Path(), "DISPLAY=" + display,
                                    "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"},
                                   Errors());
        if (game <= 0) return "the game did not start";
        const bool reached = proxy ? proxy->WaitForClient(60000) : WaitForLine(game, m_Moment.after);
        platform::SleepMs(static_cast<uint32_t>(offsetMs));
        if (!proxy) m_Server.Freeze();
        platform::SleepMs(kStoppedMs);
        if (proxy) proxy->Cut();
        m_Server.Kill();
        const Clock::time_point killed = Clock::now();
        const int status = vorn::test::WaitExit(game, 60000);
        const auto endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
        if (!reached) return "the game never came to the moment: " + Tail(Log());
        std::string failures;
        const auto expect = [&](bool holds, const std::string& what) {
            if (!holds) failures += what + "\n";
        };
        expect(status == 1, "exit code " + std::to_string(status) + " after " + std::to_string(endedMs) + " ms");
        expect(WaitForLineAfterEnd("core WARNING The connection to the display " + m_Server.Display() + " was lost") ||
                   WaitForLineAfterEnd("core WARNING The connection to the display " + display + " was lost"),
               "no line of the loss");
        expect(WaitForLineAfterEnd("lua INFO profiles.lua: players and options saved"), "no saves of the close hook");
        if (m_Moment.alsoLogged)
            expect(WaitForLineAfterEnd(m_Moment.alsoLogged), std::string("no ") + m_Moment.alsoLogged);
        expect(WaitForLineAfterEnd("core INFO Shutdown complete"), "no end of the shutdown");
        const std::string errors = vorn::test::ReadFileBytes(Errors());
        for (const char* text : {"Sanitizer", "Xlib:", "XIO:", "X Error of failed request", "X connection to",
                                 "outside every guarded call"})
            expect(errors.find(text) == std::string::npos, std::string("standard error holds \"") + text + "\"");
        // The map watch says nothing once the loss is told.
        const std::string log = vorn::test::ReadFileBytes(Log());
        const size_t loss = log.find(" was lost");
        expect(loss == std::string::npos || log.find("has not shown a window", loss) == std::string::npos,
               "a line of the map watch after the loss's");
        if (failures.empty()) return {};
        return failures + "offset " + std::to_string(offsetMs) + " ms\n--- log:\n" + Tail(Log()) +
               "\n--- standard error:\n" + errors.substr(0, 8000);
    }

private:
    std::string Log() const { return m_Game.File("log.txt"); }
    std::string Errors() const { return m_Game.File("stderr.txt"); }
    static std::string Tail(const std::string& file)
    {
        const std::string text = vorn::test::ReadFileBytes(file);
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }
    bool WaitForLine(pid_t game, const std::string& line)
    {
        for (int waited = 0; waited < 60000; waited += 5) {
            if (LogHas(Log(), line)) return true;
            siginfo_t info{};
            if (waitid(P_PID, game, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == game) return false;
            platform::SleepMs(5);
        }
        return false;
    }
    // The game has ended: its last lines may still be on their way to the log.
    bool WaitForLineAfterEnd(const std::string& line)
    {
        for (int waited = 0; waited < 3000; waited += 20) {
            if (LogHas(Log(), line)) return true;
            platform::SleepMs(20);
        }
        return false;
    }

    const Moment& m_Moment;
    vorn::test::TempFolder m_Runtime, m_Data, m_Game;
    vorn::test::XvfbServer m_Server;
    pid_t m_Service = -1;
};

class DisplayLostAt : public ::testing::TestWithParam<Moment> {};

}  // namespace

// The X server goes away at a moment of the game's life, at a few offsets
// within it, the server first stopped so that the game is inside its next call
// that waits for it: the game ends with one, having logged the loss and run its
// close hook, which saves (and whose dialog returns at once), without a
// sanitizer's report or the X library's lines, within seconds, leaving no
// process behind.
TEST_P(DisplayLostAt, TheGameEndsWithItsLineItsSavesAndOne)
{
    const Moment& moment = GetParam();
    // An orphan the game leaves would come to this process, where it is seen.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::mt19937 offsets(static_cast<unsigned>(std::strlen(moment.name)));
    for (int run = 0; run < kRuns; ++run) {
        LossRun game(moment);
        if (!game.ServerInstalled()) GTEST_SKIP() << "no Xvfb installed: no display to lose";
        const int offset = std::uniform_int_distribution<int>(0, moment.spreadMs)(offsets);
        EXPECT_EQ(game.Run(offset), "") << moment.name << ", run " << run;
    }
    EXPECT_EQ(vorn::test::ChildLeftBehind(), 0) << "a process of the game was left";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayLostAt, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// Under a window manager that never shows the game's window, the start does
// not wait for ever: the window is asked for again, and once the longer bound
// has passed the game ends with its line, non-zero.
TEST(DisplayWindowNeverShown, TheStartEndsWithinItsBoundWithTheLine)
{
    vorn::test::XvfbServer server(1280, 1024);
    if (!server.Installed()) GTEST_SKIP() << "no Xvfb installed: no window to show";
    ASSERT_TRUE(server.Running()) << server.Failure();
    vorn::test::LateWindowManager manager(server.Display(), 0);
    ASSERT_TRUE(manager.Running());
    vorn::test::TempFolder runtime, data, game;
    vorn::test::CopyDemo(game);
    const std::string errors = game.File("stderr.txt");
    const pid_t pid = SpawnIn(game.Path(), {std::string(VORN_BIN_DIR) + "/game/vorn-game"},
                              {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_DATA_HOME=" + data.Path(),
                               "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"},
                              errors);
    ASSERT_GT(pid, 0);
    const int status = vorn::test::WaitExit(pid, 120000);
    const std::string written = vorn::test::ReadFileBytes(errors);
    EXPECT_EQ(status, 1) << written;
    EXPECT_GE(manager.Requests(), 2);
    EXPECT_NE(written.find("vorn-game: the window system did not show the game's window on the display " +
                           server.Display() + " within " + std::to_string(platform::kMapGiveUpMs) + " ms"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("Sanitizer"), std::string::npos) << written;
}
