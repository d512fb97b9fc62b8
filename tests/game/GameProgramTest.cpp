#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "tests/game/DemoSupport.h"
#include "tests/support/FailingFinalizer.h"
#include "tests/support/ProcessEnd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

extern char** environ;

namespace {

// Standard error goes to errorFile when one is given; standard output and
// error go to outputFd when one is given.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
            const std::string& errorFile = "", int outputFd = -1)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outputFd >= 0)
        for (int fd : {1, 2}) posix_spawn_file_actions_adddup2(&actions, outputFd, fd);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

using vorn::test::WaitExit;

// Waits for the text in the file, from the byte at "from" on.
bool WaitForText(const std::string& file, const std::string& text, int timeoutMs, size_t from = 0)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (vorn::test::ReadFileBytes(file).find(text, from) != std::string::npos) return true;
        platform::SleepMs(20);
    }
    return false;
}

// The same while the process runs: false as soon as it has ended (it is left to be waited for).
bool WaitForTextWhileRunning(pid_t pid, const std::string& file, const std::string& text, int timeoutMs,
                             size_t from = 0)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (vorn::test::ReadFileBytes(file).find(text, from) != std::string::npos) return true;
        siginfo_t info{};
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return false;
        platform::SleepMs(20);
    }
    return false;
}

// The game program in a game folder of its own, its log going to a log
// service of the test.
class GameProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", m_Data.Path().c_str(), 1);
        m_Game.Write("game.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<settings product=\"EndToEnd\" version=\"100\"/>\n");
        m_Service = Spawn(std::string(VORN_BIN_DIR) + "/tools/vorn-logservice", {"-o", Log()}, m_Game.Path());
        ASSERT_GT(m_Service, 0);
        const std::string socket = m_Runtime.File("vorn_logging_service_mailslot");
        for (int i = 0; i < 500 && !platform::PathExists(socket); ++i) platform::SleepMs(10);
        ASSERT_TRUE(platform::PathExists(socket));
    }
    void TearDown() override
    {
        kill(m_Service, SIGTERM);
        WaitExit(m_Service, 5000);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    std::string Log() const { return m_Game.File("log.txt"); }
    // The game's first script: Init logs on the "lua" channel, and closing
    // the window is put to quest.OnClose, which logs its answer.
    void WriteMainScript(bool allowClose)
    {
        const std::string answer = allowClose ? "true" : "false";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n"
                     "function Run() log.LogString(vorn.core.CLogClient.Info, 'Run of the test game') end\n"
                     "quest = { OnClose = function()\n"
                     "    log.LogString(vorn.core.CLogClient.Info, 'OnClose answers " +
                         answer +
                         "')\n"
                         "    return " +
                         answer +
                         "\n"
                         "end }\n");
    }
    pid_t StartGame(const std::string& errorFile = "", int outputFd = -1)
    {
        return Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), errorFile, outputFd);
    }
    // The same with a library preloaded into the game, before the address
    // sanitizer's runtime.
    pid_t StartPreloaded(const char* library, const std::string& errorFile)
    {
        const char* const sanitizer = getenv("ASAN_OPTIONS");
        const std::string kept = sanitizer ? sanitizer : "";
        setenv("LD_PRELOAD", library, 1);
        setenv("ASAN_OPTIONS", (kept + ":verify_asan_link_order=0").c_str(), 1);
        const pid_t game = StartGame(errorFile);
        unsetenv("LD_PRELOAD");
        if (sanitizer) setenv("ASAN_OPTIONS", kept.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");
        return game;
    }
    // The same with an exit handler, run after the game's own, that does what
    // is asked (ExitHandler.c); "" asks nothing.
    pid_t StartWithExitHandler(const char* asked, const std::string& errorFile)
    {
        setenv("VORN_TEST_EXIT_HANDLER", asked, 1);
        const pid_t game = StartPreloaded(VORN_EXIT_HANDLER, errorFile);
        unsetenv("VORN_TEST_EXIT_HANDLER");
        return game;
    }

    vorn::test::TempFolder m_Runtime, m_Data, m_Game;
    pid_t m_Service = -1;
};

}  // namespace

TEST_F(GameProgram, RunsAndEndsCleanlyOnSigterm)
{
    WriteMainScript(true);
    const pid_t game = StartGame();
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForText(Log(), "core TRACE Screen mode changed.", 20000)) << vorn::test::ReadFileBytes(Log());
    ASSERT_TRUE(WaitForText(Log(), "lua INFO Init of the test game", 20000)) << vorn::test::ReadFileBytes(Log());
    platform::SleepMs(300);
    ASSERT_EQ(kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    EXPECT_TRUE(WaitForText(Log(), "lua INFO OnClose answers true", 5000)) << vorn::test::ReadFileBytes(Log());
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    const std::string log = vorn::test::ReadFileBytes(Log());
    EXPECT_LT(log.find("core INFO Shutting down..."), log.find("core INFO Shutdown complete"));
}

TEST_F(GameProgram, ScriptsMayRefuseToCloseTheWindow)
{
    WriteMainScript(false);
    const pid_t game = StartGame();
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForText(Log(), "lua INFO Init of the test game", 20000)) << vorn::test::ReadFileBytes(Log());
    ASSERT_EQ(kill(game, SIGTERM), 0);
    ASSERT_TRUE(WaitForText(Log(), "lua INFO OnClose answers false", 20000)) << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(waitpid(game, nullptr, WNOHANG), 0);  // the close request was consumed
    // The end of the session shuts down whatever the scripts say. It is sent
    // once the game runs its loop, which then answers within the answer time
    // even on a loaded machine (a start still loading may not).
    ASSERT_TRUE(WaitForText(Log(), "lua INFO Run of the test game", 20000)) << vorn::test::ReadFileBytes(Log());
    ASSERT_EQ(kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
}

TEST_F(GameProgram, ACloseSignalDuringALongStartUpEndsTheGameWithZero)
{
    // The first script's Init never returns: no message is ever pumped.
    m_Game.Write("scripts/main.lua",
                 "local log = vorn.lua.GetLog()\n"
                 "function Init()\n"
                 "    log.LogString(vorn.core.CLogClient.Info, 'Init of the test game')\n"
                 "    while true do end\n"
                 "end\n"
                 "quest = { OnClose = function() return true end }\n");
    const pid_t game = StartGame();
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForText(Log(), "lua INFO Init of the test game", 20000)) << vorn::test::ReadFileBytes(Log());
    ASSERT_EQ(kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    EXPECT_TRUE(WaitForText(
        Log(), "core WARNING Close request unanswered for 1000 ms: the game ends without its close hook", 5000))
        << vorn::test::ReadFileBytes(Log());
}

namespace {

// The close hooks' first save in the cases below.
const char* const kSaveFirst =
    "    local save = assert(io.open('saved.txt', 'w'))\n"
    "    save:write('saved')\n"
    "    save:close()\n";

// A first script whose Init and Run log and whose close hook saves first,
// then goes on as given.
std::string ScriptSavingOnClose(const std::string& thenHook)
{
    return std::string("local log = vorn.lua.GetLog()\n"
                       "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n"
                       "function Run() log.LogString(vorn.core.CLogClient.Info, 'Run of the test game') end\n"
                       "quest = { OnClose = function()\n") +
           kSaveFirst + thenHook + "end }\n";
}

}  // namespace

// A script's os.exit ends the game at once with the code it gives, wherever
// the script calls it: the close hook does not run (a script that wants its
// saves saves first), the log says so, and nothing the exit frees is used.
TEST_F(GameProgram, AScriptsOsExitEndsTheGameAtOnceWithItsCode)
{
    struct Case {
        const char* where;
        std::string script;
        bool close;  // the game is asked to close once it runs
        int code;
    };
    const char* const hooks = "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n";
    const Case cases[] = {
        {"at load time", "os.exit(3)\n", false, 3},
        {"in Run", "function Run() os.exit(4) end\nquest = { OnClose = function() return true end }\n", false, 4},
        {"in the close hook",
         "function Run() log.LogString(vorn.core.CLogClient.Info, 'Run of the test game') end\n"
         "quest = { OnClose = function()\n" +
             std::string(kSaveFirst) +
             "    os.exit()\n"
             "end }\n",
         true, 0},
    };
    for (const Case& c : cases) {
        m_Game.Write("scripts/main.lua", std::string("local log = vorn.lua.GetLog()\n") + hooks + c.script);
        const size_t logStart = vorn::test::ReadFileBytes(Log()).size();
        const std::string errors = m_Game.File("stderr.txt");
        const pid_t game = StartGame(errors);
        ASSERT_GT(game, 0);
        if (c.close) {
            ASSERT_TRUE(WaitForTextWhileRunning(game, Log(), "lua INFO Run of the test game", 20000))
                << c.where << "\n" << vorn::test::ReadFileBytes(Log());
            kill(game, SIGTERM);
        }
        EXPECT_EQ(WaitExit(game, 20000), c.code) << c.where << "\n" << vorn::test::ReadFileBytes(errors);
        EXPECT_EQ(vorn::test::ReadFileBytes(errors).find("Sanitizer"), std::string::npos)
            << c.where << "\n" << vorn::test::ReadFileBytes(errors);
        EXPECT_TRUE(WaitForText(
            Log(), "lua WARNING A script ends the game by os.exit with exit code " + std::to_string(c.code), 5000))
            << c.where << "\n" << vorn::test::ReadFileBytes(Log());
        const std::string log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        EXPECT_EQ(log.find("Shutting down"), std::string::npos) << c.where << "\n" << log;
        if (c.close) {
            EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved") << c.where;
        }
    }
}

// Standard output and error in a pipe whose reader has gone (a launcher that
// ended, a pager the player quit): what the game writes there fails, and the
// game goes on, closes with its close hook and ends with zero.
TEST_F(GameProgram, WritesToAPipeWhoseReaderHasGoneFailAndTheGameGoesOn)
{
    m_Game.Write("scripts/main.lua",
                 "local log = vorn.lua.GetLog()\n"
                 "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n"
                 "function Run()\n"
                 "    print(string.rep('x', 200000))\n"
                 "    io.stdout:flush()\n"
                 "    io.stderr:write('to standard error\\n')\n"
                 "    log.LogString(vorn.core.CLogClient.Info, 'Run of the test game wrote')\n"
                 "end\n"
                 "quest = { OnClose = function()\n" +
                     std::string(kSaveFirst) +
                 "    return true\n"
                 "end }\n");
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    const pid_t game = StartGame("", fds[1]);
    close(fds[1]);
    ASSERT_GT(game, 0);
    const bool wrote = WaitForTextWhileRunning(game, Log(), "lua INFO Run of the test game wrote", 20000);
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    EXPECT_TRUE(wrote) << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved");
    EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
}

