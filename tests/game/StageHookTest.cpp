/*
 * Tests the Lua "stage" hooks: a global table named stage whose DoUpdate and DoDraw functions the
 * game calls each frame. RunDemo runs the shipped demo twice, once as given and once with the
 * table set to nil, and counts the pixels drawn over the landscape in two boxes. ScriptGame builds
 * a game folder whose main.lua is the test's own script, and Global reads values that script left
 * in the Lua state "main" after some frames. Each test counts log lines through the fixture to
 * check that a broken or missing hook is reported on every frame and that frames keep going.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

// The demo's source folder, from which RunDemo reads the untouched main.lua before appending to
// it.
const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// Counts the fixture's log lines that contain the given text anywhere, such as the channel prefix
// "lua/30".
int Lines(const test::AppFixture& fixture, const std::wstring& part)
{
    return fixture.CountContaining(part);
}

// The pixels the demo's script draws over the landscape after loading: the
// subtitle's line and the sprite, with main.lua as given or with its table
// "stage" removed.
struct StageDrawing {
    // -1 means not measured; RunDemo overwrites both fields with pixel counts.
    int subtitle = -1;
    int sprite = -1;
};

// File watching is turned off for the whole run and back on only after the block has destroyed the
// app and the fixture, so nothing they own is still running when watching returns for later tests.
StageDrawing RunDemo(bool withStage)
{
    misc::SetFileWatchingDisabled(true);
    StageDrawing drawn;
    {
        test::AppFixture fixture("");
        test::CopyDemo(fixture.Game());
        // Lua runs main.lua top to bottom, so the appended "stage = nil" clears the table after
        // the demo's own code has defined it.
        if (!withStage)
            fixture.Game().Write("scripts/main.lua",
                                 test::ReadFileBytes(kDemo + "scripts/main.lua") + "\nstage = nil\n");
        tesk::CApp app;
        EXPECT_TRUE(app.Init());
        app.SetFrameRate(0);
        app.SetMainWindow(gui::BaseWindowPtr(new gui::CBaseWindow(L"loading")));
        EXPECT_TRUE(test::RunUntilStarted(app, fixture));
        // Three ticks after the start give the script's first frames time to draw before the frame
        // is captured.
        for (int pass = 0; pass < 3; ++pass) app.Tick();
        const platform::gfx::Image frame = test::Frame(app);
        const std::string landscape = fixture.Game().File("images/landscape.jpg");
        // The arguments after the landscape are a box of x, y, width and height: 424 x 28 at (300,
        // 104) for the subtitle and 64 x 64 at (900, 120) for the sprite.
        drawn.subtitle = test::DrawnOverLandscape(frame, landscape, 300, 104, 424, 28);
        drawn.sprite = test::DrawnOverLandscape(frame, landscape, 900, 120, 64, 64);
        // The demo must run without any Lua error in either variant.
        EXPECT_EQ(Lines(fixture, L"lua/30"), 0);
        // Only the scene clip's particle object before its "p_id" is read.
        EXPECT_EQ(Lines(fixture, L"graphics/30"), Lines(fixture, L"graphics/30: Error setting texture tex_id="));
    }
    misc::SetFileWatchingDisabled(false);
    return drawn;
}

// A game folder with the demo's files and a main.lua of the test's own.
struct ScriptGame {
    // Empty Init and Run come before the script, so main.lua does nothing but what the test's
    // script does.
    explicit ScriptGame(const std::string& script) : fixture("")
    {
        test::CopyDemo(fixture.Game());
        fixture.Game().Write("scripts/main.lua", "function Init() end function Run() end\n" + script);
    }
    test::AppFixture fixture;
};

// A global of the state "main" as a number: booleans count 1 and 0, anything else -1.
int Global(const std::wstring& name)
{
    // Returns -1 when no state named "main" exists, e.g. if the app failed to start.
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    if (!lua) return -1;
    lua_State* L = lua->GetLuaState();
    // Copies each wide character into one char, which is correct only for ASCII names such as
    // "draws".
    const std::string narrow(name.begin(), name.end());
    lua_getglobal(L, narrow.c_str());
    // Examples: draws = 3 gives 3, reached = true gives 1, changed = false gives 0, and an unset
    // global (nil) gives -1. lua_isnumber also accepts strings that convert to numbers.
    const int value = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_isnumber(L, -1) ? int(lua_tonumber(L, -1)) : -1;
    // Popping the value keeps the Lua stack as it was, so repeated calls do not grow it.
    lua_pop(L, 1);
    return value;
}

}  // namespace

// Without the table, nothing at all may be drawn in either box. With it, the subtitle needs more
// than 300 pixels and the sprite more than 512, one eighth of its 64 x 64 box.
TEST(GameStage, DemoScriptDrawsItsTitleAndSpriteOverTheNativePictures)
{
    const StageDrawing with = RunDemo(true);
    const StageDrawing without = RunDemo(false);
    EXPECT_EQ(without.subtitle, 0);
    EXPECT_EQ(without.sprite, 0);
    EXPECT_GT(with.subtitle, 300);
    EXPECT_GT(with.sprite, 64 * 64 / 8);
}

// DoDraw raises an error on every call, but each frame still comes out 1024 wide and both hooks
// keep being called.
TEST(GameStage, ErrorInDrawIsReportedAndTheFramesGoOn)
{
    ScriptGame game(R"(
        draws, updates = 0, 0
        stage = {
            DoUpdate = function() updates = updates + 1 end,
            DoDraw = function(renderer) draws = draws + 1; error("stage draw broke") end,
        })");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    for (int pass = 0; pass < 3; ++pass) {
        app.Tick();
        const platform::gfx::Image frame = test::Frame(app);
        EXPECT_EQ(frame.width, 1024u);
    }
    // Three frames give three reports: one per frame, not one for the whole run.
    EXPECT_EQ(Lines(game.fixture, L"stage draw broke"), 3);
    EXPECT_EQ(Global(L"draws"), 3);
    EXPECT_EQ(Global(L"updates"), 3);
}

// The table has DoDraw but no DoUpdate. Two passes must log the missing function exactly twice and
// nothing about DoDraw.
TEST(GameStage, MissingHookIsReportedOnEachFrame)
{
    ScriptGame game("stage = { DoDraw = function() end }");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    for (int pass = 0; pass < 2; ++pass) {
        app.Tick();
        app.Render();
    }
    EXPECT_EQ(game.fixture.Count(L"lua/30: CallLuaFunction: error - can't find function stage.DoUpdate."), 2);
    EXPECT_EQ(Lines(game.fixture, L"stage.DoDraw"), 0);
}

// A global DoDraw outside any table named stage is never called, so its error never appears.
TEST(GameStage, WithoutTheTableNoHookRuns)
{
    ScriptGame game("function DoDraw() error('not a hook') end");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    app.Tick();
    app.Render();
    EXPECT_EQ(Lines(game.fixture, L"lua/30"), 0);
}

// During the scene, ChangeScreenMode returns false, logs the refusal once and leaves the width at
// 1024. The script carries on to set reached.
TEST(GameStage, ChangeScreenModeInsideTheSceneIsRefusedAndTheScriptGoesOn)
{
    ScriptGame game(R"(
        stage = {
            DoUpdate = function() end,
            DoDraw = function(renderer)
                changed = vorn.core.g_Application.ChangeScreenMode(false, true, 800, 600)
                reached = true
            end,
        })");
    tesk::CApp app;
    ASSERT_TRUE(test::StartApp(app));
    app.Render();
    EXPECT_EQ(game.fixture.Count(L"graphics/30: ChangeScreenMode refused: a scene is open"), 1);
    EXPECT_EQ(Global(L"reached"), 1);
    EXPECT_EQ(Global(L"changed"), 0);
    EXPECT_EQ(app.GetRenderer()->GetWidth(), 1024u);
    EXPECT_EQ(Lines(game.fixture, L"lua/30"), 0);
    // Outside a scene the change is made.
    lua::CLua* lua = lua::CLua::GetLua(L"main");
    ASSERT_NE(lua, nullptr);
    // Called after Render has returned, with no scene open, the same call returns true.
    EXPECT_TRUE(lua->CallLuaFunction<bool>("vorn.core.g_Application.ChangeScreenMode", false, true, 800u, 600u));
}
