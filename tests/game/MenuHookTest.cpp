/*
 * Runs the demo and scripted menus in a full application and checks how the menu's script hooks
 * behave. The drawing hook paints the landscape. An error or a missing handler is logged on each
 * event while the frames go on. ChangeScreenMode is refused inside a scene and for sizes the
 * platform cannot show. Each game turns file watching off while it runs and back on at its end,
 * and script globals are read from the Lua state "main" through Global.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CheckedNumber.h"
#include "core/FileWatcher.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// Counts the log lines that contain part anywhere.
int Lines(const test::AppFixture& fixture, const std::wstring& part)
{
    return fixture.CountContaining(part);
}

// The pixels of the landscape the demo's menu draws behind its widgets after
// loading, with main.lua as given or with the menu's drawing hook left empty.
struct MenuDrawing {
    // -1 until RunDemo measures it; after that, how many of the 1600 corner pixels are left as the
    // landscape.
    int landscape = -1;
};

MenuDrawing RunDemo(bool withDrawing)
{
    misc::SetFileWatchingDisabled(true);
    MenuDrawing drawn;
    {
        test::AppFixture fixture("");
        test::CopyDemo(fixture.Game());
        // The line is appended after the demo's script, so the empty DoDraw replaces the menu's
        // own.
        if (!withDrawing)
            fixture.Game().Write("scripts/main.lua",
                                 test::ReadFileBytes(kDemo + "scripts/main.lua") + "\nmenu.DoDraw = function() end\n");
        tesk::CApp app;
        EXPECT_TRUE(test::StartApp(app));
        app.SetMainWindow(tesk::CLoadWindow::CreateFromSettings());
        EXPECT_TRUE(test::RunUntilStarted(app, fixture));
        for (int pass = 0; pass < 3; ++pass) app.Tick();
        const platform::gfx::Image frame = test::Frame(app);
        // The value set below is 1600 minus what DrawnOverLandscape reports for the 40 × 40 corner
        // at (0, 700). With the hook it must report 0, giving 1600; without the hook it must
        // report all 1600, giving 0.
        const std::string landscape = fixture.Game().File("images/landscape.jpg");
        // A corner of the screen that nothing but the landscape covers.
        drawn.landscape = 40 * 40 - test::DrawnOverLandscape(frame, landscape, 0, 700, 40, 40);
        EXPECT_EQ(Lines(fixture, L"lua/30"), 0);
        EXPECT_EQ(Lines(fixture, L"graphics/30"), 0);
    }
    misc::SetFileWatchingDisabled(false);
    return drawn;
}

// A game folder with the demo's files and a main.lua of the test's own,
// whose Run opens the demo's menu; the script defines the menu's table.
struct ScriptGame {
    explicit ScriptGame(const std::string& script) : fixture("")
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        // Run loads the window main_menu from the GUI settings with the GUITemplates group and
        // makes it the main window. The test's script follows in the same file and defines the
        // menu table.
        fixture.Game().Write("scripts/main.lua", R"(
            local app = vorn.core.g_Application
            function Init() end
            function Run()
                vorn.lua.GetLog().LogString(vorn.core.CLogClient.Info, "Run ran")
                local settings = app.GetSettings()
                local element = settings.GetChild("GUI", false).GetChildByAttribute("window", "id", "main_menu", false)
                window = vorn.gui.CWindow()
                window.Load(element, settings.GetChild("GUITemplates", false))
                window.UpdateLayout()
                app.SetMainWindow(window)
            end
        )" + script);
    }
    ~ScriptGame() { misc::SetFileWatchingDisabled(false); }
    test::AppFixture fixture;
};

// The eleven handlers, each answering false; the script's lines replace some.
const char kQuietMenu[] = R"(
    menu = {}
    for _, name in ipairs({ "OnChildAction", "OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown",
                            "OnMouseUp", "OnDoubleClick", "OnMouseWheel", "DoUpdate", "DoDraw" }) do
        menu[name] = function() return false end
    end
)";

// A global of the state "main" as a number: booleans count 1 and 0, anything else -1.
int Global(const std::wstring& name)
{
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    if (!lua) return -1;
    lua_State* L = lua->GetLuaState();
    // Each wide character is cast to char, so only plain ASCII names come through unchanged.
    const std::string narrow(name.begin(), name.end());
    lua_getglobal(L, narrow.c_str());
    // A boolean is tested first and gives 1 or 0; a number is truncated, so 2.7 gives 2; nil gives
    // -1.
    const int value = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_isnumber(L, -1) ? int(lua_tonumber(L, -1)) : -1;
    // Pops the value lua_getglobal pushed, so the stack is left as it was found.
    lua_pop(L, 1);
    return value;
}

}  // namespace

TEST(GameMenuHooks, DemoMenuDrawsTheLandscapeBehindItsWidgets)
{
    const MenuDrawing with = RunDemo(true);
    const MenuDrawing without = RunDemo(false);
    EXPECT_EQ(with.landscape, 40 * 40);
    EXPECT_EQ(without.landscape, 0);
}

TEST(GameMenuHooks, ErrorInDrawIsReportedAndTheFramesGoOn)
{
    ScriptGame game(std::string(kQuietMenu) + R"(
        draws, updates = 0, 0
        menu.DoUpdate = function(window) updates = updates + 1 end
        menu.DoDraw = function(window, renderer) draws = draws + 1; error("menu draw broke") end
    )");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    ASSERT_TRUE(test::RunUntilStarted(app, game.fixture));
    // The counts are compared with these baselines, so only the three passes below are measured.
    const int drawsBefore = Global(L"draws"), updatesBefore = Global(L"updates");
    const int reportsBefore = Lines(game.fixture, L"menu draw broke");
    for (int pass = 0; pass < 3; ++pass) {
        app.Tick();
        const platform::gfx::Image frame = test::Frame(app);
        // A full 1024-pixel frame after each pass shows that drawing went on after the error.
        EXPECT_EQ(frame.width, 1024u);
    }
    // Each pass reports the error once and still runs both hooks again: 3 reports, 3 draws and 3
    // updates.
    EXPECT_EQ(Lines(game.fixture, L"menu draw broke") - reportsBefore, 3);
    EXPECT_EQ(Global(L"draws") - drawsBefore, 3);
    EXPECT_EQ(Global(L"updates") - updatesBefore, 3);
}

TEST(GameMenuHooks, MissingHandlerIsReportedOnEachEvent)
{
    ScriptGame game(std::string(kQuietMenu) + "menu.DoUpdate = nil\n");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    ASSERT_TRUE(test::RunUntilStarted(app, game.fixture));
    const std::wstring missing = L"lua/30: CallLuaFunction: error - can't find function menu.DoUpdate.";
    const int before = game.fixture.Count(missing);
    // Two passes give two reports, one per update.
    for (int pass = 0; pass < 2; ++pass) {
        app.Tick();
        app.Render();
    }
    EXPECT_EQ(game.fixture.Count(missing) - before, 2);
    // Only the missing handler is reported; DoDraw, still defined, produces no line.
    EXPECT_EQ(Lines(game.fixture, L"menu.DoDraw"), 0);
}

TEST(GameMenuHooks, ChangeScreenModeInsideTheMenusDrawingIsRefusedAndTheScriptGoesOn)
{
    ScriptGame game(std::string(kQuietMenu) + R"(
        menu.DoDraw = function(window, renderer)
            changed = vorn.core.g_Application.ChangeScreenMode(false, true, 800, 600)
            reached = true
        end
    )");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    ASSERT_TRUE(test::RunUntilStarted(app, game.fixture));
    // The menu becomes the root at the next update.
    app.Tick();
    app.Render();
    // Refused once, because Render had a scene open when DoDraw made the call.
    EXPECT_EQ(game.fixture.Count(L"graphics/30: ChangeScreenMode refused: a scene is open"), 1);
    // reached is 1, so the script went on after the call; changed is 0, the false the call
    // returned.
    EXPECT_EQ(Global(L"reached"), 1);
    EXPECT_EQ(Global(L"changed"), 0);
    EXPECT_EQ(app.GetRenderer()->GetWidth(), 1024u);
    EXPECT_EQ(Lines(game.fixture, L"lua/30"), 0);
    // Outside a scene the change is made.
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    ASSERT_NE(lua, nullptr);
    // The same call, made from the test outside any scene, returns true.
    EXPECT_TRUE(lua->CallLuaFunction<bool>("vorn.core.g_Application.ChangeScreenMode", false, true, 800u, 600u));
}

// A script's size the platform cannot show is refused with one line that
// names it; the game keeps its window and draws on.
TEST(GameMenuHooks, AScreenModeThePlatformCannotShowIsRefusedAndTheGameDrawsOn)
{
    ScriptGame game(kQuietMenu);
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    ASSERT_TRUE(test::RunUntilStarted(app, game.fixture));
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    ASSERT_NE(lua, nullptr);
    // Each size in the list, from past the signed 32-bit range down to 100 × 100, is refused.
    for (const auto& [width, height] : std::vector<std::pair<double, double>>{
             {2147483648.0, 600}, {4294967295.0, 4294967295.0}, {16384, 16384}, {40000, 30000}, {100, 100}}) {
        // Built with NumberText the same way as the refusal line, which names the request.
        const std::wstring request = misc::NumberText(width) + L" x " + misc::NumberText(height);
        EXPECT_FALSE(lua->CallLuaFunction<bool>("vorn.core.g_Application.ChangeScreenMode", false, true, width, height))
            << request;
        // Exactly one line names each refused size.
        EXPECT_EQ(Lines(game.fixture, L"ChangeScreenMode: a window of " + request + L" refused"), 1) << request;
        EXPECT_EQ(app.GetRenderer()->GetWidth(), 1024u) << request;
        EXPECT_EQ(app.GetRenderer()->GetHeight(), 768u) << request;
        // A tick after each refusal still produces a frame 1024 pixels wide.
        app.Tick();
        EXPECT_EQ(test::Frame(app).width, 1024u) << request;
    }
    // Over all five requests there is no failed scene and no Lua error line.
    EXPECT_EQ(Lines(game.fixture, L"BeginScene failed!"), 0);
    EXPECT_EQ(Lines(game.fixture, L"lua/30"), 0);
}
