#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "core/FileWatcher.h"
#include "core/FramePacer.h"
#include "core/StringConversion.h"
#include "game/App.h"
#include "gui/BaseWindow.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Signals.h"
#include "platform/window/WinTypes.h"
#include "quest/AlphaEffect.h"
#include "quest/EffectsList.h"
#include "quest/ImageObject.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/support/FailingFinalizer.h"

using namespace vorn;

namespace {

// The game started in a folder of its own with the given first script; its
// Lua error reports are collected instead of shown.
struct StartedGame {
    explicit StartedGame(const std::string& mainScript) : fixture(test::GameXml("product=\"OnCloseTest\""))
    {
        misc::SetFileWatchingDisabled(true);
        fixture.Game().Write("scripts/main.lua", mainScript);
        lua::CLua::SetErrorSink([this](const std::string& text) { errors += text + "\n"; });
    }
    ~StartedGame()
    {
        app.reset();
        lua::CLua::SetErrorSink(nullptr);
        misc::SetFileWatchingDisabled(false);
    }
    bool AskToClose()
    {
        auto* integration = static_cast<core::CStandaloneApplication*>(app->GetSystemIntegration());
        app->WindowProc(integration->GetWindow(), platform::WM_CLOSE, 0, 0);
        return integration->IsQuitRequested();
    }

    test::AppFixture fixture;
    std::unique_ptr<test::WatchedApp> app = std::make_unique<test::WatchedApp>();
    std::string errors;
};

}  // namespace

TEST(GameApp, OnlyAnExplicitFalseFromOnCloseKeepsTheWindowOpen)
{
    struct Case {
        std::string script;
        bool closes;
        const char* report;  // part of the Lua error report, empty for none
        const char* before = "";  // run in the state right before the close request
    } cases[] = {
        {"quest = { OnClose = function() return false end }", false, ""},
        {"quest = { OnClose = function() return true end }", true, ""},
        {"", true, "can't find function quest.OnClose."},
        {"quest = {}", true, "can't find function quest.OnClose."},
        {"quest = { OnClose = function() error('broken close') end }", true, "broken close"},
        {"quest = { OnClose = function() end }", true, "return value can't be converted"},
        {"quest = { OnClose = function() return 0 end }", true, "return value can't be converted"},
        {"quest = setmetatable({}, { __index = function() error('broken lookup') end })", true, "broken lookup"},
        // A finalizer that fails while the request is put to the scripts.
        {std::string(test::kArmFailingFinalizer) + "quest = { OnClose = function() return false end }", true,
         "CallLuaFunction: error while calling quest.OnClose: a finalizer fails",
         "ArmFailingFinalizer('a finalizer fails')"},
    };
    for (const Case& c : cases) {
        StartedGame game(c.script);
        ASSERT_TRUE(game.app->Init()) << c.script;
        if (*c.before) {
            lua::CLua* lua = lua::CLua::GetLua(L"main");
            ASSERT_TRUE(lua->Run(std::string(c.before))) << game.errors;
            // The next allocation check takes the step: the first push of the close request.
            lua_gc(lua->GetLuaState(), LUA_GCRESTART, 0);
        }
        game.errors.clear();
        EXPECT_EQ(game.AskToClose(), c.closes) << c.script;
        if (*c.report) EXPECT_NE(game.errors.find(c.report), std::string::npos) << c.script << "\n" << game.errors;
        else EXPECT_EQ(game.errors, "") << c.script;
    }
}

// A close request the main thread does not take in time, as when the game's
// shutdown is stuck, is told in one line that says what became of the close
// hook: after a close the hook let go ahead, it ran.
TEST(GameApp, AnUnansweredCloseRequestSaysWhetherTheCloseHookRan)
{
    struct Case {
        const char* name;
        const char* answer;  // what the close hook answers
        bool closeAsked;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"no close asked before", "true", false,
         L"Close request unanswered for 1000 ms: the game ends without its close hook"},
        {"a close the hook let go ahead", "true", true,
         L"Close request unanswered for 1000 ms after the scripts' close hook ran: the game ends"},
        {"a close the hook refused", "false", true,
         L"Close request unanswered for 1000 ms: the game ends without its close hook"},
    };
    for (const Case& c : cases) {
        StartedGame game(std::string("quest = { OnClose = function() return ") + c.answer + " end }");
        ASSERT_TRUE(game.app->Init()) << c.name;
        game.errors.clear();
        if (c.closeAsked) game.AskToClose();
        std::vector<std::wstring> lines;
        core::CLogClient::Instance().SetObserver(
            [&lines](const std::wstring&, int, const std::wstring& text) { lines.push_back(text); });
        game.app->EndUnanswered(false);
        core::CLogClient::Instance().SetObserver(nullptr);
        EXPECT_EQ(lines, std::vector<std::wstring>{c.line}) << c.name;
        EXPECT_EQ(game.errors, "") << c.name;
    }
}

