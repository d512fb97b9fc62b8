/*
 * Tests hobe.StartLevel, which is called from a main state and starts a level on a separate
 * "hobe_level" state. The fixture writes kQuestScript into the game folder before the application
 * inits, registers the framework and the quest engine only into the main state, and publishes the
 * level state and a window to it as test constants. Start makes the call from the main state; the
 * quest script then logs into "order" what the level state held when it ran and what
 * quest.StartLevel was given. The tests cover the expected start, repeated starts, a missing start
 * function, no state, a restart from inside the level state and skipped level scripts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/Settings.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "gui/Window.h"
#include "quest/Level.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/script/ScriptFixture.h"

namespace vorn::test {
namespace {

using hobe::CLevel;
using lua::CLua;

// The quest script of the game folder: records what the level state holds
// when it runs and the arguments "quest.StartLevel" gets, in "order".
constexpr const char* kQuestScript = R"lua(
order = order or {}
local function has(path)
  local v = _G
  for name in string.gmatch(path, "[^.]+") do
    if type(v) ~= "table" then return "-" end
    v = v[name]
  end
  return v ~= nil and "+" or "-"
end
order[#order + 1] = "quest.lua " .. type(__g_InitScript) .. " inited=" .. tostring(inited) .. " " ..
  has("vorn.gui") .. has("hobe.CLevel") .. has("hobe.StartLevel") .. has("vornminigames.CMiniGameWidget")
quest = {}
local function describe(v)
  if v == nil then return "nil" end
  return test.Describe(v)
end
function quest.StartLevel(window, level, text1, settings, text2, text3, flag)
  order[#order + 1] = "quest.StartLevel " .. describe(window) .. " " .. describe(level) .. " " ..
    describe(text1) .. " " .. describe(settings) .. " " .. describe(text2) .. " " ..
    describe(text3) .. " " .. tostring(flag)
  kept = kept or hobe.CLevel()
  if kept.EnumScenes() == 0 then kept.InsertScene(hobe.CScene(), nil) end
  game = game or vornminigames.CMiniGameWidget("game")
  return 7
end
)lua";

// Helper names of the tests, installed into a state.
void InstallTestNames(CLua& lua)
{
    static std::string last;
    quillet::Namespace names("test");
    names.AddFunction(quillet::Function(
        "Describe", +[](const std::wstring& s) {
            last = std::string(s.begin(), s.end());
            return last.c_str();
        }));
    names.AddFunction(quillet::Function(
        "Describe", +[](const CLevel* level) {
            // A level with an empty id comes out as "level:", as in
            // ALevelStartedFromItsOwnStateStartsAgain.
            last = level ? "level:" + std::string(level->GetIdRef().begin(), level->GetIdRef().end()) : "nil";
            return last.c_str();
        }));
    names.AddFunction(quillet::Function(
        "Describe", +[](const gui::CWindow* window) {
            last = window ? "window" : "nil";
            return last.c_str();
        }));
    names.AddFunction(quillet::Function(
        "Describe", +[](const core::CSettings* settings) {
            last = settings ? "settings" : "nil";
            return last.c_str();
        }));
    lua.Install(names);
}

// A game folder with the quest script, an application, and a main state with
// the framework and the quest engine from which the level is started on the
// state "hobe_level" (test.level_state).
class LevelStartTest : public ::testing::Test {
protected:
    LevelStartTest() : files(GameXml(""))
    {
        // The quest script has to be in the game folder before Init.
        files.Game().Write("scripts/game_engine/quest.lua", kQuestScript);
        EXPECT_TRUE(app.Init());
        window.reset(new gui::CWindow);
        CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        main = std::make_unique<CLua>(L"level_start_main", false);
        lua::RegisterFrameworkForLua(*main);
        hobe::RegisterQuestEngineForLua(*main);
        // The level state gets only the test names here; any hobe or vorn table it ends up with
        // comes from StartLevel.
        levelState = std::make_unique<CLua>(L"hobe_level", false);
        InstallTestNames(*levelState);
        quillet::Namespace names("test");
        names.AddConstant(quillet::Constant("level_state", levelState.get()));
        names.AddConstant(quillet::Constant("window", window.get()));
        main->Install(names);
        Main("level = hobe.CLevel() level.SetId('L1') settings = vorn.core.CSettings()");
    }
    // main, which holds test.level_state, is destroyed before the level state; the sink is removed
    // last.
    ~LevelStartTest() override
    {
        main.reset();
        levelState.reset();
        CLua::SetErrorSink(nullptr);
    }

    void Main(const std::string& chunk) { ASSERT_TRUE(main->Run(chunk)) << Errors(); }
    std::string EvalMain(const std::string& expression) { return EvalToString(main->GetLuaState(), expression); }
    std::string EvalLevel(const std::string& expression) { return EvalToString(levelState->GetLuaState(), expression); }
    // The init text goes in sixth position and is not among the arguments that quest.StartLevel
    // logs; it reaches the level state as __g_InitScript instead.
    std::string Start(const std::string& initText)
    {
        return EvalMain("hobe.StartLevel(test.level_state, test.window, level, 'one', settings, '" + initText +
                        "', 'two', 'three', true)");
    }
    // The overloads of a function or method the binding lists for a call that
    // fits none (functions are listed by their full name, methods by their own).
    size_t OverloadCount(CLua& lua, const std::string& path, const std::string& method)
    {
        const std::string name = path == "hobe" ? path + "." + method : method;
        errors.clear();
        lua.Run(path + "." + method + "({}, {}, {}, {}, {}, {}, {}, {}, {}, {})");
        if (errors.size() != 1) return 0;
        const std::string& report = errors.front();
        size_t at = report.find("candidates are:\n");
        size_t count = 0;
        if (at == std::string::npos) return 0;
        for (at += 16; at < report.size() && report.compare(at, name.size() + 1, name + "(") == 0; ++count) {
            const size_t end = report.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        errors.clear();
        return count;
    }
    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }

    AppFixture files;
    TestApp app;
    boost::intrusive_ptr<gui::CWindow> window;
    std::vector<std::string> errors;
    std::unique_ptr<CLua> main;
    std::unique_ptr<CLua> levelState;
};

TEST_F(LevelStartTest, RegistersDefinesTheInitScriptRunsTheQuestScriptThenHandsOver)
{
    // 7 is what quest.StartLevel returns, passed back through hobe.StartLevel. "++++" means all
    // four paths existed when quest.lua ran.
    EXPECT_EQ(Start("inited = 5"), "7");
    EXPECT_EQ(EvalLevel("table.concat(order, '\\n')"),
              "quest.lua function inited=nil ++++\n"
              "quest.StartLevel window level:L1 one settings two three true");
    // The init text is defined, not run, until a script calls it.
    EXPECT_EQ(EvalLevel("inited"), "nil");
    EXPECT_EQ(EvalLevel("(function() __g_InitScript() return inited end)()"), "5");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelStartTest, StartingTwiceOnOneStateAddsNoOverloadsAndEarlierObjectsKeepWorking)
{
    EXPECT_EQ(Start("inited = 1"), "7");
    // The counts taken after the first start must stay the same after the second.
    EXPECT_EQ(OverloadCount(*levelState, "kept", "GetScenes"), 2u);
    EXPECT_EQ(OverloadCount(*levelState, "hobe", "StartLevel"), 1u);
    EXPECT_EQ(OverloadCount(*levelState, "game", "SetOnCharScriptName"), 1u);
    EXPECT_EQ(Start("inited = 2"), "7");
    EXPECT_EQ(OverloadCount(*levelState, "kept", "GetScenes"), 2u);
    EXPECT_EQ(OverloadCount(*levelState, "hobe", "StartLevel"), 1u);
    EXPECT_EQ(OverloadCount(*levelState, "game", "SetOnCharScriptName"), 1u);
    // Objects made by the first start still answer; the init script is the second one.
    EXPECT_EQ(EvalLevel("kept.EnumScenes()"), "1");
    EXPECT_EQ(EvalLevel("kept.GetScenes().IsEnd()"), "false");
    EXPECT_EQ(EvalLevel("game.GetId()"), "game");
    EXPECT_EQ(EvalLevel("(function() __g_InitScript() return inited end)()"), "2");
    // Two starts each add a quest.lua line and a quest.StartLevel line, which makes 4.
    EXPECT_EQ(EvalLevel("#order"), "4");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelStartTest, AMissingQuestStartFunctionGivesZero)
{
    // Overwrites the quest script so that it defines no start function.
    files.Game().Write("scripts/game_engine/quest.lua", "quest = {}");
    EXPECT_EQ(Start(""), "0");
    EXPECT_NE(Errors().find("CallLuaFunction: error - can't find function quest.StartLevel."), std::string::npos)
        << Errors();
}

TEST_F(LevelStartTest, WithoutAStateNothingIsStartedAndOneLineIsLogged)
{
    // A nil state gives 0, writes one log line and leaves the level state untouched.
    EXPECT_EQ(EvalMain("hobe.StartLevel(nil, nil, level, '', nil, 'inited = 1', '', '', false)"), "0");
    EXPECT_EQ(files.CountContaining(L"StartLevel: no Lua state was given"), 1);
    EXPECT_EQ(EvalLevel("type(hobe)"), "nil");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelStartTest, ALevelStartedFromItsOwnStateStartsAgain)
{
    EXPECT_EQ(Start("inited = 1"), "7");
    // kept has no id, so it is described as "level:"; the nil window and settings give "nil", and
    // the two empty texts leave double spaces.
    EXPECT_EQ(EvalLevel("hobe.StartLevel(vorn.lua.CLua.GetLua('hobe_level'), nil, kept, 'again', nil, 'inited = 3', "
                        "'', '', false)"),
              "7");
    EXPECT_EQ(EvalLevel("order[#order]"), "quest.StartLevel nil level: again nil   false");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelStartTest, WithoutALevelStateTheLevelsScriptsFromLuaAreSkipped)
{
    // The level's scripts still run from the main state, but with no "hobe_level" state they are
    // skipped and ran is never set.
    levelState.reset();
    Main("level.SetLuaScript('ran = true', hobe.CLevel.ScriptLevel) level.RunLevelScript() level.RunLevelScript()");
    Main("level.SetLuaScript('ran = true', hobe.CLevel.ScriptStart) level.RunStartLevelScript()");
    EXPECT_EQ(EvalMain("ran"), "nil");
    // Logged once per process: an earlier test of the same run may have logged it.
    EXPECT_LE(files.CountContaining(L"\"quest.on_box_take\" is skipped"), 1);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
}  // namespace vorn::test
