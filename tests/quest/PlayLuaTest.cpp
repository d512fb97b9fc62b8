/*
 * Tests the Lua bindings of the effects list, the alpha effect and the Lua thread manager. Each
 * test runs chunks in one state and reads values back with tostring. It advances the manual clock
 * by RunTo or Frame, then sweeps the effects list from the script as a game frame would, and
 * checks the door's alpha override and the list's count. The singletons persist across tests in
 * the process, so SetUp and TearDown empty them. Errors reported by the state go to the fixture's
 * errors, and most tests end by expecting none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TimeManager.h"
#include "core/Timer.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/Area.h"
#include "quest/EffectsList.h"
#include "quest/LuaThreadManager.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/quest/ManualTimeApp.h"
#include "tests/script/ScriptFixture.h"

using hobe::CBaseSceneObject;
using hobe::CEffectsList;
using hobe::CLuaThreadManager;
using vorn::lua::CLua;

namespace {

// A state with the framework and the play classes under "hobe", on an
// application of a manual clock. Scripts reach the scene object "door"
// (test.door) and the application's timers (test.timers); the singletons are
// emptied before and after each test, and the state's reports are captured.
class PlayLua : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is set first, so reports made while the state and bindings are built are
        // captured too.
        CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        // Cleared before the state is made, so effects, threads or a timer left by an earlier test
        // cannot act on this one.
        ResetSingletons();
        door->SetId(L"door");
        lua = std::make_unique<CLua>(L"play_lua_test", false);
        // Registered before the application is made: the core namespace
        // publishes the program's application class, which this one is not.
        vorn::lua::RegisterFrameworkForLua(*lua);
        application = std::make_unique<vorn::test::ManualTimeApp>();
        hobe::RegisterQuestEngineForLua(*lua);
        quillet::Namespace test("test");
        // Published as the base scene object pointer, so scripts see the door as that type.
        test.AddConstant(quillet::Constant("door", static_cast<CBaseSceneObject*>(door.get())));
        test.AddConstant(quillet::Constant("timers", &app().Timers()));
        lua->Install(test);
    }
    void TearDown() override
    {
        // The singletons are emptied before the state and the application are reset. The sink is
        // removed last.
        ResetSingletons();
        lua.reset();
        application.reset();
        CLua::SetErrorSink(nullptr);
    }

    static void ResetSingletons()
    {
        CEffectsList::Instance().Clear();
        CLuaThreadManager::Instance().Clear();
        // With no timer, the manager's elapsed time reads 0.
        CLuaThreadManager::Instance().SetTimer(nullptr);
    }
    static CEffectsList& List() { return CEffectsList::Instance(); }

    // A failed ASSERT inside this helper ends only the helper, not the test.
    void Run(const std::string& chunk) { ASSERT_TRUE(lua->Run(chunk)) << Errors(); }
    // The value of a Lua expression through tostring.
    std::string Eval(const std::string& expression) { return vorn::test::EvalToString(lua->GetLuaState(), expression); }
    // Two full cycles: an object whose finalizer ran in the first cycle is freed in the second.
    void Collect() { Run("collectgarbage() collectgarbage()"); }
    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }
    // The game's frame up to that time: the timer tree steps, then the script sweeps the effects.
    void SweepAt(double ms)
    {
        // The clock runs first, so Update sees the new time.
        app().RunTo(ms);
        Run("hobe.g_EffectsList.Instance().Update()");
    }

    std::unique_ptr<vorn::test::ManualTimeApp> application;
    vorn::test::ManualTimeApp& app() { return *application; }
    // Held through the base pointer. The tests read its alpha override as -1 when no effect is
    // acting on it.
    CBaseSceneObject::Ptr door{new hobe::CArea};
    std::vector<std::string> errors;
    std::unique_ptr<CLua> lua;
};

TEST_F(PlayLua, ThePlayClassesTheirHoldersAndSingletonsArePublished)
{
    Run(vorn::test::kMissingFunctions);
    // L and M come from Instance, while A, B and the list built below are made in Lua.
    Run("L = hobe.g_EffectsList.Instance() M = hobe.g_LuaThreadManager.Instance()"
        " A = hobe.CAlphaEffect(test.door, true, false, 100) B = hobe.CBaseEffect()");
    // The effect classes have holder tables, and the singleton classes do not. Objects from
    // Instance or from a holder's get are not "owned", while objects made in Lua are. A holder of
    // the base type returns the base type.
    const std::pair<const char*, const char*> cases[] = {
        {"type(hobe.CBaseEffect)..type(hobe.CBaseEffectPtrT)", "tabletable"},
        {"type(hobe.CAlphaEffect)..type(hobe.CAlphaEffectPtrT)", "tabletable"},
        {"type(hobe.CEffectsList)..type(hobe.CEffectsListPtrT)", "tablenil"},
        {"type(hobe.CLuaThreadManager)..type(hobe.CLuaThreadManagerPtrT)", "tablenil"},
        {"type(hobe.g_EffectsList.Instance)..type(hobe.g_LuaThreadManager.Instance)", "functionfunction"},
        {"__get_typeex(L)", "hobe.CEffectsList"},
        {"__get_typeex(M)", "hobe.CLuaThreadManager"},
        {"__get_typeex(A)", "hobe.CAlphaEffect owned"},
        {"__get_typeex(B)", "hobe.CBaseEffect owned"},
        {"__get_typeex(hobe.CEffectsList())", "hobe.CEffectsList owned"},
        {"__get_typeex(hobe.CAlphaEffectPtrT(A).get())", "hobe.CAlphaEffect"},
        {"__get_typeex(hobe.CBaseEffectPtrT(A).get())", "hobe.CBaseEffect"},
        {"Missing(L, 'Update AddEffect Clear')", ""},
        {"Missing(M, 'Clear SetLua SetTimer Error GetElapsedTime')", ""},
        {"M.GetElapsedTime()", "0"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(Eval(expression), expected) << expression;
    }
    EXPECT_TRUE(errors.empty()) << Errors();
    // The frame calls ManageThreads; scripts do not.
    EXPECT_EQ(Eval("M.ManageThreads"), "nil");
    EXPECT_EQ(errors, std::vector<std::string>{"MetaOperatorIndex: error - unknown symbol ManageThreads.\n"});
}

TEST_F(PlayLua, TheSingletonTablesReturnTheProcesssInstances)
{
    CLuaThreadManager& manager = CLuaThreadManager::Instance();
    // The timer is attached at time 0, so running to 100 gives the manager 100 ms once it is set.
    vorn::core::CTimer* timer = app().Timers().AttachTimer(L"threads", nullptr);
    app().RunTo(100);
    Run("hobe.g_EffectsList.Instance().AddEffect(hobe.CBaseEffect())"
        " hobe.g_EffectsList.Instance().AddEffect(hobe.CBaseEffect())"
        " hobe.g_LuaThreadManager.Instance().SetTimer(test.timers.GetTimer('threads'))");
    // Both the C++ and the Lua instance see the same list and the same manager.
    EXPECT_EQ(List().GetCount(), 2u);
    EXPECT_EQ(manager.GetElapsedTime(), 100.0f);
    EXPECT_EQ(Eval("hobe.g_LuaThreadManager.Instance().GetElapsedTime()"), "100");
    // A plain effect leaves at the next sweep.
    Run("hobe.g_EffectsList.Instance().Update()");
    // A plain effect is removed at the first Update.
    EXPECT_EQ(List().GetCount(), 0u);
    app().Timers().RemoveTimer(timer);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(PlayLua, AlphaEffectsMadeInLuaFadeOnTheirTimer)
{
    struct Step {
        double time;
        float alpha;
        bool running;
    };
    struct Case {
        const char* name;
        const char* chunk;  // makes the effect "e"; "parent" is a timer of the script's
        std::vector<Step> steps;
    };
    // The door starts at 0.5 in each case. Second argument true rises from 0 to 1, and false falls
    // from 1 to 0. With 1000 ms, time 250 gives 0.25 or 0.75. At 1000 the effect is still listed,
    // and the sweep at 1050 removes it and puts back -1. A timer with k 2 reaches 0.5 at 250. A
    // paused timer holds 1. A true third argument keeps 1 for the whole duration. A nil object
    // leaves 0.5 and is not kept in the list.
    const Case cases[] = {
        {"four arguments: under the root",
         "e = hobe.CAlphaEffect(test.door, true, false, 1000)",
         {{250, 0.25f, true}, {1000, 1, true}, {1050, -1, false}}},
        {"nil timer: under the root",
         "e = hobe.CAlphaEffect(test.door, false, false, 1000, nil)",
         {{250, 0.75f, true}, {1000, 0, true}, {1050, -1, false}}},
        {"a timer twice as fast",
         "parent.SetK(2) e = hobe.CAlphaEffect(test.door, true, false, 1000, parent)",
         {{250, 0.5f, true}, {500, 1, true}, {550, -1, false}}},
        {"a paused timer",
         "parent.Pause(true) e = hobe.CAlphaEffect(test.door, false, false, 1000, parent)",
         {{250, 1, true}, {2000, 1, true}}},
        {"hold opaque",
         "e = hobe.CAlphaEffect(test.door, false, true, 400, parent)",
         {{0, 1, true}, {400, 1, true}, {450, -1, false}}},
        {"nil object", "e = hobe.CAlphaEffect(nil, true, false, 1000)", {{0, 0.5f, false}, {250, 0.5f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().Clear();
        app().Restart();
        door->SetAlphaOverride(0.5f);
        Run("parent = test.timers.AttachTimer('parent', nil)");
        Run(std::string(c.chunk) + " hobe.g_EffectsList.Instance().AddEffect(e) e = nil");
        // e is cleared first, so the list holds the only reference that survives collection.
        Collect();  // the list keeps the effect alive
        for (const Step& step : c.steps) {
            SweepAt(step.time);
            EXPECT_EQ(door->GetAlphaOverride(), step.alpha) << "at " << step.time;
            EXPECT_EQ(List().GetCount(), step.running ? 1u : 0u) << "at " << step.time;
        }
    }
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(PlayLua, AListMadeInLuaIsSweptByItsMakerAlone)
{
    // The effect lives only in the list made here, so the singleton's sweep leaves the door at -1.
    Run("own = hobe.CEffectsList() own.AddEffect(hobe.CAlphaEffect(test.door, true, false, 1000))");
    app().RunTo(500);
    Run("hobe.g_EffectsList.Instance().Update()");
    EXPECT_EQ(door->GetAlphaOverride(), -1.0f);
    Run("own.Update()");
    // 500 of 1000 ms gives 0.5.
    EXPECT_EQ(door->GetAlphaOverride(), 0.5f);
    // Collected with its list mid-fade.
    Run("own = nil");
    Collect();
    // Collecting the list releases its fade mid-way, which puts back -1.
    EXPECT_EQ(door->GetAlphaOverride(), -1.0f);
    EXPECT_TRUE(errors.empty()) << Errors();
}

// A fade released before its end, by the list or by the script, puts back -1
// once its last holder lets go; until then it stays where it was.
TEST_F(PlayLua, AnAlphaEffectReleasedMidFadePutsBackNoOverride)
{
    struct Case {
        const char* name;
        const char* first;   // the first holder letting go
        const char* second;  // the last one
    };
    // In each case the second holder's release is the one that puts back -1. The third case keeps
    // e alive in a holder after the list is cleared.
    const Case cases[] = {
        {"collected, then the list cleared", "e = nil collectgarbage() collectgarbage()",
         "hobe.g_EffectsList.Instance().Clear()"},
        {"the list cleared, then collected", "hobe.g_EffectsList.Instance().Clear()",
         "e = nil collectgarbage() collectgarbage()"},
        {"held by a holder, then collected", "hobe.g_EffectsList.Instance().Clear() e = hobe.CAlphaEffectPtrT(e)",
         "e = nil collectgarbage() collectgarbage()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().Restart();
        Run("e = hobe.CAlphaEffect(test.door, false, false, 1000) hobe.g_EffectsList.Instance().AddEffect(e)");
        SweepAt(250);
        ASSERT_EQ(door->GetAlphaOverride(), 0.75f);
        Run(c.first);
        EXPECT_EQ(door->GetAlphaOverride(), 0.75f);
        Run(c.second);
        EXPECT_EQ(door->GetAlphaOverride(), -1.0f);
        EXPECT_EQ(List().GetCount(), 0u);
    }
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(PlayLua, ScriptsCannotDestroyAFadesTimerOrItsParent)
{
    // The fade's timer "parent" and its parent "grand" are owned while the fade uses them.
    Run("grand = test.timers.AttachTimer('grand', nil) parent = grand.AttachTimer('parent')"
        " hobe.g_EffectsList.Instance().AddEffect(hobe.CAlphaEffect(test.door, true, false, 1000, parent))");
    // Each attempt is refused with one "has an owner" report, and the chunk goes on, so "reached"
    // is set.
    const char* const attempts[] = {
        "parent.Destroy()", "test.timers.RemoveTimer(parent)", "vorn.core.CTimerWrapper(parent)",
        "grand.Destroy()",  "test.timers.RemoveTimer(grand)",
    };
    for (const char* attempt : attempts) {
        errors.clear();
        Run(std::string(attempt) + " reached = true");
        EXPECT_EQ(Eval("reached"), "true") << attempt;
        ASSERT_EQ(errors.size(), 1u) << attempt;
        EXPECT_NE(errors[0].find("has an owner"), std::string::npos) << errors[0];
        Run("reached = nil");
    }
    errors.clear();
    // The fade runs on unharmed: 0.5 at 500, gone at 1050.
    SweepAt(500);
    EXPECT_EQ(door->GetAlphaOverride(), 0.5f);
    SweepAt(1050);
    EXPECT_EQ(List().GetCount(), 0u);
    // The fade gone from the list and from the script, the timers are the script's again.
    Collect();
    // Once nothing holds the fade, destroying "grand" also removes "parent".
    Run("grand.Destroy()");
    EXPECT_EQ(app().Timers().GetTimer(L"grand"), nullptr);
    EXPECT_EQ(app().Timers().GetTimer(L"parent"), nullptr);
    EXPECT_TRUE(errors.empty()) << Errors();
}

// A scheduler as the game's scripts keep one: threads waiting on the
// manager's clock, advanced by the frame's ManageThreads.
const char* const kScheduler = R"(
M = hobe.g_LuaThreadManager.Instance()
local threads = {}
function CreateScript(f) threads[#threads + 1] = coroutine.create(f) end
function Wait(ms)
  local start = M.GetElapsedTime()
  while M.GetElapsedTime() - start < ms do coroutine.yield() end
end
function ManageThreads()
  frames = (frames or 0) + 1
  for i = 1, #threads do
    if coroutine.status(threads[i]) ~= 'dead' then
      local ok, message = coroutine.resume(threads[i])
      if not ok then M.Error(message) end
    end
  end
end
)";

TEST_F(PlayLua, TheThreadManagerIsDrivenFromLua)
{
    CLuaThreadManager& manager = CLuaThreadManager::Instance();
    // The manager's clock starts only at SetTimer, at time 0.
    Run(kScheduler);
    Run("M.SetLua(vorn.lua.CLua.GetLua('play_lua_test')) clock = test.timers.AttachTimer('threads', nil)"
        " M.SetTimer(clock)");
    EXPECT_EQ(manager.GetLua(), lua.get());
    // Each frame advances 20 ms before ManageThreads, so the coroutine first runs at 20. Wait(100)
    // starts at 20 and wakes at 120, since 120 - 20 is not below 100. Wait(50) starts at 120 and
    // wakes at 180, since 160 - 120 = 40 and 180 - 120 = 60. Ten frames give 200.
    Run("CreateScript(function() Wait(100) woke = M.GetElapsedTime() Wait(50) woke2 = M.GetElapsedTime() end)");
    for (int frame = 0; frame < 10; ++frame) {
        app().Frame(20);
        manager.ManageThreads();
    }
    EXPECT_EQ(Eval("frames"), "10");
    EXPECT_EQ(Eval("woke"), "120");
    EXPECT_EQ(Eval("woke2"), "180");
    EXPECT_EQ(Eval("M.GetElapsedTime()"), "200");
    // The scripts let go of the timer and of the state.
    Run("M.SetTimer(nil)");
    EXPECT_EQ(Eval("M.GetElapsedTime()"), "0");
    // Clear drops the state, so the next ManageThreads calls no script and frames stays 10.
    Run("M.Clear()");
    manager.ManageThreads();
    EXPECT_EQ(Eval("frames"), "10");
    EXPECT_EQ(manager.GetLua(), nullptr);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(PlayLua, AStateMadeByTheScriptsIsHeldUntilTheyLetGoOfIt)
{
    CLuaThreadManager& manager = CLuaThreadManager::Instance();
    Run("other = vorn.lua.CLua('play_lua_other', false)"
        " other.Run('n = 0 function ManageThreads() n = n + 1 end')"
        " hobe.g_LuaThreadManager.Instance().SetLua(other)");
    CLua* other = manager.GetLua();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetId(), L"play_lua_other");
    manager.ManageThreads();
    manager.ManageThreads();
    // Reads the count through a function, because CallLuaFunction calls a function by name.
    other->Run("function Count() return n end");
    EXPECT_EQ(other->CallLuaFunction<int>("Count"), 2);
    // Collected: the state is closed and the manager lets it go (LeakSanitizer sees it deleted).
    Run("other = nil");
    Collect();
    // Once the script's reference is collected, the next ManageThreads finds the state gone.
    manager.ManageThreads();
    EXPECT_EQ(manager.GetLua(), nullptr);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(PlayLua, ScriptErrorsReachTheManagersReporter)
{
    Run(kScheduler);
    // The coroutine fails at its first resume, and the scheduler hands the message to M.Error.
    Run("M.SetLua(vorn.lua.CLua.GetLua('play_lua_test')) CreateScript(function() error('the door is stuck') end)");
    ::testing::internal::CaptureStderr();
    CLuaThreadManager::Instance().ManageThreads();  // headless, the box does not wait
    const std::string text = ::testing::internal::GetCapturedStderr();
    // The message is written to stderr, not to the state's error sink.
    EXPECT_NE(text.find("the door is stuck\n"), std::string::npos) << text;
    EXPECT_TRUE(errors.empty()) << Errors();
}

}  // namespace

namespace {

// The game's registration carries the play classes.
TEST(PlayLuaRegistration, TheQuestEnginesRegistrationPublishesThePlayClasses)
{
    std::vector<std::string> errors;
    CLua::SetErrorSink([&errors](const std::string& text) { errors.push_back(text); });
    {
        // A state with an empty id, outside the fixture, built with the same two registrations in
        // the same order.
        CLua lua(L"", false);
        vorn::lua::RegisterFrameworkForLua(lua);
        hobe::RegisterQuestEngineForLua(lua);
        ASSERT_TRUE(
            lua.Run("names = type(hobe.g_EffectsList.Instance().AddEffect) .."
                    " type(hobe.g_LuaThreadManager.Instance().GetElapsedTime) .."
                    " type(hobe.CAlphaEffect) .. type(hobe.CBaseEffectPtrT)"));
        // Reads the global back through a function called by name.
        lua.Run("function Names() return names end");
        EXPECT_EQ(lua.CallLuaFunction<std::string>("Names"), "functionfunctiontabletable");
    }
    CLua::SetErrorSink(nullptr);
    // Building and closing the state reported nothing.
    EXPECT_TRUE(errors.empty());
}

}  // namespace