TEST(GameApp, ACloseSignalDuringAnErrorBoxRunsTheCloseHookAndEndsWithZero)
{
    // The game runs in a child, which a box that never gets an answer holds
    // inside a script's error report; its log goes to a file of the game
    // folder.
    test::AppFixture fixture(test::GameXml("product=\"SignalInBox\""));
    fixture.Game().Write("scripts/main.lua",
                         "quest = { OnClose = function()\n"
                         "    local manager = tesk.g_ProfileManager.Instance()\n"
                         "    manager.CreateProfile('kept by the close hook', true)\n"
                         "    manager.Save()\n"
                         "    return false\n"
                         "end }\n"
                         "function Fail() error('a broken script') end\n");
    const std::string logFile = fixture.Game().File("log.txt");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        FILE* log = std::fopen(logFile.c_str(), "w");
        core::CLogClient::Instance().SetObserver([log](const std::wstring& channel, int level, const std::wstring& text) {
            std::fprintf(log, "%s/%d: %s\n", misc::ToNarrowUtf8(channel).c_str(), level, misc::ToNarrowUtf8(text).c_str());
            std::fflush(log);
        });
        misc::SetFileWatchingDisabled(true);
        platform::InstallCloseSignals();
        platform::SetUnansweredCloseHandler([](bool parked) {
            if (tesk::CApp* app = tesk::CApp::Current()) app->EndUnanswered(parked);
        });
        auto app = std::make_unique<tesk::CApp>();
        if (!app->Init()) _exit(2);
        lua::CLua::SetMessageBoxHook([&ready](const std::string&, const std::string&) {
            platform::ParkedMainThread waiting;
            (void)!write(ready[1], "!", 1);
            for (;;) platform::SleepMs(50);
        });
        lua::CLua::GetLua(L"main")->CallLuaFunction("Fail");
        _exit(3);
    }
    close(ready[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) == 1) kill(pid, SIGTERM);
    close(ready[0]);
    int status = -1;
    for (int waited = 0; waited < 30000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        status = -1;
        platform::SleepMs(10);
    }
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = test::ReadFileBytes(logFile);
    EXPECT_NE(log.find("core/20: Close request unanswered for 1000 ms while a message box waits: the scripts' close "
                       "hook runs, then the game ends"),
              std::string::npos)
        << log;
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getenv("XDG_DATA_HOME")))
        if (entry.path().filename() == "saves.xml") saved = test::ReadFileBytes(entry.path().string());
    EXPECT_NE(saved.find("name=\"kept by the close hook\""), std::string::npos) << saved;
}

// A fade still running when the game ends goes with it: the effects list
// outlives the application, the fade's timer does not, and the faded object
// is drawn as before the fade.
// The menu that Run opens draws at the loop's next pass: the wait for the
// next paced frame (a second away at one frame a second) ends at once.
TEST(GameApp, WhatRunOpensDrawsAtTheNextPassNotAPacedFrameLater)
{
    StartedGame game("function Init() end function Run() end");
    ASSERT_TRUE(game.app->Init());
    // Started afresh, the pacer's first frame is a second away.
    game.app->SetFrameRate(0);
    game.app->SetFrameRate(1);
    core::FramePacer& pacer = core::FramePacer::Instance();
    ASSERT_FALSE(pacer.WaitForFrame(0));
    game.app->StartGame();
    EXPECT_TRUE(pacer.WaitForFrame(0));
    game.app->SetFrameRate(0);
    EXPECT_EQ(game.errors, "");
}

TEST(GameApp, AFadeRunningWhenTheGameEndsEndsWithIt)
{
    StartedGame game("");
    ASSERT_TRUE(game.app->Init());
    const hobe::CBaseSceneObject::Ptr object(new hobe::CImageObject);
    hobe::CEffectsList& effects = hobe::CEffectsList::Instance();
    effects.AddEffect(hobe::EffectPtr(new hobe::CAlphaEffect(object, true, false, 10000)));
    effects.Update();
    ASSERT_EQ(effects.GetCount(), 1u);
    ASSERT_EQ(object->GetAlphaOverride(), 0.0f);
    game.app.reset();
    EXPECT_EQ(effects.GetCount(), 0u);
    EXPECT_EQ(object->GetAlphaOverride(), -1.0f);
    effects.Update();
    EXPECT_EQ(object->GetAlphaOverride(), -1.0f);
}

// EndModal with no modal loop running ends the game's main loop as the close
// button does: the close hook runs and keeps the players before the game ends.
TEST(GameApp, EndModalWithNoModalLoopClosesTheGameThroughTheCloseHook)
{
    StartedGame game(
        "quest = { OnClose = function()\n"
        "    local manager = tesk.g_ProfileManager.Instance()\n"
        "    manager.CreateProfile('kept at EndModal', true)\n"
        "    manager.Save()\n"
        "    return true\n"
        "end }\n");
    ASSERT_TRUE(game.app->Init());
    game.errors.clear();
    const gui::BaseWindowPtr main(new gui::CBaseWindow(L"main"));
    game.app->SetMainWindow(main);
    main->EndModal(1);
    game.app->Run();
    EXPECT_TRUE(static_cast<core::CStandaloneApplication*>(game.app->GetSystemIntegration())->IsQuitRequested());
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getenv("XDG_DATA_HOME")))
        if (entry.path().filename() == "saves.xml") saved = test::ReadFileBytes(entry.path().string());
    EXPECT_NE(saved.find("name=\"kept at EndModal\""), std::string::npos) << saved;
    EXPECT_EQ(game.errors, "");
}