// A close hook that never returns keeps the game after one signal, longer
// than the way out's bound, which starts only when the hook returns. A second
// signal ends the game before the hook returns: the line says the hook ran,
// as its first saves are on disk.
TEST_F(GameProgram, ASecondSignalWhileTheCloseHookSavesSaysTheHookRan)
{
    m_Game.Write("scripts/main.lua", ScriptSavingOnClose("    log.LogString(vorn.core.CLogClient.Info, "
                                                         "'OnClose saved its first file')\n"
                                                         "    while true do end\n"));
    const pid_t game = StartGame();
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForTextWhileRunning(game, Log(), "lua INFO Run of the test game", 20000))
        << vorn::test::ReadFileBytes(Log());
    kill(game, SIGTERM);
    const bool saving = WaitForTextWhileRunning(game, Log(), "lua INFO OnClose saved its first file", 20000);
    platform::SleepMs(platform::kShutdownBoundMs + 1000);
    siginfo_t ended{};
    waitid(P_PID, game, &ended, WEXITED | WNOHANG | WNOWAIT);
    EXPECT_EQ(ended.si_pid, 0) << "one signal ended the game";
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(saving) << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved");
    EXPECT_TRUE(WaitForText(Log(),
                            "core WARNING Close request unanswered for 1000 ms while the scripts' close hook runs: "
                            "the game ends before the hook returns",
                            5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(Log()).find("without its close hook"), std::string::npos);
}

// Once the close hook has let the game close, nothing the game waits for on
// its way out keeps it: a download whose writer is stuck in open() (a hung
// network mount, played by a preloaded library), a script's finalizer that
// never returns, and two downloads stuck writing into a folder whose writes
// and removals never return, whose temporary files the end then cannot
// remove, are cut short at the bound. The hook's saves are on disk, the game
// ends with zero, and one line names what it did not wait for. One signal is
// enough; a second one meanwhile says that the hook ran.
TEST_F(GameProgram, AWayOutStuckAfterTheCloseHookEndsWithinItsBound)
{
    netpeer::PeerServer server([](netpeer::PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnews");
    });
    ASSERT_TRUE(server.Start());
    // What Run says to start a download of a client of this name into the file.
    const auto download = [port = std::to_string(server.GetPort())](const std::string& client,
                                                                    const std::string& file) {
        return "    " + client + " = vorn.gui.CreateHTTPClient('" + client + "', false)\n    " + client +
               ".Get('http://127.0.0.1:" + port + "/news.txt', '" + file + "', true)\n";
    };
    struct Case {
        const char* name;
        std::string run;                // what Run starts
        std::vector<std::string> held;  // the files stuck writers mark themselves with
        const char* wait;               // what the line names
        bool secondSignal;
        std::vector<std::string> tried;  // the files the end's stuck steps mark themselves with
    };
    const Case cases[] = {
        {"a download held in open()",
         download("held", "downloads/held-download.txt"),
         {"downloads/held-in-open"},
         "the worker of an HTTP request",
         true,
         {}},
        {"a finalizer that never returns",
         "    kept = newproxy(true)\n"
         "    getmetatable(kept).__gc = function() while true do end end\n",
         {},
         "the scripts' finalizers",
         true,
         {}},
        {"two downloads into a hung folder",
         download("first", "hung-folder/first.txt") + download("second", "hung-folder/second.txt"),
         {"hung-folder/first.txt.held-in-write", "hung-folder/second.txt.held-in-write"},
         "the worker of an HTTP request",
         false,
         {"hung-folder/first.txt.held-in-unlink", "hung-folder/second.txt.held-in-unlink"}},
    };
    for (const Case& c : cases) {
        const std::string tag = std::string(" (") + c.name + ")";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "function Init() end\n"
                     "function Run()\n" +
                         c.run + "    log.LogString(vorn.core.CLogClient.Info, 'Run" + tag +
                         "')\n"
                         "end\n"
                         "quest = { OnClose = function()\n" +
                         kSaveFirst + "    log.LogString(vorn.core.CLogClient.Info, 'OnClose saved" + tag +
                         "')\n"
                         "    return true\n"
                         "end }\n");
        std::filesystem::remove(m_Game.File("saved.txt"));
        const size_t logStart = vorn::test::ReadFileBytes(Log()).size();
        const std::string errors = m_Game.File("stderr.txt");
        const pid_t game = StartPreloaded(VORN_HUNG_FILES, errors);
        ASSERT_GT(game, 0);
        bool stuck = WaitForTextWhileRunning(game, Log(), "lua INFO Run" + tag, 20000);
        for (const std::string& held : c.held) {
            for (int waited = 0; stuck && !platform::PathExists(m_Game.File(held)); waited += 20) {
                stuck = waited < 20000;
                platform::SleepMs(20);
            }
        }
        kill(game, SIGTERM);
        const bool saved = WaitForTextWhileRunning(game, Log(), "lua INFO OnClose saved" + tag, 20000);
        if (c.secondSignal) kill(game, SIGTERM);
        EXPECT_EQ(WaitExit(game, 20000), 0) << c.name;
        EXPECT_TRUE(stuck) << c.name << "\n" << vorn::test::ReadFileBytes(Log());
        EXPECT_TRUE(saved) << c.name << "\n" << vorn::test::ReadFileBytes(Log());
        EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved") << c.name;
        for (const std::string& tried : c.tried) EXPECT_TRUE(platform::PathExists(m_Game.File(tried))) << tried;
        const std::string cut = "core WARNING The shutdown did not finish within 1500 ms, at the application's "
                                "teardown: the process ends without waiting for ";
        std::string log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        for (int waited = 0; waited < 5000 && log.find(cut) == std::string::npos; waited += 20) {
            platform::SleepMs(20);
            log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        }
        const size_t line = log.find(cut);
        ASSERT_NE(line, std::string::npos) << c.name << "\n" << log;
        const std::string said = log.substr(line, log.find('\n', line) - line);
        EXPECT_NE(said.find(c.wait), std::string::npos) << c.name << "\n" << said;
        EXPECT_EQ(log.find(cut, line + 1), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("without its close hook"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(vorn::test::ReadFileBytes(errors).find("Sanitizer"), std::string::npos)
            << c.name << "\n" << vorn::test::ReadFileBytes(errors);
    }
}

// Downloads stuck writing into a hung folder (a network mount whose server is
// gone, played by a preloaded library) keep their temporary files pending,
// however many they are: none of them keeps the close hook's save in the
// healthy saves folder from being made, and the game ends within its bound.
TEST_F(GameProgram, DownloadsStuckOnAHungFolderKeepNoSaveFromBeingMade)
{
    netpeer::PeerServer server([](netpeer::PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnews");
    });
    // Every download connects at once.
    ASSERT_TRUE(server.Start("127.0.0.1", 0, 256));
    for (const int downloads : {64, 65, 200}) {
        const std::string tag = " (" + std::to_string(downloads) + " downloads)";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "function Init() end\n"
                     "clients = {}\n"
                     "function Run()\n"
                     "    for i = 1, " +
                         std::to_string(downloads) +
                         " do\n"
                         "        clients[i] = vorn.gui.CreateHTTPClient('dl-' .. i, false)\n"
                         "        clients[i].Get('http://127.0.0.1:" +
                         std::to_string(server.GetPort()) +
                         "/news.txt', 'hung-folder/dl-' .. i .. '.bin', true)\n"
                         "    end\n"
                         "    log.LogString(vorn.core.CLogClient.Info, 'Run" +
                         tag +
                         "')\n"
                         "end\n"
                         "quest = { OnClose = function()\n"
                         "    tesk.g_RecordTable.Instance().Save()\n"
                         "    log.LogString(vorn.core.CLogClient.Info, 'OnClose saved" +
                         tag +
                         "')\n"
                         "    return true\n"
                         "end }\n");
        std::filesystem::remove_all(m_Game.File("hung-folder"));
        std::filesystem::remove_all(m_Data.Path());
        std::filesystem::create_directory(m_Data.Path());
        const size_t logStart = vorn::test::ReadFileBytes(Log()).size();
        const std::string errors = m_Game.File("stderr.txt");
        const pid_t game = StartPreloaded(VORN_HUNG_FILES, errors);
        ASSERT_GT(game, 0);
        bool stuck = WaitForTextWhileRunning(game, Log(), "lua INFO Run" + tag, 20000, logStart);
        for (int i = 1; i <= downloads && stuck; ++i) {
            const std::string held = m_Game.File("hung-folder/dl-" + std::to_string(i) + ".bin.held-in-write");
            for (int waited = 0; stuck && !platform::PathExists(held); waited += 20) {
                stuck = waited < 20000;
                platform::SleepMs(20);
            }
        }
        kill(game, SIGTERM);
        const bool hooked = WaitForTextWhileRunning(game, Log(), "lua INFO OnClose saved" + tag, 20000, logStart);
        EXPECT_EQ(WaitExit(game, 20000), 0) << downloads;
        const std::string log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        EXPECT_TRUE(stuck) << downloads << "\n" << log;
        EXPECT_TRUE(hooked) << downloads << "\n" << log;
        std::vector<std::string> saved;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Data.Path()))
            if (entry.path().filename() == "records.xml") saved.push_back(entry.path().parent_path().filename());
        EXPECT_EQ(saved, std::vector<std::string>{"saves"}) << downloads << "\n" << log;
        EXPECT_EQ(log.find("Cannot open file to save"), std::string::npos) << downloads << "\n" << log;
        EXPECT_EQ(log.find("cannot write the file"), std::string::npos) << downloads << "\n" << log;
        EXPECT_EQ(vorn::test::ReadFileBytes(errors).find("Sanitizer"), std::string::npos)
            << downloads << "\n"
            << vorn::test::ReadFileBytes(errors);
    }
}

// An exit handler that never returns (one the game runs after its own,
// played by a preloaded library) is cut at the bound, which names the step;
// in a build with LeakSanitizer the cut first lets the leak check the exit
// handlers would have run, so that a leak on the way out still fails the
// game there.
TEST_F(GameProgram, AnExitHandlerThatNeverReturnsIsCutAfterTheLeakCheck)
{
#if defined(__SANITIZE_ADDRESS__)
    const char* const options = getenv("ASAN_OPTIONS");
    const bool leakCheck = !options || !std::strstr(options, "detect_leaks=0");
#else
    const bool leakCheck = false;
#endif
    struct Case {
        const char* asked;  // what the exit handler does
        bool leaks;
    };
    const Case cases[] = {{"leak hang", true}, {"hang", false}};
    for (const Case& c : cases) {
        const std::string run = std::string("Run (") + c.asked + ")";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "function Init() end\n"
                     "function Run() log.LogString(vorn.core.CLogClient.Info, '" +
                         run +
                         "') end\n"
                         "quest = { OnClose = function() return true end }\n");
        const std::string errors = m_Game.File("stderr.txt");
        const pid_t game = StartWithExitHandler(c.asked, errors);
        ASSERT_GT(game, 0);
        const bool running = WaitForTextWhileRunning(game, Log(), "lua INFO " + run, 20000);
        kill(game, SIGTERM);
        const int status = WaitExit(game, 60000);
        ASSERT_TRUE(running) << c.asked << "\n" << vorn::test::ReadFileBytes(Log());
        const std::string said = vorn::test::ReadFileBytes(errors);
        EXPECT_NE(said.find("vorn-game: The exit did not finish within 1500 ms, at the exit handlers: the process "
                            "ends without waiting for the rest of it\n"),
                  std::string::npos)
            << c.asked << "\n"
            << said;
        if (leakCheck && c.leaks) {
            EXPECT_NE(status, 0) << c.asked;
            EXPECT_NE(said.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << c.asked << "\n"
                                                                                                   << said;
        } else {
            EXPECT_EQ(status, 0) << c.asked << "\n" << said;
            EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << c.asked << "\n" << said;
        }
    }
}

