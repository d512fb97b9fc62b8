// The game program when something outside it stops answering, takes nothing
// or is not there: a display, the log service, the reader of its standard
// streams, its standard descriptors. Whatever it is, the game keeps its bounds,
// and a close request after it ends the game with the close hook's saves, the
// stated line and exit code, no sanitizer's report and nothing left running.
// The rows on an X server skip where Xvfb is not installed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/window/DisplayLoss.h"
#include "tests/support/ProcessEnd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a close may take here, from the signal to the end of the process:
// the request's answer (kCloseAnswerMs), the close hook and the shutdown's
// bound of two seconds, and besides them the leak check at the exit, which
// the bound does not cut, and room for a loaded machine. A game that waits
// for what stopped takes for ever.
constexpr int kCloseEndsWithinMs = 30000;

// The game's first script: Init and Run log, the close hook saves first (a
// marker file, since the log service may be what stopped), then lets the game
// close; each row adds what the game does every frame.
const char* const kScript = R"lua(
local log = vorn.lua.GetLog()
function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end
function Run() log.LogString(vorn.core.CLogClient.Info, 'Run of the test game') end
quest = { OnClose = function()
    local save = assert(io.open('saved.txt', 'w'))
    save:write('saved')
    save:close()
    log.LogString(vorn.core.CLogClient.Info, 'the close hook saved')
    return true
end }
)lua";

// One game in a folder of its own, with its own log service and, for the
// rows on X, its own server.
class World {
public:
    explicit World(bool onX) : m_OnX(onX)
    {
        m_Game.Write("game.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<settings product=\"OutsideStops\" version=\"100\"/>\n");
        if (onX) m_Server = std::make_unique<vorn::test::XvfbServer>(1024, 768);
    }
    ~World()
    {
        if (m_Pid > 0) vorn::test::WaitExit(m_Pid, 1);
        if (m_Service > 0) {
            kill(m_Service, SIGCONT);
            kill(m_Service, SIGTERM);
            vorn::test::WaitExit(m_Service, 5000);
        }
    }

    bool Skipped() const { return m_OnX && !m_Server->Installed(); }
    std::string Failure() const
    {
        if (m_OnX && !m_Server->Running()) return "no X server: " + m_Server->Failure();
        return {};
    }
    vorn::test::XvfbServer& Server() { return *m_Server; }
    const std::string Display() const { return m_OnX ? m_Server->Display() : std::string(); }
    vorn::test::TempFolder& Game() { return m_Game; }
    std::string Log() const { return m_Game.File("log.txt"); }
    std::string Errors() const { return m_Game.File("stderr.txt"); }
    pid_t Service() const { return m_Service; }
    pid_t GamePid() const { return m_Pid; }

