#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <sstream>

#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "tests/game/DemoSupport.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

// Standard error goes to errorFile when one is given.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
            const std::string& errorFile = "")
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        platform::SleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

bool WaitForText(const std::string& file, const std::string& text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (vorn::test::ReadFileBytes(file).find(text) != std::string::npos) return true;
        platform::SleepMs(20);
    }
    return false;
}

// The same while the process runs: false as soon as it has ended (it is left to be waited for).
bool WaitForTextWhileRunning(pid_t pid, const std::string& file, const std::string& text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (vorn::test::ReadFileBytes(file).find(text) != std::string::npos) return true;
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
                     "quest = { OnClose = function()\n"
                     "    log.LogString(vorn.core.CLogClient.Info, 'OnClose answers " +
                         answer +
                         "')\n"
                         "    return " +
                         answer +
                         "\n"
                         "end }\n");
    }
    pid_t StartGame() { return Spawn(std::string(VORN_BIN_DIR) + "/game/vorn-game", {}, m_Game.Path()); }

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
    // The end of the session shuts down whatever the scripts say.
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
    EXPECT_TRUE(WaitForText(Log(), "core WARNING Close request unanswered for 1000 ms: the game ends without its close hook",
                            5000))
        << vorn::test::ReadFileBytes(Log());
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
// value that counts its object answers instead. The game goes on to the end
// and closes with 0.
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
        {"version=\"1e99\"", "the attribute \"version\" of \"settings\" is not a number: \"1e99\""},
        {"debug=\"99999999999999999999\"",
         "the attribute \"debug\" of \"settings\" is not a number: \"99999999999999999999\""},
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