// "Shutdown complete" is the last line of the game's way out, and only one
// that finished says it: a finalizer run when the scripts close logs before
// it; a way out cut short at a finalizer that never returns says only the
// cut's line; one cut at an exit handler, after the game's own shutdown, says
// it, and then that the exit did not finish.
TEST_F(GameProgram, OnlyAWayOutThatFinishedSaysShutdownCompleteAndLast)
{
    const std::string shuttingDown = "core INFO Shutting down...", finalizer = "lua INFO the finalizer runs",
                      complete = "core INFO Shutdown complete",
                      cut = "core WARNING The shutdown did not finish within 1500 ms, at the application's teardown: "
                            "the process ends without waiting for the scripts' finalizers\n",
                      exitCut = "vorn-game: The exit did not finish within 1500 ms, at the exit handlers: the process "
                                "ends without waiting for the rest of it\n";
    const std::string marks[] = {shuttingDown, finalizer, complete, cut};
    struct Case {
        const char* name;
        const char* finalizer;           // what the finalizer does after its line
        const char* exitHandler;         // what an exit handler run after the game's does; "": there is none
        std::vector<std::string> lines;  // the lines of the way out in the log, in their order
        const std::string* said;         // on standard error; null: nothing of the way out
    };
    const Case cases[] = {
        {"a finalizer that returns", "", "", {shuttingDown, finalizer, complete}, nullptr},
        {"a finalizer that never returns", "while true do end", "", {shuttingDown, finalizer, cut}, nullptr},
        {"an exit handler that never returns", "", "hang", {shuttingDown, finalizer, complete}, &exitCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = std::string("Run (") + c.name + ")";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "function Init() end\n"
                     "function Run()\n"
                     "    kept = newproxy(true)\n"
                     "    getmetatable(kept).__gc = function()\n"
                     "        log.LogString(vorn.core.CLogClient.Info, 'the finalizer runs')\n"
                     "        " +
                         std::string(c.finalizer) +
                         "\n"
                         "    end\n"
                         "    log.LogString(vorn.core.CLogClient.Info, '" +
                         run +
                         "')\n"
                         "end\n"
                         "quest = { OnClose = function() return true end }\n");
        const size_t logStart = vorn::test::ReadFileBytes(Log()).size();
        const std::string errors = m_Game.File("stderr.txt");
        const pid_t game = StartWithExitHandler(c.exitHandler, errors);
        ASSERT_GT(game, 0);
        const bool running = WaitForTextWhileRunning(game, Log(), "lua INFO " + run, 20000);
        kill(game, SIGTERM);
        EXPECT_EQ(WaitExit(game, 60000), 0);
        ASSERT_TRUE(running) << vorn::test::ReadFileBytes(Log());
        // The log service may write the last line an instant after the game ended.
        WaitForText(Log(), c.lines.back(), 5000, logStart);
        // The lines of the way out, and every script line after "Shutdown complete".
        std::vector<std::string> seen;
        bool shutDown = false;
        std::istringstream lines(vorn::test::ReadFileBytes(Log()).substr(logStart));
        for (std::string line; std::getline(lines, line);) {
            line += '\n';
            const auto mark = std::find_if(std::begin(marks), std::end(marks), [&line](const std::string& m) {
                return line.find(m) != std::string::npos;
            });
            if (mark != std::end(marks)) seen.push_back(*mark);
            else if (shutDown && line.find(" lua ") != std::string::npos) seen.push_back(line);
            shutDown = shutDown || line.find(complete) != std::string::npos;
        }
        const std::string log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        EXPECT_EQ(seen, c.lines) << log;
        const bool cutShort = c.lines.back() == cut;
        EXPECT_EQ(log.find("The shutdown did not finish") != std::string::npos, cutShort) << log;
        const std::string said = vorn::test::ReadFileBytes(errors);
        EXPECT_EQ(said.find("The shutdown did not finish") != std::string::npos, cutShort) << said;
        if (c.said) EXPECT_NE(said.find(*c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    }
}

namespace {

// The processes whose parent is this one.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    if (!processes) return children;
    while (const dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (id <= 0 || *end != '\0') continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(static_cast<pid_t>(id));
    }
    closedir(processes);
    return children;
}

// Gone, or ended and waited for here (this process takes in orphans while it
// is a subreaper) within the time-out.
bool ProcessEnds(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        waitpid(pid, nullptr, WNOHANG);
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        platform::SleepMs(10);
    }
    return false;
}

}  // namespace

// A font of boxes for the X server: the message box under X draws with a
// core font, and the machine may have none installed.
void WriteBoxFont(vorn::test::TempFolder& folder)
{
    const char* const charsets[][3] = {{"iso10646-1", "ISO10646", "u.bdf"}, {"iso8859-1", "ISO8859", "l.bdf"}};
    std::string dir = std::to_string(std::size(charsets)) + "\n";
    for (const auto& charset : charsets) {
        const std::string name = std::string("-misc-box-medium-r-normal--13-120-75-75-c-60-") + charset[0];
        std::string bdf = "STARTFONT 2.1\nFONT " + name +
                          "\nSIZE 12 75 75\nFONTBOUNDINGBOX 6 13 0 -2\nSTARTPROPERTIES 4\nCHARSET_REGISTRY \"" +
                          charset[1] + "\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 11\nFONT_DESCENT 2\nENDPROPERTIES\n"
                          "CHARS 95\n";
        for (int code = 32; code < 127; ++code) {
            bdf += "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
                   "\nSWIDTH 480 0\nDWIDTH 6 0\nBBX 6 13 0 -2\nBITMAP\n";
            for (int row = 0; row < 13; ++row) bdf += row == 0 || row == 12 ? "FC\n" : "84\n";
            bdf += "ENDCHAR\n";
        }
        folder.Write(charset[2], bdf + "ENDFONT\n");
        dir += std::string(charset[2]) + " " + name + "\n";
    }
    folder.Write("fonts.dir", dir);
}

// Under X the "Lua Error!" box is shown by a child process of the game. A
// close by signal the game cannot answer (the box waits) ends that child with
// the game: no box, no window and no lock outlive it, and the next start runs.
TEST_F(GameProgram, ACloseSignalDuringAnErrorBoxUnderXEndsTheBoxWithTheGame)
{
    vorn::test::TempFolder fonts;
    WriteBoxFont(fonts);
    vorn::test::XvfbServer xvfb(640, 480, fonts.Path());
    if (!xvfb.Installed()) GTEST_SKIP() << "no Xvfb installed: the box under X is not shown";
    ASSERT_TRUE(xvfb.Running()) << xvfb.Failure();
    m_Game.Write("scripts/main.lua",
                 "local log = vorn.lua.GetLog()\n"
                 "function Init()\n"
                 "    log.LogString(vorn.core.CLogClient.Info, 'Init of the test game')\n"
                 "    error('a broken start')\n"
                 "end\n"
                 "quest = { OnClose = function() return true end }\n");
    // An orphaned box would come to this process, where it can be seen and ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const char* const driver = getenv("SDL_VIDEODRIVER");
    const std::string keptDriver = driver ? driver : "";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const pid_t game = StartGame();
    ASSERT_GT(game, 0);
    std::vector<pid_t> box;
    // The error is logged just before the box is shown.
    if (WaitForText(Log(), "a broken start", 60000)) {
        for (int waited = 0; waited < 20000 && box.empty(); waited += 20) {
            box = ChildrenOf(game);
            if (box.empty()) platform::SleepMs(20);
        }
    }
    kill(game, SIGTERM);
    const int status = WaitExit(game, 20000);
    bool boxEnded = !box.empty();
    for (const pid_t child : box) boxEnded = ProcessEnds(child, 2000) && boxEnded;

    // The next start takes the lock and runs.
    m_Game.Write("scripts/main.lua",
                 "function Init() vorn.lua.GetLog().LogString(vorn.core.CLogClient.Info, 'the next start runs') end\n"
                 "quest = { OnClose = function() return true end }\n");
    const pid_t next = StartGame();
    const bool nextRuns = next > 0 && WaitForTextWhileRunning(next, Log(), "lua INFO the next start runs", 20000);
    if (next > 0) kill(next, SIGTERM);
    const int nextStatus = next > 0 ? WaitExit(next, 20000) : -1;

    for (const pid_t child : box) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    unsetenv("DISPLAY");
    if (keptDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);

    EXPECT_EQ(box.size(), 1u) << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(boxEnded);
    EXPECT_TRUE(nextRuns) << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(nextStatus, 0) << vorn::test::ReadFileBytes(Log());
}