    bool StartService()
    {
        m_Service = Spawn({std::string(VORN_BIN_DIR) + "/tools/vorn-logservice", "-o", Log()}, {}, Streams::Inherited);
        const std::string socket = m_Runtime.File("vorn_logging_service_mailslot");
        for (int i = 0; i < 1000 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
        return platform::PathExists(socket);
    }

    // How the game's standard streams are given: standard error to a file;
    // descriptors 0 to 2 closed; as this process has them.
    enum class Streams { File, Closed, Inherited };
    // Starts the game with the row's script; the environment as changed.
    bool StartGame(const std::string& rowScript, const std::vector<std::string>& environment, Streams streams)
    {
        m_Game.Write("scripts/main.lua", std::string(kScript) + rowScript);
        std::vector<std::string> variables = environment;
        variables.push_back("DISPLAY=" + Display());
        variables.push_back("SDL_VIDEODRIVER=" + std::string(m_OnX ? "x11" : "dummy"));
        m_Pid = Spawn({std::string(VORN_BIN_DIR) + "/game/vorn-game"}, variables, streams);
        return m_Pid > 0;
    }

    bool WaitForLine(const std::string& line, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (vorn::test::ReadFileBytes(Log()).find(line) != std::string::npos) return true;
            if (Ended()) return vorn::test::ReadFileBytes(Log()).find(line) != std::string::npos;
            platform::SleepMs(20);
        }
        return false;
    }
    bool Ended() const
    {
        siginfo_t info{};
        return waitid(P_PID, m_Pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_Pid;
    }
    // The exit code, or -1 when the game still ran after the time-out (it is then killed).
    int WaitEnd(int timeoutMs)
    {
        const int status = vorn::test::WaitExit(m_Pid, timeoutMs);
        m_Pid = -1;
        return status;
    }
    // What a sanitizer reported, to standard error or to its log files.
    std::string SanitizerReports() const
    {
        std::string reports;
        const std::string errors = vorn::test::ReadFileBytes(Errors());
        if (errors.find("Sanitizer") != std::string::npos) reports += errors.substr(0, 20000);
        DIR* const folder = opendir(m_Reports.Path().c_str());
        if (!folder) return reports;
        // A file may hold only the statistics of the suppressions used.
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            const std::string report = vorn::test::ReadFileBytes(m_Reports.File(entry->d_name));
            if (report.find("Sanitizer") != std::string::npos || report.find("runtime error") != std::string::npos)
                reports += report;
        }
        closedir(folder);
        return reports;
    }

private:
    pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                Streams streams)
    {
        std::vector<std::string> given = environment;
        given.push_back("XDG_RUNTIME_DIR=" + m_Runtime.Path());
        given.push_back("XDG_DATA_HOME=" + m_Data.Path());
        given.push_back("SDL_AUDIODRIVER=dummy");
        // A report must reach the test even where standard error does not.
        const char* const asan = getenv("ASAN_OPTIONS");
        given.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":log_path=" + m_Reports.File("asan"));
        const char* const ubsan = getenv("UBSAN_OPTIONS");
        given.push_back("UBSAN_OPTIONS=" + std::string(ubsan ? ubsan : "") + ":log_path=" + m_Reports.File("ubsan"));
        for (char** entry = environ; *entry; ++entry) given.push_back(*entry);
        // The first of each name counts; one given as "NAME=-" is left out.
        std::vector<std::string> variables;
        for (const std::string& variable : given) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool taken = false;
            for (const std::string& v : variables) taken = taken || v.compare(0, name.size(), name) == 0;
            if (!taken) variables.push_back(variable);
        }
        std::vector<char*> envp;
        for (std::string& v : variables)
            if (v.size() < 2 || v.compare(v.size() - 2, 2, "=-") != 0) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams == Streams::File) {
            posix_spawn_file_actions_addopen(&actions, 2, Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else if (streams == Streams::Closed) {
            for (int fd : {0, 1, 2}) posix_spawn_file_actions_addclose(&actions, fd);
        }
        posix_spawn_file_actions_addchdir_np(&actions, m_Game.Path().c_str());
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    bool m_OnX;
    vorn::test::TempFolder m_Runtime, m_Data, m_Game, m_Reports;
    std::unique_ptr<vorn::test::XvfbServer> m_Server;
    pid_t m_Service = -1;
    pid_t m_Pid = -1;
};

struct Row {
    const char* name;
    bool onX;
    const char* script;                      // what the game does besides (a ManageThreads each frame)
    std::vector<std::string> environment;    // "NAME=-" leaves a variable out
    World::Streams streams;
    std::function<void(World&)> beforeStart;  // what stops before the game starts
    // What stops once the game runs; false when the game cannot be closed
    // after it (it ends by itself).
    std::function<void(World&)> whileRunning;
    bool close;       // a close request (SIGTERM) follows
    int exitCode;
    bool hookSaves;
    const char* line;        // in the log or on standard error ("{display}" for the display's name)
    int endsWithinMs;        // from the close, or from the start when there is none
};

std::string WithDisplay(std::string text, const std::string& display)
{
    const std::string mark = "{display}";
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), display);
    return text;
}

const char* const kModeChanges = R"lua(
local modeFrame = 0
function ManageThreads()
    modeFrame = modeFrame + 1
    if modeFrame % 2 == 0 then
        vorn.core.g_Application.ChangeScreenMode(false, true, 800, 600)
    else
        vorn.core.g_Application.ChangeScreenMode(false, true, 640, 480)
    end
end
)lua";