// The main window and every window over it open one more window over
// themselves at each update, until a DoModal gives no result; the close hook
// runs in the innermost loop, at the bound, and keeps a player.
TEST(GameApp, TheCloseHookRunsAndSavesInTheDeepestModalLoop)
{
    StartedGame game(R"(
Nest = { depth = 0 }
local function Room(n)
    local ok, room = pcall(Room, n + 1)
    if ok then return room end
    return n
end
function Nest.Make()
    local settings = vorn.core.g_Application.GetSettings()
    local window = vorn.gui.CWindow()
    window.Load(settings.GetChildByAttributeRef("window", "id", "nest", true), vorn.core.CSettingsGroup("GUITemplates"))
    return window
end
function Nest.DoUpdate(window)
    if Nest.refused or window.GetChildWindow().get() then return end
    Nest.depth = Nest.depth + 1
    Nest.refused = window.DoModal(Nest.Make()) == nil
    Nest.depth = Nest.depth - 1
end
function Nest.DoDraw(window, renderer) end
function Init() vorn.core.g_Application.SetMainWindow(Nest.Make()) end
quest = { OnClose = function()
    Nest.closedAt = Nest.depth
    Nest.room = Room(0)
    local manager = tesk.g_ProfileManager.Instance()
    manager.CreateProfile('kept in the deepest loop', true)
    manager.Save()
    return true
end }
)");
    game.fixture.Game().Write(
        "properties/gui.xml",
        "<?xml version=\"1.0\"?><GUI><window id=\"nest\" lua=\"main\" lua_overload_table=\"Nest\" /></GUI>");
    ASSERT_TRUE(test::StartApp(*game.app));
    ASSERT_EQ(game.errors, "");
    const platform::HWND window = game.app->GetSystemIntegration()->GetWindow();
    ASSERT_NE(window, nullptr);
    int deepest = 0;
    bool asked = false;
    game.app->onUpdate = [&] {
        deepest = std::max(deepest, gui::CBaseWindow::GetModalDepth());
        if (game.errors.empty() || asked) return;
        asked = platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    };
    game.app->ArmWatchdog(gui::CBaseWindow::kMaxModalDepth + 20);
    game.app->Run();
    EXPECT_EQ(deepest, gui::CBaseWindow::kMaxModalDepth);
    EXPECT_EQ(game.errors,
              "vorn.gui.CBaseWindow.DoModal: modal loops would nest deeper than 64 levels; window "
              "\"nest\" is not opened over window \"nest\".\n\n");
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    ASSERT_NE(lua, nullptr);
    // The hook could still have gone more than half of Lua's 200 nested C calls deeper.
    EXPECT_TRUE(lua->Run("assert(Nest.closedAt == 64 and Nest.depth == 0 and Nest.room > 100)"));
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getenv("XDG_DATA_HOME")))
        if (entry.path().filename() == "saves.xml") saved = test::ReadFileBytes(entry.path().string());
    EXPECT_NE(saved.find("name=\"kept in the deepest loop\""), std::string::npos) << saved;
}

// A close asked for while the close hook runs (here from the dialog the hook
// waits in) is the hook's to answer: the hook never runs inside itself.
TEST(GameApp, TheCloseHookNeverRunsInsideItself)
{
    StartedGame game(R"(
Hook = { runs = 0 }
function Init()
    Hook.main = vorn.gui.CWindow()
    vorn.core.g_Application.SetMainWindow(Hook.main)
end
quest = { OnClose = function()
    Hook.runs = Hook.runs + 1
    Hook.main.DoModal(vorn.gui.CWindow())
    return true
end }
)");
    ASSERT_TRUE(game.app->Init());
    game.errors.clear();
    int asked = 0;
    game.app->onUpdate = [&] {
        // In the hook's dialog: the close button once more, then the dialog ends.
        if (gui::CBaseWindow::GetModalDepth() == 0) return;
        if (++asked == 1) game.AskToClose();
        else game.app->GetMainWindow()->GetChildWindow()->EndModal(0);
    };
    game.app->ArmWatchdog(100);
    EXPECT_TRUE(game.AskToClose());
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    ASSERT_NE(lua, nullptr);
    EXPECT_TRUE(lua->Run("assert(Hook.runs == 1, 'the hook ran ' .. Hook.runs .. ' times')")) << game.errors;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(game.errors, "");
}