// The X server going away under the game (a session that ends, a server that
// crashes) asks the game to end: the close hook runs and saves, whatever it
// answers, the log names the cause, and the game ends with one.
TEST_F(GameProgram, ALostDisplayRunsTheCloseHookAndEndsTheGameWithOne)
{
    vorn::test::XvfbServer xvfb(640, 480);
    if (!xvfb.Installed()) GTEST_SKIP() << "no Xvfb installed: no display to lose";
    ASSERT_TRUE(xvfb.Running()) << xvfb.Failure();
    m_Game.Write("scripts/main.lua", ScriptSavingOnClose("    return false\n"));
    const char* const driver = getenv("SDL_VIDEODRIVER");
    const std::string keptDriver = driver ? driver : "";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string errors = m_Game.File("stderr.txt");
    const pid_t game = StartGame(errors);
    const bool running = game > 0 && WaitForTextWhileRunning(game, Log(), "lua INFO Run of the test game", 60000);
    xvfb.Kill();
    const int status = game > 0 ? WaitExit(game, 20000) : -1;
    unsetenv("DISPLAY");
    if (keptDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);

    ASSERT_TRUE(running) << vorn::test::ReadFileBytes(Log()) << vorn::test::ReadFileBytes(errors);
    EXPECT_EQ(status, 1) << vorn::test::ReadFileBytes(errors);
    EXPECT_EQ(vorn::test::ReadFileBytes(errors).find("Sanitizer"), std::string::npos)
        << vorn::test::ReadFileBytes(errors);
    EXPECT_TRUE(WaitForText(Log(),
                            "core WARNING The connection to the display " + xvfb.Display() +
                                " was lost: the scripts' close hook runs, then the game ends",
                            5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved");
    EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
}

namespace {

// The game's programs started meanwhile run on this X server's display.
class OnDisplay {
public:
    explicit OnDisplay(const std::string& display)
    {
        const char* const driver = getenv("SDL_VIDEODRIVER");
        m_Driver = driver ? driver : "";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~OnDisplay()
    {
        unsetenv("DISPLAY");
        if (m_Driver.empty()) unsetenv("SDL_VIDEODRIVER");
        else setenv("SDL_VIDEODRIVER", m_Driver.c_str(), 1);
    }

private:
    std::string m_Driver;
};

// What the standard error of a game that lost its display may not hold: a
// sanitizer's report, or the X library's lines about a dead connection still used.
void ExpectNoReportNorUseOfTheDeadConnection(const std::string& errors, const std::string& name)
{
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << name << "\n" << errors.substr(0, 20000);
    EXPECT_EQ(errors.find("would exceed buffer size"), std::string::npos) << name << "\n" << errors.substr(0, 20000);
    // The box's child process leaves with its display without a word.
    EXPECT_EQ(errors.find("X connection to"), std::string::npos) << name << "\n" << errors.substr(0, 20000);
    EXPECT_LT(errors.size(), 100000u) << name;
}

}  // namespace

// A message box up (its child process has a connection of its own) when the
// display goes: the box's child ends without the game's exit handlers, the
// game's wait for it returns, and the lost display goes as it does at any
// other time: its line, the close hook's saves, exit code one, no process left.
TEST_F(GameProgram, ALostDisplayWhileAMessageBoxIsUpEndsTheBoxAndTheGameWithItsSaves)
{
    vorn::test::TempFolder fonts;
    WriteBoxFont(fonts);
    vorn::test::XvfbServer xvfb(640, 480, fonts.Path());
    if (!xvfb.Installed()) GTEST_SKIP() << "no Xvfb installed: the box under X is not shown";
    ASSERT_TRUE(xvfb.Running()) << xvfb.Failure();
    m_Game.Write("scripts/main.lua",
                 std::string("local log = vorn.lua.GetLog()\n"
                             "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n"
                             "function Run()\n"
                             "    log.LogString(vorn.core.CLogClient.Info, 'A box goes up')\n"
                             "    vorn.misc.MessageBox('Up when the display goes', 'Box', 0)\n"
                             "    log.LogString(vorn.core.CLogClient.Info, 'The box returned')\n"
                             "end\n"
                             "quest = { OnClose = function()\n") +
                     kSaveFirst + "    return false\nend }\n");
    // An orphaned box would come to this process, where it can be seen and ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string errors = m_Game.File("stderr.txt");
    pid_t game = -1;
    {
        const OnDisplay display(xvfb.Display());
        game = StartGame(errors);
    }
    ASSERT_GT(game, 0);
    std::vector<pid_t> box;
    if (WaitForTextWhileRunning(game, Log(), "lua INFO A box goes up", 60000)) {
        for (int waited = 0; waited < 20000 && box.empty(); waited += 20) {
            box = ChildrenOf(game);
            if (box.empty()) platform::SleepMs(20);
        }
    }
    // The box has its window on the server.
    platform::SleepMs(500);
    xvfb.Kill();
    const int status = WaitExit(game, 20000);
    bool boxEnded = !box.empty();
    for (const pid_t child : box) boxEnded = ProcessEnds(child, 2000) && boxEnded;
    for (const pid_t child : box) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);

    ASSERT_EQ(box.size(), 1u) << vorn::test::ReadFileBytes(Log()) << vorn::test::ReadFileBytes(errors);
    EXPECT_EQ(status, 1) << vorn::test::ReadFileBytes(errors).substr(0, 20000);
    EXPECT_TRUE(boxEnded);
    ExpectNoReportNorUseOfTheDeadConnection(vorn::test::ReadFileBytes(errors), "a box up");
    EXPECT_TRUE(WaitForText(Log(),
                            "core WARNING The connection to the display " + xvfb.Display() +
                                " was lost: the scripts' close hook runs, then the game ends",
                            5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved");
    EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
}

// A close hook that changes the screen mode after the display is lost (the
// usual "give the desktop back on close", or the other way) gets its failure
// at once: the hook goes on to its saves and the game ends with one.
TEST_F(GameProgram, ACloseHookThatChangesTheScreenModeAfterALostDisplayEndsPromptlyWithItsSaves)
{
    struct Case {
        const char* name;
        bool fullScreenAtStart;
    } const cases[] = {{"leaves full screen", true}, {"enters full screen", false}};
    for (const Case& c : cases) {
        // A desktop the game's window fits in, windowed.
        vorn::test::XvfbServer xvfb(1280, 1024);
        if (!xvfb.Installed()) GTEST_SKIP() << "no Xvfb installed: no display to lose";
        ASSERT_TRUE(xvfb.Running()) << xvfb.Failure();
        const std::string start = c.fullScreenAtStart ? "true" : "false";
        const std::string atClose = c.fullScreenAtStart ? "false" : "true";
        m_Game.Write("scripts/main.lua",
                     "local log = vorn.lua.GetLog()\n"
                     "local options = tesk.g_GameOptions.Instance()\n"
                     "function Init() log.LogString(vorn.core.CLogClient.Info, 'Init of the test game') end\n"
                     "function Run()\n"
                     "    options.SetFullScreenMode(" +
                         start +
                         ")\n"
                         "    options.ApplyOptionsChanges()\n"
                         "    log.LogString(vorn.core.CLogClient.Info, 'Run of the game that " +
                         c.name +
                         "')\n"
                         "end\n"
                         "quest = { OnClose = function()\n"
                         "    options.SetFullScreenMode(" +
                         atClose +
                         ")\n"
                         "    options.ApplyOptionsChanges()\n" +
                         kSaveFirst + "    return true\nend }\n");
        std::remove(m_Game.File("saved.txt").c_str());
        const std::string errors = m_Game.File("stderr.txt");
        pid_t game = -1;
        {
            const OnDisplay display(xvfb.Display());
            game = StartGame(errors);
        }
        ASSERT_GT(game, 0) << c.name;
        const bool running =
            WaitForTextWhileRunning(game, Log(), std::string("lua INFO Run of the game that ") + c.name, 60000);
        // The mode change has reached the server, and the first frames after it
        // have made SDL's renderer for the new window: the server goes between
        // two calls, not inside one.
        platform::SleepMs(3000);
        xvfb.Kill();
        const int status = WaitExit(game, 20000);

        ASSERT_TRUE(running) << c.name << vorn::test::ReadFileBytes(Log()) << vorn::test::ReadFileBytes(errors);
        EXPECT_EQ(status, 1) << c.name << vorn::test::ReadFileBytes(errors).substr(0, 20000);
        ExpectNoReportNorUseOfTheDeadConnection(vorn::test::ReadFileBytes(errors), c.name);
        EXPECT_EQ(vorn::test::ReadFileBytes(m_Game.File("saved.txt")), "saved") << c.name;
        EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << c.name;
    }
}

TEST_F(GameProgram, SecondInstanceEndsAndTheFirstRunsOn)
{
    WriteMainScript(true);
    const pid_t first = StartGame();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForText(Log(), "core TRACE Screen mode changed.", 20000)) << vorn::test::ReadFileBytes(Log());
    const pid_t second = StartGame();
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 20000), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // still running
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 20000), 0);
}

// Values a game maker's script keeps after their native objects are gone,
// played by the demo game itself: tests/game/gone_in_game.lua follows the
// demo's first script and runs its cases once the menu runs, each after a
// line "gone case: <name>". Each use of a value whose object is gone gives
// exactly one error naming the class, through the state's own error path; a
// value that counts its object answers instead. Values handed to native owners
// (a particle system's timer, the text a window holder is made from) and an
// EndModal with no modal loop running, which the close hook answers, are
// played the same way. The game goes on to the end and closes with 0.
TEST_F(GameProgram, ValuesKeptAfterTheirObjectsAreGoneGiveOneErrorEachAndTheGameGoesOn)
{
    struct Case {
        const char* name;
        const char* error;  // null: the value counts its object and answers
    };
    const Case cases[] = {
        {"a key state after ClearKeyStates", "vorn.misc.anim.CClipObject.KeyState.Time: error - the object is gone."},
        {"a path point after DeletePoint", "vorn.misc.anim.CPath.Point.Pos: error - the object is gone."},
        {"a path given to SetPath, then collected", "vorn.misc.anim.CPathObject.IsClosed: error - the object is gone."},
        {"a texture removed while an image draws it",
         "vorn.graphics.CAnimatedTexture.GetWidth: error - the object is gone."},
        {"a frame of a texture removed", "vorn.graphics.CTexture.GetRect: error - the object is gone."},
        {"a font removed while a label and a text draw with it",
         "vorn.graphics.CFont.GetStringWidth: error - the object is gone."},
        {"a timer found again after Destroy", "vorn.core.CTimer.GetTime: error - the object is gone."},
        {"a settings group removed from its parent", "vorn.core.CSettingsGroup.GetId: error - the object is gone."},
        {"a borrow of a level state closed", "CLua: error - the state 'gone_level' is closed."},
        {"a widget removed from its window", "vorn.gui.CBaseWidget.GetId: error - the object is gone."},
        {"a window taken from the tree", "vorn.gui.CBaseWindow.GetId: error - the object is gone."},
        {"a clip object of a clip loaded again", "vorn.misc.anim.CClipObject.GetPos: error - the object is gone."},
        {"a scene object removed from its scene", nullptr},
        {"a tree node removed from its tree", nullptr},
        {"a selected tree node of a list cleared",
         "vorn.gui.CTreeWidget.boost::intrusive_ptr<CNode>.get: error - the object is gone."},
        {"a time line bar and key point removed", nullptr},
        {"a hint reader's object list cleared", "hobe.CBaseSceneObjectPtrT.get: error - the object is gone."},
        {"a particle system whose timer the script destroys",
         "CTimer::Destroy: the timer, or a timer below it, has an owner."},
        {"a particle system given the game's main timer",
         "CParticleSystem: the timer, or a timer below it, has an owner."},
        {"a window holder made from a text", nullptr},
        {"EndModal on a window that runs no modal loop", nullptr},
    };
    vorn::test::CopyDemo(m_Game);
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) +
                                         vorn::test::ReadFileBytes(VORN_SOURCE_DIR "/tests/game/gone_in_game.lua"));
    // Each error also goes to standard error, with a sanitizer's report, if any.
    const std::string errors = m_Game.File("stderr.txt");
    const pid_t game = Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), errors);
    ASSERT_GT(game, 0);
    const bool done = WaitForTextWhileRunning(game, Log(), "lua INFO gone cases done", 60000);
    ASSERT_EQ(kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(done) << vorn::test::ReadFileBytes(Log()) << vorn::test::ReadFileBytes(errors);
    EXPECT_EQ(vorn::test::ReadFileBytes(errors).find("Sanitizer"), std::string::npos) << vorn::test::ReadFileBytes(errors);
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());

    // The log's error lines and answers, by the case they follow.
    struct Seen {
        std::string name;
        std::vector<std::string> errors;
        bool answered = false;
    };
    std::vector<Seen> seen(1);  // the first holds what comes before the cases, the last what follows them
    std::istringstream log(vorn::test::ReadFileBytes(Log()));
    const std::string caseMark = "lua INFO gone case: ";
    for (std::string line; std::getline(log, line);) {
        if (const size_t at = line.find(caseMark); at != std::string::npos) {
            seen.push_back({line.substr(at + caseMark.size()), {}, false});
        } else if (line.find("lua INFO gone cases done") != std::string::npos) {
            seen.push_back({"the end", {}, false});
        } else if (line.find(" ERROR ") != std::string::npos) {
            seen.back().errors.push_back(line);
        } else if (line.find("lua INFO gone case answers: ") != std::string::npos) {
            seen.back().answered = true;
        }
    }
    ASSERT_EQ(seen.size(), std::size(cases) + 2);
    for (const Seen* outside : {&seen.front(), &seen.back()})
        EXPECT_TRUE(outside->errors.empty()) << outside->errors.front();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Seen& s = seen[i + 1];
        EXPECT_EQ(s.name, c.name);
        std::string errors;
        for (const std::string& e : s.errors) errors += e + "\n";
        if (!c.error) {
            EXPECT_TRUE(s.answered) << c.name;
            EXPECT_TRUE(s.errors.empty()) << c.name << ": " << errors;
            continue;
        }
        ASSERT_EQ(s.errors.size(), 1u) << c.name << ": " << errors;
        EXPECT_NE(s.errors[0].find(std::string("lua ERROR ") + c.error), std::string::npos) << c.name << ": " << errors;
    }
}