const Row kRows[] = {
    {"no display", false, "", {"DISPLAY=-", "SDL_VIDEODRIVER=-"}, World::Streams::File, nullptr, nullptr, false, 1,
     false,
     "vorn-game: start-up failed: The game's window could not be made: there is no display: DISPLAY is not set",
     60000},
    {"a display that never answers", true, "", {}, World::Streams::File, [](World& w) { w.Server().Freeze(); },
     nullptr, false, 1, false,
     "vorn-game: start-up failed: The game's window could not be made: the display {display} does not answer", 30000},
    {"a display that stops answering at the menu", true, "", {}, World::Streams::File, nullptr,
     [](World& w) {
         platform::SleepMs(300);
         w.Server().Freeze();
         platform::SleepMs(300);
     },
     true, 1, true, "vorn-game: the display {display} stopped answering while a close request waited",
     kCloseEndsWithinMs},
    {"a display that stops answering while the screen mode changes", true, kModeChanges, {}, World::Streams::File,
     nullptr,
     [](World& w) {
         platform::SleepMs(500);
         w.Server().Freeze();
         platform::SleepMs(300);
     },
     true, 1, true, "vorn-game: the display {display} stopped answering while a close request waited",
     kCloseEndsWithinMs},
    {"another client destroys the game's window", true, "", {}, World::Streams::File, nullptr,
     [](World& w) {
         EXPECT_EQ(vorn::test::DestroyWindowsOf(w.Display(), w.GamePid()), 1);
         platform::SleepMs(1500);
         EXPECT_FALSE(w.Ended()) << "the game ended when its window was destroyed";
     },
     true, 0, true, "core WARNING The display {display} refused a request: ", kCloseEndsWithinMs},
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class OutsideTheProcess : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST_P(OutsideTheProcess, WhatStopsKeepsTheGamesBoundsAndACloseKeepsItsSaves)
{
    const Row& row = GetParam();
    // An orphan the game leaves would come to this process, where it is seen.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    {
        World world(row.onX);
        if (world.Skipped()) GTEST_SKIP() << "no Xvfb installed: no display for this row";
        ASSERT_EQ(world.Failure(), "");
        ASSERT_TRUE(world.StartService());
        if (row.beforeStart) row.beforeStart(world);
        ASSERT_TRUE(world.StartGame(row.script, row.environment, row.streams));
        Clock::time_point from = Clock::now();
        if (row.whileRunning) {
            ASSERT_TRUE(world.WaitForLine("lua INFO Run of the test game", 60000))
                << vorn::test::ReadFileBytes(world.Log()) << vorn::test::ReadFileBytes(world.Errors());
            row.whileRunning(world);
        }
        if (row.close) {
            from = Clock::now();
            kill(world.GamePid(), SIGTERM);
        }
        const int status = world.WaitEnd(row.endsWithinMs);
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
        const std::string errors = vorn::test::ReadFileBytes(world.Errors());
        platform::SleepMs(300);  // the last lines on their way to the log
        const std::string log = vorn::test::ReadFileBytes(world.Log());
        const std::string context = "\n--- log:\n" + log.substr(log.size() > 8000 ? log.size() - 8000 : 0) +
                                    "\n--- standard error:\n" + errors.substr(0, 8000);
        EXPECT_EQ(status, row.exitCode) << "after " << tookMs << " ms" << context;
        const std::string line = WithDisplay(row.line, world.Display());
        EXPECT_TRUE(log.find(line) != std::string::npos || errors.find(line) != std::string::npos)
            << "no line \"" << line << "\"" << context;
        EXPECT_EQ(vorn::test::ReadFileBytes(world.Game().File("saved.txt")), row.hookSaves ? "saved" : "")
            << context;
        EXPECT_EQ(world.SanitizerReports(), "");
        // The display's refusals are told once for each kind.
        for (size_t at = 0; (at = log.find("refused a request: ", at)) != std::string::npos; ++at) {
            const std::string told = log.substr(at, log.find('\n', at) - at);
            EXPECT_EQ(log.find(told, at + 1), std::string::npos) << "told twice: " << told;
        }
        for (const char* text : {"Xlib:", "XIO:", "X Error of failed request", "X connection to",
                                 "outside every guarded call"})
            EXPECT_EQ(errors.find(text), std::string::npos) << text << context;
    }
    EXPECT_EQ(vorn::test::ChildLeftBehind(), 0) << "a process of the game was left";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutsideTheProcess, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (!std::isalnum(static_cast<unsigned char>(*c))) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
                                 upper = false;
                             }
                             return name;
                         });