TEST(GameStartUp, FailureExitsNonZeroAndSaysWhyOnStandardError)
{
    struct Case {
        const char* settings;
        const char* said;
    } cases[] = {
        {"version=\"1e99\"", "game.xml: settings: \"version\" = \"1e99\" is above 2147483647"},
        {"debug=\"99999999999999999999\"", "game.xml: settings: \"debug\" = \"99999999999999999999\" is above 2147483647"},
        {"debug=\"two\"", "game.xml: settings: \"debug\" = \"two\" is not a number"},
    };
    for (const Case& c : cases) {
        // No log service runs: standard error is the only place to say it.
        vorn::test::TempFolder runtime, data, game;
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        game.Write("game.xml",
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"Broken\" ") +
                       c.settings + "/>\n");
        const std::string errors = game.File("stderr.txt");
        const pid_t pid = Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, game.Path(), errors);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 20000), 1) << c.settings;
        EXPECT_NE(vorn::test::ReadFileBytes(errors).find(c.said), std::string::npos)
            << c.settings << "\n"
            << vorn::test::ReadFileBytes(errors);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
    }
}

namespace {

// What the cases below add to the demo's first script: a table of no hooks
// for a Lua widget, and once the menu runs (after "Run") script calls with
// numbers no call can take, a window of widgets with numbers no layout can
// take, and clips with a particle description asking too much, a chain of
// clips each holding the next and a clip file cut short; each frame of the
// menu draws far off the screen, a box of too many pieces and the clips. A
// call the binding refuses reports its error and returns; each call then
// says "case NAME: done" (or the error it raised).
const char* const kCaseScript = R"lua(
NoHooks = {}
Cases = {}
local caseLog = vorn.lua.GetLog()
local function Case(name, call)
    local ok, err = pcall(call)
    caseLog.LogString(vorn.core.CLogClient.Info, "case " .. name .. ": " .. (ok and "done" or tostring(err)))
end

local demoRun = Run
function Run()
    demoRun()
    local g, m, C = vorn.graphics, vorn.misc, vorn.misc.anim.CClip
    local audio = vorn.core.g_Application.GetAudioManager()
    Case("Color(0/0)", function() return g.Color(0/0) end)
    Case("Color(1e20)", function() return g.Color(1e20) end)
    Case("SetGlobalVolume(nan)", function() audio.SetGlobalVolume(0/0) end)
    Case("Play(nan)", function() Cases.sound = audio.Play("click", 0/0, 0/0, -2, -2, 0/0) end)
    Case("SetVolume(nan)", function() audio.SetVolume(Cases.sound, 0/0, 0, 0) end)
    Case("Play(x_volume)", function() assert(audio.Play("x_volume", -2, -2, -2, -2, -2) == 0, "it plays") end)
    Case("clips", function()
        Cases.clips = {}
        for _, id in ipairs({ "issue_particles", "chain0", "cut_clip" }) do
            local clip = C()
            clip.Load(id)
            clip.Play()
            table.insert(Cases.clips, clip)
        end
    end)
    Cases.frames = 0
end

-- Once the menu has drawn a frame, the widgets move from their holder
-- window onto it; the menu's update does not update its widgets, so this
-- one updates them.
local demoUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    demoUpdate(window)
    if not Cases.frames or Cases.frames == 0 then return end
    if not Cases.widgets then
        Case("window", function()
            local holder = MenuSupport.LoadWindow("issue_cases", "main.lua")
            Cases.widgets = holder.GetWidget("issue_widgets", false)
            holder.RemoveAllWidgets()
            window.AddWidget(Cases.widgets)
            local timeLine = __cast(Cases.widgets.GetWidget("issue_time_line", true).get(), vorn.gui.CTimeLineWidget)
            timeLine.SetScrollValue(false, 3e38)
        end)
    end
    Cases.widgets.Update()
end

local demoDraw = menu.DoDraw
menu.DoDraw = function(window, renderer)
    demoDraw(window, renderer)
    if not Cases.frames then return end
    local g, m = vorn.graphics, vorn.misc
    local resources = vorn.core.g_Application.GetResourceManager()
    local white = g.Color(255, 255, 255, 255)
    renderer.PushState()
    renderer.ApplyMatrix(m.MatrixInvert(renderer.GetMatrix()))
    local first = Cases.frames == 0
    local function Draw(name, call)
        if first then Case(name, call) else call() end
    end
    Draw("sprite at x=1e10", function()
        local sprite = g.CImage("gui_button")
        sprite.SetFlags(g.CImage.FlagIntDest)
        sprite.SetRect(m.FloatRect(1e10, 10, 100, 40))
        sprite.Draw(renderer)
    end)
    Draw("RenderString at x=1e10", function()
        renderer.RenderString(resources.GetFont("white_font_16"), "far", 1e10, 10, -1, -1, 0, white, g.Color(0))
    end)
    Draw("RenderTextureBox 3x3 into 20000x20000", function()
        renderer.RenderTextureBox(resources.GetTexture("gui_button").GetTexture(0), m.FloatRect(0, 0, 20000, 20000),
                                  m.IntRect(0, 0, 3, 3), white)
    end)
    Draw("clips drawn", function()
        for _, clip in ipairs(Cases.clips) do
            clip.Update()
            clip.Draw(renderer)
        end
    end)
    renderer.PopState()
    Cases.frames = Cases.frames + 1
    if Cases.frames == 10 then caseLog.LogString(vorn.core.CLogClient.Info, "cases: 10 frames drawn") end
end
)lua";

// The window of widgets "kCaseScript" loads, and the edit's template.
const char* const kCaseWindow = R"(
  <window id="issue_cases" x="0" y="0" width="736" height="400" moveable="false">
   <image_widget id="issue_widgets" x="0" y="0" width="736" height="400" abs_pos="true">
    <table_widget id="issue_table" table_template="records" width="300" height="40">
      <rows><row><cell width="30" height="20" flex="2147483647"/><cell width="30" height="20" flex="2147483647"/></row></rows>
    </table_widget>
    <edit_widget id="issue_edit" edit_template="issue_insets" text="far" width="150" height="30" />
    <vbox flex="-1"><label_widget id="issue_label" label_template="text" text="flex" width="50" height="20" /></vbox>
    <lua_widget id="issue_hookless" lua="main" lua_overload_table="NoHooks" width="10" height="10" />
    <time_line_widget id="issue_time_line" x="0" y="100" width="736" height="150" abs_pos="true"
                      frames_per_second="25" length="2147483647" step_line="0.0001" font="white_font_16"
                      keypoint_image="editor_key_point" anim_image_normal="gui_bar_frame"
                      anim_image_assigned="gui_bar_fill" anim_bar_image="gui_scroll_track"
                      back_image="gui_list_back" scale_bar_image="gui_scroll_track" thumb_image="gui_slider_knob">
      <button_widget id="button_close" button_template="combo_button" abs_pos="true" />
      <image_widget id="panel_labels" abs_pos="true" x="0" y="0" width="100" height="10" />
      <image_widget id="panel_main" abs_pos="true" x="100" y="0" width="10" height="10">
        <image_widget id="panel_scale" abs_pos="true" x="0" y="0" width="10" height="30" />
        <image_widget id="panel_animations" abs_pos="true" x="0" y="0" width="10" height="10" />
        <image_widget id="panel_animation_bar" abs_pos="true" x="0" y="0" width="10" height="24" />
      </image_widget>
    </time_line_widget>
   </image_widget>
  </window>
</GUI>)";
const char* const kCaseTemplate = R"(
  <edit_template id="issue_insets" font="edit_font_16" back_image="gui_list_back"><insets left="3e9"/></edit_template>
</GUITemplates>)";

// The demo program in a game folder of its own.
class DemoProgram : public GameProgram {
protected:
    void SetUp() override
    {
        GameProgram::SetUp();
        vorn::test::CopyDemo(m_Game);
    }
    void Replace(const std::string& file, const std::string& from, const std::string& to)
    {
        std::string text = vorn::test::ReadFileBytes(m_Game.File(file));
        const size_t at = text.rfind(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        m_Game.Write(file, text);
    }
    // The first part of a file, cut inside an element.
    void WriteCut(const std::string& file, const std::string& text, const std::string& before)
    {
        const size_t at = text.find(before);
        ASSERT_NE(at, std::string::npos) << file << ": " << before;
        m_Game.Write(file, text.substr(0, at));
    }
    // Starts the game with its standard error in a file, waits for the
    // line, closes it by SIGTERM and says its exit status.
    int RunUntil(const std::string& line, int timeoutMs)
    {
        const pid_t game =
            Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
        EXPECT_GT(game, 0);
        if (game <= 0) return -1;
        EXPECT_TRUE(WaitForText(Log(), line, timeoutMs)) << vorn::test::ReadFileBytes(Log());
        kill(game, SIGTERM);
        const int status = WaitExit(game, 30000);
        EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000));
        return status;
    }
    std::string Errors() const { return vorn::test::ReadFileBytes(m_Game.File("stderr.txt")); }
    // Starts the game with its standard error in a file and the hang-up and
    // file-size signals as a terminal gives them; a limit other than 0 caps
    // the size of every file it writes.
    pid_t StartWithFileSizeLimit(rlim_t limit)
    {
        const std::string program = std::string(VORN_BIN_DIR) + "/game/vorn-game";
        const int error = open(m_Game.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (error < 0) return -1;
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit capped{limit, limit};
            if (limit != 0 && setrlimit(RLIMIT_FSIZE, &capped) != 0) _exit(126);
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            sigaction(SIGHUP, &byDefault, nullptr);
            sigaction(SIGXFSZ, &byDefault, nullptr);
            if (chdir(m_Game.Path().c_str()) != 0 || dup2(error, 2) < 0) _exit(126);
            execve(program.c_str(), argv, environ);
            _exit(127);
        }
        close(error);
        return pid;
    }
    // Runs the game under the file-size limit until the menu draws, and
    // closes it by SIGTERM: it ends with 0 and says so. The log of an earlier
    // run does not count.
    void RunToTheMenuAndCloseWithFileSizeLimit(rlim_t limit)
    {
        const size_t from = vorn::test::ReadFileBytes(Log()).size();
        const pid_t game = StartWithFileSizeLimit(limit);
        ASSERT_GT(game, 0);
        const bool running =
            WaitForTextWhileRunning(game, Log(), "lua INFO the menu draws its first frame", 60000, from);
        kill(game, SIGTERM);
        EXPECT_EQ(WaitExit(game, 30000), 0);
        ASSERT_TRUE(running) << vorn::test::ReadFileBytes(Log()) << Errors();
        EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000, from)) << vorn::test::ReadFileBytes(Log());
    }
    // The game's data folder under XDG_DATA_HOME: its company's, then its product's.
    std::string DataFolder() const
    {
        const std::string settings = vorn::test::ReadFileBytes(m_Game.File("game.xml"));
        const auto attribute = [&settings](const std::string& name) {
            const size_t start = settings.find(" " + name + "=\"") + name.size() + 3;
            return settings.substr(start, settings.find('"', start) - start);
        };
        return attribute("company") + "/" + attribute("product");
    }
};

}  // namespace

TEST_F(DemoProgram, EveryBadNumberOrCutFileGivesItsLineAndTheGameGoesOnAndEndsWithZero)
{
    Replace("game.xml", "debug=\"1\"", "debug=\"-1\"");
    Replace("game.xml", "version=\"100\"", "version=\"-1\"");
    Replace("properties/sounds.xml", "</Sounds>",
            "<sound id=\"nan_volume\" file=\"sounds/click.wav\" max_concurrent_sound_play=\"1\" volume=\"nan\"/>\n"
            "<sound id=\"x_volume\" file=\"sounds/click.wav\" max_concurrent_sound_play=\"1\" volume=\"x\"/>\n"
            "</Sounds>");
    Replace("properties/resources.xml", "</Resources>",
            "<group id=\"issue\">\n"
            "<image id=\"huge_grid\" file=\"images/particle.png\" cols=\"4294967296\" rows=\"4294967296\"/>\n"
            "</group>\n</Resources>");
    // A font whose glyph rectangles and advances reach the ends of the int
    // range, and one whose file is cut short.
    const std::string font = vorn::test::ReadFileBytes(m_Game.File("fonts/white_font_16.xml"));
    std::string extreme = font;
    const std::string glyph = "<Char Code=\"!\" Rect=\"2 1 7 19\" Width=\"6\" />";
    ASSERT_NE(extreme.find(glyph), std::string::npos);
    extreme.replace(extreme.find(glyph), glyph.size(),
                    "<Char Code=\"!\" Rect=\"-2147483648 0 2147483647 2147483647\" Width=\"2147483647\" />");
    m_Game.Write("fonts/extreme.xml", extreme);
    WriteCut("fonts/cut.xml", font, "Rect=\"2 1 7 19\"");
    Replace("properties/fonts.xml", "</Fonts>",
            "<font id=\"extreme_font\" file=\"fonts/extreme.xml\" image=\"white_font_16_glyphs\" />\n"
            "<font id=\"cut_font\" file=\"fonts/cut.xml\" image=\"white_font_16_glyphs\" />\n</Fonts>");
    // Particles: a description asking for 16,777,216 particles as large as
    // any window, and a particle file cut short.
    m_Game.Write("properties/particles/issue.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Particles>\n"
                 "<particle id=\"blizzard\" tex_id=\"particle\" emission=\"16777216\" life_time_min=\"2000\" "
                 "life_time_max=\"2000\" max_life_particles=\"16777216\" size=\"1e30 1e30 1e30 0 0\" flags=\"2048\"/>\n"
                 "</Particles>\n");
    WriteCut("properties/particles/cut.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Particles>\n<particle id=\"snow\" emission=\"5\" "
             "life_time_max=\"1000\"/>\n<particle id=\"rain\" emission=\"5\"/>\n</Particles>\n",
             "emission=\"5\"/>");
    // Clips: the particles, a chain of clips each holding the next, a clip file cut short.
    const int kChain = 100;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    m_Game.Write("clips/issue_particles.xml",
                 declaration +
                     "<Clip id=\"issue_particles\" w=\"100\" h=\"100\"><particle id=\"storm\" vis=\"true\" p=\"50 50\" "
                     "py=\"-25 -25 25 -25 25 25 -25 25\" c=\"#255 255 255 255\" p_id=\"blizzard\"/></Clip>");
    for (int i = 0; i < kChain; ++i) {
        const std::string id = "chain" + std::to_string(i);
        const std::string inner =
            i + 1 < kChain ? "<clip vis=\"true\" clip_id=\"chain" + std::to_string(i + 1) + "\"/>" : "";
        m_Game.Write("clips/" + id + ".xml",
                     declaration + "<Clip id=\"" + id + "\" w=\"4\" h=\"4\">" + inner + "</Clip>");
    }
    m_Game.Write("clips/cut_clip.xml", declaration +
                                           "<Clip id=\"cut_clip\" w=\"10\" h=\"20\"><image id=\"knob\" vis=\"true\" "
                                           "a=\"1\"/><image id=\"latch\" vis=\"tr");
    Replace("properties/gui.xml", "</GUI>", kCaseWindow);
    Replace("properties/guitemplates.xml", "</GUITemplates>", kCaseTemplate);
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) + kCaseScript);

    EXPECT_EQ(RunUntil("lua INFO cases: 10 frames drawn", 120000), 0);
    const std::string log = vorn::test::ReadFileBytes(Log());
    const auto count = [&log](const std::string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    const char* const lines[] = {
        // game.xml
        "core WARNING settings: \"debug\" = \"-1\" is below 0; 0 is used",
        "core WARNING settings: \"version\" = \"-1\" is below 0; 0 is used",
        // files cut short
        "core ERROR CSettings::LoadXml: file properties/particles/cut.xml is damaged at line 4, column 21 (offset "
        "127): the file ends inside a tag; what could be read is loaded",
        "core ERROR CSettings::LoadXml: file clips/cut_clip.xml is damaged at line 2, column 95 (offset 133): the file "
        "ends inside a value; what could be read is loaded",
        "core ERROR CSettings::LoadXml: file fonts/cut.xml is damaged at line 5, column 18 (offset 2989): the file "
        "ends inside a tag; what could be read is loaded",
        // sounds.xml, resources.xml and the font
        "core WARNING SetVolume of sound \"nan_volume\": the volume is not a number; ignored",
        "core ERROR Sound \"x_volume\" skipped: sound \"x_volume\": \"volume\" = \"x\" is not a number",
        "lua INFO case Play(x_volume): done",
        "graphics ERROR Image 'huge_grid' cannot be cut into 4294967296 x 4294967296 frames; shown as one picture",
        "core WARNING font \"extreme_font\" (fonts/extreme.xml), Char: \"Width\" = \"2147483647\" is above 16384; "
        "16384 is used",
        // script calls
        "lua ERROR vorn.graphics.Color: the packed colour nan is not a number.",
        "lua ERROR vorn.graphics.Color: the packed colour 1e+20 is above 4294967295.",
        "core WARNING SetGlobalVolume of sound \"*\": the volume is not a number; ignored",
        "core WARNING Play of sound \"click\": the balance is not a number; ignored",
        "core WARNING Play of sound \"click\": the volume is not a number; ignored",
        "core WARNING Play of sound \"click\": the speed is not a number; ignored",
        "core WARNING SetVolume of sound \"#",
        "lua INFO case sprite at x=1e10: done",
        "lua INFO case RenderString at x=1e10: done",
        "graphics ERROR RenderTextureBox: a 3x3 source box into 20000x20000 would take 400040001 pieces (at most "
        "65536); not drawn",
        // particles and clips
        "graphics WARNING Particle system \"blizzard\": a pool of 16777216 particles asked; it holds 65536, the most "
        "one system may have",
        "graphics WARNING Particle system \"blizzard\": its particles would fill the window more than 16 times over "
        "in one frame",
        "misc ERROR Clip \"chain64\" nests deeper than 64 clips (inside \"chain63\"); it stays empty",
        // widgets
        "core WARNING insets: \"left\" = \"3e9\" is above 16777216; 16777216 is used",
        "core WARNING vbox: \"flex\" = \"-1\" is below 0; 0 is used",
        "lua ERROR CallLuaFunction: error - can't find function NoHooks.DoUpdate.",
        "lua ERROR CallLuaFunction: error - can't find function NoHooks.DoDraw.",
    };
    for (const char* line : lines) EXPECT_EQ(count(line), 1u) << line;
    if (HasFailure()) ADD_FAILURE() << log;
    const std::string errors = Errors();
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

TEST_F(DemoProgram, WithTheImageCacheOnTheFontsPicturesLoadAndTheMenuDrawsItsTexts)
{
    // debug="2" turns the image cache on, which mirrors the image folders but not the fonts'.
    Replace("game.xml", "debug=\"1\"", "debug=\"2\"");
    // Once the menu runs, each font and the picture its glyphs are cut from are looked up.
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) + R"lua(
local demoRun = Run
function Run()
    demoRun()
    local resources = vorn.core.g_Application.GetResourceManager()
    for _, id in ipairs({ "white_font_16", "heading_font_32", "edit_font_16" }) do
        local picture = resources.GetTexture(id .. "_glyphs")
        local rect = picture and picture.GetTexture(0).GetRect()
        local shown = rect and rect.Width > 0 and rect.Height > 0
        vorn.lua.GetLog().LogString(vorn.core.CLogClient.Info, id .. ": " .. (resources.GetFont(id) and "a font" or "no font") ..
                                    (shown and " and its picture" or " without its picture"))
    end
end
)lua");
    EXPECT_EQ(RunUntil("lua INFO the menu draws its first frame", 60000), 0);
    const std::string log = vorn::test::ReadFileBytes(Log());
    for (const char* line :
         {"lua INFO white_font_16: a font and its picture", "lua INFO heading_font_32: a font and its picture",
          "lua INFO edit_font_16: a font and its picture"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // No warning or error names a font's file.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" WARNING ") != std::string::npos)
            EXPECT_EQ(line.find("fonts/"), std::string::npos) << line;
}

namespace {

// What the nesting case adds to the demo's first script: once the menu runs,
// the menu and then each window over it opens one more "deep_dialog" over
// itself at its update, until a DoModal gives no result; it then makes a
// player the close hook has to keep. The close hook and every frame the menu
// draws after it say so.
const char* const kDeepScript = R"lua(
local deepLog = vorn.lua.GetLog()
local function Note(text) deepLog.LogString(vorn.core.CLogClient.Info, "deep: " .. text) end
Deep = { depth = 0 }

local function OpenOver(window)
    if not Deep.running or Deep.refused or Deep.closing or window.GetChildWindow().get() then return end
    Deep.depth = Deep.depth + 1
    if Deep.depth % 16 == 0 then Note("level " .. Deep.depth) end
    local result = window.DoModal(MenuSupport.LoadWindow("deep_dialog", "deep"))
    Deep.depth = Deep.depth - 1
    if result ~= nil then return end
    Deep.refused = true
    tesk.g_ProfileManager.Instance().CreateProfile("made in the deepest loop", true)
    Note("refused at level " .. (Deep.depth + 1) ..
         (window.GetChildWindow().get() and ", a window opened" or ", nothing opened"))
end
function OnDeepAction() end
deepDialog = MenuSupport.OverloadTable({ DoUpdate = OpenOver }, "OnDeepAction")

local demoRun = Run
function Run()
    demoRun()
    Deep.running = true
end
local demoUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    demoUpdate(window)
    OpenOver(window)
end
local demoDraw = menu.DoDraw
menu.DoDraw = function(window, renderer)
    if Deep.closing then Note("a frame drawn after the close hook") end
    demoDraw(window, renderer)
end
local demoClose = quest.OnClose
quest.OnClose = function()
    Deep.closing = true
    Note("close hook at level " .. Deep.depth)
    return demoClose()
end
)lua";

}  // namespace

// Modal loops nested one more at each frame stop at their bound, where
// DoModal gives the script an error and opens nothing. SIGTERM there runs the
// close hook in the innermost loop, which keeps the players, and every loop
// ends without drawing another frame: the game exits with 0.
TEST_F(DemoProgram, ModalLoopsNestedEachFrameStopAtTheirBoundAndSigtermThereSavesAndEnds)
{
    Replace("properties/gui.xml", "</GUI>",
            "<window id=\"deep_dialog\" background=\"gui_window\" x=\"4\" y=\"4\" width=\"24\" height=\"24\" lua=\"main\" "
            "lua_overload_table=\"deepDialog\" />\n</GUI>");
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) + kDeepScript);
    const pid_t game =
        Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
    ASSERT_GT(game, 0);
    const bool refused = WaitForTextWhileRunning(game, Log(), "lua INFO deep: refused", 120000);
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(refused) << vorn::test::ReadFileBytes(Log());
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    const std::string log = vorn::test::ReadFileBytes(Log());
    const auto count = [&log](const std::string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    for (const char* line :
         {"lua INFO deep: level 64", "lua INFO deep: refused at level 65, nothing opened",
          "lua ERROR vorn.gui.CBaseWindow.DoModal: modal loops would nest deeper than 64 levels; window "
          "\"deep_dialog\" is not opened over window \"deep_dialog\".",
          "lua INFO deep: close hook at level 64", "lua INFO profiles.lua: players and options saved"})
        EXPECT_EQ(count(line), 1u) << line << "\n" << log;
    EXPECT_EQ(count("deep: a frame drawn after the close hook"), 0u);
    EXPECT_EQ(count(" ERROR "), 1u) << log;
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Data.Path()))
        if (entry.path().filename() == "saves.xml") saved = vorn::test::ReadFileBytes(entry.path().string());
    EXPECT_NE(saved.find("name=\"made in the deepest loop\""), std::string::npos) << saved;
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
}

namespace {

// Added to the demo's first script: the menu's first update opens the
// Options dialog and says when its DoModal returns.
const char* const kOptionsOpenScript = R"lua(
local optionsLog = vorn.lua.GetLog()
local optionsOpened = false
local optionsLoopSeen = false
local demoOptionsUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    demoOptionsUpdate(window)
    if optionsOpened then
        if not optionsLoopSeen then optionsLoopSeen = true; optionsLog.LogString(vorn.core.CLogClient.Info, "options: the dialog's loop runs") end
        return
    end
    optionsOpened = true
    optionsLog.LogString(vorn.core.CLogClient.Info, "options: the dialog opens")
    OpenOptions(window)
    optionsLog.LogString(vorn.core.CLogClient.Info, "options: the dialog returned")
end
)lua";

// What the finalizer case adds to the demo's first script: once the menu
// runs, its update opens "failing_dialog" by a pcall of DoModal; the dialog's
// update makes a finalizer fail at the engine's next pushes and then ends
// the loop. Back at the menu the same is done outside any script's pcall,
// and the menu says once that it goes on.
const char* const kFailingScript = R"lua(
local failingLog = vorn.lua.GetLog()
local function Say(text) failingLog.LogString(vorn.core.CLogClient.Info, "failing: " .. text) end
Failing = { frames = 0, dialogFrames = 0 }
function OnFailingAction() end
failingDialog = MenuSupport.OverloadTable({ DoUpdate = function(window)
    Failing.dialogFrames = Failing.dialogFrames + 1
    if Failing.dialogFrames == 3 then ArmFailingFinalizerWithin("a finalizer fails in a modal loop", 0) end
    if Failing.dialogFrames == 8 then window.EndModal(5) end
end }, "OnFailingAction")

local failingRun = Run
function Run()
    failingRun()
    Failing.running = true
end
local failingUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    failingUpdate(window)
    if not Failing.running or Failing.inModal then return end
    Failing.frames = Failing.frames + 1
    if Failing.frames == 3 then
        Failing.inModal = true
        local ok, result = pcall(window.DoModal, MenuSupport.LoadWindow("failing_dialog", "failing"))
        Failing.inModal = false
        Say("the modal loop gave " .. tostring(ok) .. " " .. tostring(result))
    elseif Failing.frames == 6 then
        ArmFailingFinalizerWithin("a finalizer fails at the menu", 0)
    elseif Failing.frames == 12 then
        Say("the menu goes on")
    end
end
)lua";


// What the collection case adds to the demo's first script: each update of
// the menu makes 20 proxies whose finalizers fail when no script function
// runs where their step came (in the engine's pushes and in the step that
// ends their protected call), and one more that fails wherever its step comes,
// a few bytes further on each time; once 25 have failed, 5 of them where no
// script function ran, the menu says it goes on.
// The close hook makes three whose finalizers fail wherever they run, has
// them collected, then saves as the demo's does.
const char* const kCollectingScript = R"lua(
local collectingLog = vorn.lua.GetLog()
local function Say(text) collectingLog.LogString(vorn.core.CLogClient.Info, "collecting: " .. text) end
Collecting = { failed = 0, inTheEngine = 0, bytes = 0 }
-- Whether no script function runs below the given level of the stack.
local function InTheEngine(level)
    for up = level, 64 do
        local info = debug.getinfo(up, "S")
        if not info then return true end
        if info.what ~= "C" then return false end
    end
end
local function Fail()
    if Collecting.closing or not InTheEngine(3) then return end
    Collecting.failed = Collecting.failed + 1
    Collecting.inTheEngine = Collecting.inTheEngine + 1
    error("a finalizer fails at the menu", 0)
end
function Finalizing()
    if InTheEngine(4) then Collecting.inTheEngine = Collecting.inTheEngine + 1 end
end
local function FailInTheHook() error("a finalizer fails in the close hook", 0) end
local function MakeFailing(count, finalizer)
    for i = 1, count do
        local proxy = newproxy(true)
        getmetatable(proxy).__gc = finalizer
    end
end
local collectingUpdate = menu.DoUpdate
menu.DoUpdate = function(window)
    MakeFailing(20, Fail)
    if Collecting.failed + finalized >= 25 and Collecting.inTheEngine >= 5 and not Collecting.said then
        Collecting.said = true
        Say("the menu goes on")
    end
    collectingUpdate(window)
    -- One more, whose step is moved along what follows a few bytes each time.
    Collecting.bytes = (Collecting.bytes + 8) % 1024
    ArmFailingFinalizerWithin("a finalizer fails at the menu", Collecting.bytes)
end
local collectingClose = quest.OnClose
quest.OnClose = function()
    Collecting.closing = true
    MakeFailing(3, FailInTheHook)
    collectgarbage("collect")
    return collectingClose()
end
)lua";
}  // namespace

// The X server going away while a script waits in the Options dialog's
// DoModal: the close hook saves, the dialog's loop ends and its script goes on
// (Cancel puts the options back) before the shutdown, as at a close; no
// script line follows "Shutdown complete", and the game ends with one.
TEST_F(DemoProgram, ADisplayLostInTheOptionsDialogEndsItsLoopBeforeTheShutdown)
{
    vorn::test::XvfbServer xvfb;
    if (!xvfb.Installed()) GTEST_SKIP() << "no Xvfb installed: no display to lose";
    ASSERT_TRUE(xvfb.Running()) << xvfb.Failure();
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) + kOptionsOpenScript);
    const char* const driver = getenv("SDL_VIDEODRIVER");
    const std::string keptDriver = driver ? driver : "";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const pid_t game =
        Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
    const bool opened =
        game > 0 && WaitForTextWhileRunning(game, Log(), "lua INFO options: the dialog's loop runs", 60000);
    xvfb.Kill();
    const int status = game > 0 ? WaitExit(game, 20000) : -1;
    unsetenv("DISPLAY");
    if (keptDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);

    ASSERT_TRUE(opened) << vorn::test::ReadFileBytes(Log()) << Errors();
    EXPECT_EQ(status, 1) << Errors();
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    // The lines of the way out in their order, and every script line after the shutdown.
    const char* const marks[] = {"lua INFO options: the dialog opens",
                                 "core WARNING The connection to the display ",
                                 "lua INFO profiles.lua: players and options saved",
                                 "lua INFO options.lua: options cancelled",
                                 "lua INFO options: the dialog returned",
                                 "core INFO Shutting down...",
                                 "core INFO Shutdown complete"};
    std::vector<std::string> seen;
    bool shutDown = false;
    std::istringstream lines(vorn::test::ReadFileBytes(Log()));
    for (std::string line; std::getline(lines, line);) {
        if (shutDown && line.find(" lua ") != std::string::npos) {
            seen.push_back(line);
            continue;
        }
        for (const char* mark : marks)
            if (line.find(mark) != std::string::npos) seen.push_back(mark);
        shutDown = shutDown || line.find("core INFO Shutdown complete") != std::string::npos;
    }
    EXPECT_EQ(seen, std::vector<std::string>(std::begin(marks), std::end(marks))) << vorn::test::ReadFileBytes(Log());
}

// A script's finalizer that fails while the engine pushes a call's arguments
// or name, in a modal loop a script's pcall runs and at the menu, is a script
// error as any other, reported as a finalizer's: its text is in the log, the
// game goes on and it ends with 0, saving through its close hook.
TEST_F(DemoProgram, AFinalizerFailingDuringTheEnginesPushesIsLoggedAndTheGameGoesOn)
{
    Replace("properties/gui.xml", "</GUI>",
            "<window id=\"failing_dialog\" background=\"gui_window\" x=\"4\" y=\"4\" lua=\"main\" "
            "lua_overload_table=\"failingDialog\" />\n</GUI>");
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) +
                                         vorn::test::kArmFailingFinalizer + kFailingScript);
    const pid_t game =
        Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
    ASSERT_GT(game, 0);
    const bool goesOn = WaitForTextWhileRunning(game, Log(), "lua INFO failing: the menu goes on", 120000);
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(goesOn) << vorn::test::ReadFileBytes(Log()) << Errors();
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    const std::string log = vorn::test::ReadFileBytes(Log());
    // The error lines, each with the call the engine was making.
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos) errors.push_back(line);
    ASSERT_EQ(errors.size(), 2u) << log;
    const char* const texts[] = {"a finalizer fails in a modal loop", "a finalizer fails at the menu"};
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_NE(errors[i].find(std::string("lua ERROR __gc: error while finalizing a userdata: ") + texts[i]),
                  std::string::npos)
            << errors[i];
    }
    for (const char* line : {"lua INFO failing: the modal loop gave true 5", "lua INFO profiles.lua: players and options saved"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
}

// Finalizers that fail wherever the collector runs them while the game is at
// its menu, the step that ends the protected call of the engine's pushes
// included, and in the close hook: each is logged as a finalizer's error with
// its text, every frame's calls are made, and a SIGTERM ends the game with 0
// after the close hook's saves.
TEST_F(DemoProgram, FinalizersFailingInTheCollectorsStepsAreLoggedAndTheCloseHookSaves)
{
    m_Game.Write("scripts/main.lua", vorn::test::ReadFileBytes(m_Game.File("scripts/main.lua")) +
                                         vorn::test::kArmFailingFinalizer + kCollectingScript);
    const pid_t game =
        Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
    ASSERT_GT(game, 0);
    const bool goesOn = WaitForTextWhileRunning(game, Log(), "lua INFO collecting: the menu goes on", 120000);
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 20000), 0);
    ASSERT_TRUE(goesOn) << vorn::test::ReadFileBytes(Log()) << Errors();
    ASSERT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    const std::string log = vorn::test::ReadFileBytes(Log());
    size_t atTheMenu = 0;
    size_t inTheHook = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" ERROR ") == std::string::npos) continue;
        if (line.find("lua ERROR __gc: error while finalizing a userdata: a finalizer fails at the menu") !=
            std::string::npos)
            ++atTheMenu;
        else if (line.find("lua ERROR __gc: error while finalizing a userdata: a finalizer fails in the close hook") !=
                 std::string::npos)
            ++inTheHook;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_GE(atTheMenu, 25u) << log;
    EXPECT_EQ(inTheHook, 3u) << log;
    EXPECT_NE(log.find("lua INFO profiles.lua: players and options saved"), std::string::npos) << log;
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
}

// A loader stuck in open() of a picture (a game folder on a hung network
// mount, played by a preloaded library): the close hook saves, and the cut
// of the way out names the wait for the loader.
TEST_F(DemoProgram, ALoaderStuckOpeningAPictureIsNamedWhenTheWayOutIsCut)
{
    Replace("properties/resources.xml", "images/landscape.jpg", "images/held-picture.jpg");
    const pid_t game = StartPreloaded(VORN_HUNG_FILES, m_Game.File("stderr.txt"));
    ASSERT_GT(game, 0);
    bool stuck = false;
    for (int waited = 0; !stuck && waited < 60000; waited += 20) {
        stuck = platform::PathExists(m_Game.File("images/held-in-open"));
        platform::SleepMs(20);
    }
    kill(game, SIGTERM);
    EXPECT_EQ(WaitExit(game, 30000), 0) << Errors();
    ASSERT_TRUE(stuck) << vorn::test::ReadFileBytes(Log()) << Errors();
    EXPECT_TRUE(WaitForText(Log(), "lua INFO profiles.lua: players and options saved", 5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_TRUE(WaitForText(Log(),
                            "core WARNING The shutdown did not finish within 1500 ms, at the application's teardown: "
                            "the process ends without waiting for the loader thread\n",
                            5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
}

// Closing the terminal the game runs from is a close request: the close hook
// saves the players and the game ends with 0.
TEST_F(DemoProgram, AHangUpClosesTheGameWithItsSaves)
{
    const pid_t game = StartWithFileSizeLimit(0);
    ASSERT_GT(game, 0);
    const bool running = WaitForTextWhileRunning(game, Log(), "lua INFO the menu draws its first frame", 60000);
    const std::string saves = m_Data.File(DataFolder() + "/saves/saves.xml");
    const bool savedBefore = platform::PathExists(saves);
    kill(game, SIGHUP);
    EXPECT_EQ(WaitExit(game, 30000), 0);
    ASSERT_TRUE(running) << vorn::test::ReadFileBytes(Log()) << Errors();
    EXPECT_FALSE(savedBefore);
    EXPECT_TRUE(WaitForText(Log(), "lua INFO profiles.lua: players and options saved", 5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_TRUE(WaitForText(Log(), "core INFO Shutdown complete", 5000)) << vorn::test::ReadFileBytes(Log());
    EXPECT_NE(vorn::test::ReadFileBytes(saves).find("<Profiles "), std::string::npos) << saves;
}

// Under a file-size limit a save that would pass it fails with its reason and
// leaves the earlier file whole; the game goes on and ends with 0.
TEST_F(DemoProgram, UnderAFileSizeLimitASaveFailsWithItsReasonAndTheGameEndsWithZero)
{
    // Room for the log's shared memory, not for the players' file.
    constexpr rlim_t kLimit = 65536;
    std::string players = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n";
    for (int i = 0; players.size() <= kLimit; ++i)
        players += "<profile name=\"P" + std::to_string(i) + "\" guid=\"g-" + std::to_string(i) +
                   "\" game_guid=\"\" step=\"\" points_count=\"0\" hints_count=\"0\" thermometer_points=\"0\" "
                   "alpha_thermometer_points=\"0\" step_type=\"-1\" level_state=\"0\" hints_use_count=\"0\" "
                   "hints_use_flag=\"0\" />\n";
    players += "</Profiles>\n";
    const std::string saves = m_Data.Write(DataFolder() + "/saves/saves.xml", players);

    RunToTheMenuAndCloseWithFileSizeLimit(kLimit);
    EXPECT_TRUE(WaitForText(Log(), "misc WARNING Cannot open file to save (\"" + saves + "\"): File too large", 5000))
        << vorn::test::ReadFileBytes(Log());
    EXPECT_EQ(vorn::test::ReadFileBytes(saves), players);
}

// A players' file whose copy cannot be made, or that cannot be read, for root
// too: one damaged and larger than the file-size limit (its line says why no
// copy is made), one whose reads fail past the second player as on a bad
// sector, one whose opening fails as for a file of another user (a preloaded
// library makes them fail). Its line names the file and where the reading
// stopped, the game goes on with what could be read, and the close hook's save
// keeps the file itself, under its kept name, before it writes the players
// beside it.
TEST_F(DemoProgram, APlayersFileWithoutACopyIsKeptByTheCloseHooksSave)
{
    constexpr rlim_t kLimit = 65536;
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n";
    std::string players = start;
    for (int i = 0; i < 30; ++i)
        players += "<profile name=\"P" + std::to_string(i) + "\" guid=\"g-" + std::to_string(i) +
                   "\" game_guid=\"\" step=\"\" points_count=\"0\" hints_count=\"0\" thermometer_points=\"0\" "
                   "alpha_thermometer_points=\"0\" step_type=\"-1\" level_state=\"0\" hints_use_count=\"0\" "
                   "hints_use_flag=\"0\" />\n";
    players += "</Profiles>\n";
    const size_t third = players.find("<profile name=\"P2\"");
    const struct {
        const char* name;
        std::string text;
        rlim_t limit;      // on the size of every file the game writes; 0 for none
        int openError;     // the opening fails with it
        size_t failAt;     // reads from that offset fail; npos: none
        std::string line;  // "@" stands for the file
    } cases[] = {
        {"a damaged file larger than the file-size limit", start + "<note text=\"" + std::string(2 * kLimit, 'x'),
         kLimit, 0, std::string::npos,
         "misc WARNING Cannot keep a copy of save file \"@\" in \"@.bad\" (File too large): the next save keeps the "
         "file itself first"},
        {"reads that fail past the second player", players, 0, 0, third,
         "misc WARNING Save file \"@\" cannot be read at offset " + std::to_string(third) +
             " (Input/output error); what could be read is used"},
        {"a file the player may not read", players, 0, EACCES, 0,
         "misc WARNING Save file \"@\" cannot be read at offset 0 (Permission denied); what could be read is used"},
    };
    const char* const sanitizer = getenv("ASAN_OPTIONS");
    const std::string keptSanitizer = sanitizer ? sanitizer : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_Data.File(DataFolder() + "/saves"));
        const std::string saves = m_Data.Write(DataFolder() + "/saves/saves.xml", c.text);
        const size_t logStart = vorn::test::ReadFileBytes(Log()).size();
        const bool fails = c.openError != 0 || c.failAt != std::string::npos;
        if (fails) {
            // The preloaded library comes before the address sanitizer's runtime.
            setenv("LD_PRELOAD", VORN_FAILING_READ_LIBRARY, 1);
            setenv("VORN_FAILING_READ",
                   (std::to_string(c.openError) + " " + std::to_string(c.failAt) + " " + saves).c_str(), 1);
            setenv("ASAN_OPTIONS", (keptSanitizer + ":verify_asan_link_order=0").c_str(), 1);
        }
        RunToTheMenuAndCloseWithFileSizeLimit(c.limit);
        unsetenv("LD_PRELOAD");
        unsetenv("VORN_FAILING_READ");
        if (sanitizer) setenv("ASAN_OPTIONS", keptSanitizer.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");

        const std::string log = vorn::test::ReadFileBytes(Log()).substr(logStart);
        std::string line = c.line;
        for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, saves);
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_NE(log.find("misc INFO File \"" + saves + "\", found damaged, is kept as \"" + saves + ".bad\""),
                  std::string::npos)
            << log;
        EXPECT_TRUE(vorn::test::ReadFileBytes(saves + ".bad") == c.text);
        const std::string saved = vorn::test::ReadFileBytes(saves);
        EXPECT_NE(saved.find("<Profiles "), std::string::npos) << saved.substr(0, 200);
        EXPECT_LT(saved.size(), kLimit);
        EXPECT_EQ(saved.find("\"P2\""), std::string::npos) << saved.substr(0, 200);
        EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
    }
}

// A number that does not convert in the loading window or one of its widgets
// ends the start as a bad game.xml does: exit status 1 and the window's line
// on standard error, never an abort (LoadWindowTest tries every attribute).
TEST_F(DemoProgram, ABadNumberInTheLoadingWindowEndsTheStartWithOneAndItsLine)
{
    struct Case {
        const char* id;
        const char* attribute;
        const char* value;
        const char* line;
    } cases[] = {
        {"loading_spinner", "layer", "1e300",
         R"(Element "clip_widget" (id "loading_spinner") loading into widget "loading": "layer" = "1e300" is above )"
         R"(2147483647 (bad cast))"},
        {"loading", "x", "x",
         R"(Element "window" (id "loading") loading into widget "loading": "x" = "x" is not a number (bad cast))"},
        {"loading_back", "y", "x",
         R"(Element "image_widget" (id "loading_back") loading into widget "loading": "y" = "x" is not a number )"
         R"((bad cast))"},
    };
    const std::string gui = vorn::test::ReadFileBytes(m_Game.File("properties/gui.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.attribute + "=" + c.value);
        std::string bad = gui;
        const size_t element = bad.find(std::string("id=\"") + c.id + "\"");
        const std::string attribute = std::string(" ") + c.attribute + "=\"";
        const size_t found = bad.find(attribute, element);
        ASSERT_LT(found, bad.find('>', element));
        const size_t at = found + attribute.size();
        bad.replace(at, bad.find('"', at) - at, c.value);
        m_Game.Write("properties/gui.xml", bad);
        const pid_t game =
            Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path(), m_Game.File("stderr.txt"));
        ASSERT_GT(game, 0);
        EXPECT_EQ(WaitExit(game, 60000), 1);
        EXPECT_NE(Errors().find(std::string("vorn-game: start-up failed: ") + c.line + "\n"), std::string::npos)
            << Errors();
        EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
        EXPECT_TRUE(WaitForText(Log(), std::string("gui ERROR ") + c.line, 5000));
    }
    // Each start logged its line once.
    const std::string log = vorn::test::ReadFileBytes(Log());
    for (const Case& c : cases) {
        const std::string line = std::string("gui ERROR ") + c.line + "\n";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        EXPECT_EQ(n, 1u) << line << log;
    }
}
