/*
 * Tests that the core's Lua bindings publish the expected names, constants and methods, and that
 * ownership between scripts and native code holds for settings groups, timers, particle systems
 * and windows. The fixture builds one state per test: it registers the core first, then standard
 * types and a "t" namespace, then binds the globals app and tm. Each test runs chunks with Do,
 * reads results as strings with Eval, and checks the reports that collect in m_Errors. A binding
 * that refuses a call reports it and returns nil without stopping the chunk, which is why many
 * chunks end by setting a reached flag. Tests that expect reports drain them with TakeErrors
 * before their next check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "core/app/CoreLuaRegistration.h"
#include "core/app/MiscLuaRegistration.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/GraphicsLuaRegistration.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "gui/BaseWindow.h"
#include "gui/GuiLuaRegistration.h"
#include "gui/GuiRoot.h"
#include "script/StdTypesRegistration.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/script/ScriptFixture.h"

namespace {

using vorn::core::CSettingsGroup;
using vorn::core::SettingsGroupPtr;

// A state with the core published into it next to an application of the
// test's own, a resource manager ("t.resources") and a shared settings group
// ("t.shared") that native code holds.
class CoreLua : public vorn::test::ScriptFixture {
protected:
    // The base SetUp must run first so that Lua() exists. The core is registered and its reports
    // checked before anything else, so a fault in core registration fails here and not in some
    // later test.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        vorn::core::RegisterCoreForLua(Lua());
        // ASSERT stops the whole test, since every later check depends on a state with the core in
        // it.
        ASSERT_TRUE(m_Errors.empty()) << LastError();
        vorn::lua::RegisterStdTypesForLua(Lua());
        // Both constants point at fixture members. "shared" is given the raw pointer while
        // m_Shared keeps the native reference, which is the count of one that the sharing test
        // starts from.
        Lua().Install(quillet::Namespace("t")
                          .AddConstant(quillet::Constant("resources", &m_Resources))
                          .AddConstant(quillet::Constant("shared", m_Shared.get())));
        // Every test relies on these two globals; the timer tests also need tm to be the same
        // manager that m_App.GetTimeManager() returns.
        Do("app = vorn.core.g_Application tm = app.GetTimeManager()");
    }

    // The timer tests reach this application's time manager from native code and expect to see the
    // same timers that scripts attach through tm.
    vorn::test::TestApp m_App;
    // The application's own resource manager is nil before Init, so the resource tests use this
    // one instead.
    vorn::core::CResourceManager m_Resources;
    // A use_count of 1 here is the baseline that AGroupAlreadySharedIsJoined measures against.
    SettingsGroupPtr m_Shared = std::make_shared<CSettingsGroup>(L"shared");
};

}  // namespace

TEST_F(CoreLua, RegistrationIntoAFreshStateGivesNoReport)
{
    // SetUp already asserted this; repeating it keeps the test meaningful on its own.
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    std::vector<std::string> names;
    // The keys are sorted and joined with spaces, so the comparison below does not depend on table
    // iteration order. Adding a name to vorn.core means updating the expected string.
    Do("names = {} for k in pairs(vorn.core) do names[#names + 1] = k end table.sort(names)"
       " names = table.concat(names, ' ')");
    EXPECT_EQ(Eval("names"),
              "CApplication CLogClient CResourceManager CSettings CSettingsGroup CSubSystemLogClient CTimeManager "
              "CTimer CTimerWrapper GetLog SettingsGroupPtrT g_Application");
    // Lua's `and` yields its second operand when the first is true, so a match gives the type
    // name; a failed rawequal would give "false" instead.
    EXPECT_EQ(Eval("rawequal(vorn.core.g_Application, app) and __get_typeex(app)"), "vorn.core.CApplication");
}

TEST_F(CoreLua, ConstantsOfTheApplicationAndTheLogClient)
{
    const std::pair<const char*, const char*> cases[] = {
        {"vorn.core.CApplication.DebugNone", "0"},  {"vorn.core.CApplication.DebugCheats", "1"},
        {"vorn.core.CApplication.DebugLight", "2"}, {"vorn.core.CApplication.DebugHeavy", "3"},
        {"vorn.core.CLogClient.Trace", "0"},        {"vorn.core.CLogClient.Info", "10"},
        {"vorn.core.CLogClient.Warning", "20"},     {"vorn.core.CLogClient.Error", "30"},
        {"vorn.core.CLogClient.Critical", "40"},    {"vorn.core.CLogClient.Fatal", "50"},
    };
    // Streaming the expression into the failure message names the constant that mismatched.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, SettingsClassesPublishTheirMethods)
{
    Do("group = vorn.core.CSettingsGroup('g') settings = vorn.core.CSettings()"
       " held = vorn.core.SettingsGroupPtrT(vorn.core.CSettingsGroup('h'))");
    // ExpectMethods checks that each listed name is published with its paired flag string, and
    // that each name in the second list is absent.
    const std::vector<std::pair<std::string, std::string>> groupMethods = {
        {"GetId", "c"},
        {"AddChild", "n"},
        {"RemoveChild", "n"},
        {"EnumChildren", "c"},
        {"GetFirstChild", "c"},
        {"GetFirstChildRef", "c"},
        {"GetChild", "c"},
        {"GetChildRef", "c"},
        {"GetChildByAttribute", "c"},
        {"GetChildByAttributeRef", "c"},
        {"GetNamedChild", "c"},
        {"GetNamedChildRef", "c"},
        {"GetNextSibling", "c"},
        {"GetNextSiblingRef", "c"},
        {"IsValue", "c"},
        {"GetValue", "c"},
        {"EnumAttributes", "c"},
        {"GetAttribute", "c"},
        {"CopyTo", "c"},
    };
    const std::vector<std::string> groupAbsent = {"AddAttribute", "GetParent",     "GetChildren", "GetString",
                                                  "GetInt",       "GetFloat",      "GetPoint",    "GetRect",
                                                  "GetColor",     "FindAttribute", "Empty",       "LoadXml"};
    ExpectMethods("group", groupMethods, groupAbsent);
    // CSettings publishes everything a group does plus LoadXml, which groupAbsent lists as missing
    // on a plain group.
    std::vector<std::pair<std::string, std::string>> settingsMethods = groupMethods;
    settingsMethods.push_back({"LoadXml", "n"});
    ExpectMethods("settings", settingsMethods, {"ParseXml", "LoadXmlFiles", "MergeXmlFiles", "AddAttribute"});
    // On the pointer, the test checks only that get is published and that swap, reset and
    // use_count are not; later tests still call group methods such as AddChild directly on a
    // pointer.
    ExpectMethods("held", {{"get", "c"}}, {"swap", "reset", "use_count"});
    // get hands back the group typed as a plain CSettingsGroup, without the "owned" suffix a
    // Lua-made object shows.
    EXPECT_EQ(Eval("__get_typeex(held.get())"), "vorn.core.CSettingsGroup");
}

TEST_F(CoreLua, ApplicationLogAndTimerClassesPublishTheirMethods)
{
    ExpectMethods("app",
                  {{"Load", "n"},
                   {"SetMainWindow", "n"},
                   {"GetMainWindow", "n"},
                   {"GetTopWindow", "n"},
                   {"ChangeScreenMode", "n"},
                   {"WindowFitsDesktop", "c"},
                   {"GetAppDataFolder", "c"},
                   {"Shutdown", "n"},
                   {"GetLog", "cn"},
                   {"GetSettings", "cn"},
                   {"GetTimeManager", "cn"},
                   {"GetRenderer", "cn"},
                   {"GetResourceManager", "cn"},
                   {"GetAudioManager", "cn"},
                   {"GetDebugLevel", "c"},
                   {"SetDebugLevel", "n"}},
                  {"Init", "Run", "Tick", "Render", "DoUpdate", "GetState", "GetGuiRoot", "StartLoadThread",
                   "SetFrameRate", "GetCompany", "GetProduct"});
    ExpectMethods("vorn.core.GetLog()", {{"LogString", "cccc"}}, {"LogFormat"});
    ExpectMethods("tm",
                  {{"Pause", "n"}, {"GetTime", "c"}, {"AttachTimer", "n"}, {"GetTimer", "n"}, {"RemoveTimer", "n"}},
                  {"Update", "CloneTimer", "IsOwnedWithin"});
    // Both objects are only made so their methods can be probed; passing nil to the wrapper gives
    // an empty wrapper.
    Do("timer = tm.AttachTimer('probe', nil) wrapper = vorn.core.CTimerWrapper(nil)");
    ExpectMethods("timer",
                  {{"GetId", "c"},
                   {"AttachTimer", "n"},
                   {"GetChildTimer", "c"},
                   {"SetK", "n"},
                   {"GetK", "c"},
                   {"GetTime", "c"},
                   {"SetTime", "n"},
                   {"GetFrameDelta", "c"},
                   {"Pause", "n"},
                   {"IsPaused", "c"},
                   {"Destroy", "n"}},
                  {"GetManager", "GetTotalPauseCount", "IsOwned", "SetOwned", "Update"});
    ExpectMethods("wrapper", {{"Get", "cn"}}, {"get", "Destroy"});
    // Instance is not published, so indexing it gives nil. TakeErrors then empties whatever
    // reports the probes left.
    EXPECT_EQ(Eval("vorn.core.CLogClient.Instance"), "nil");
    TakeErrors();
}

TEST_F(CoreLua, ResourceManagerPublishesItsMethods)
{
    ExpectMethods(
        "t.resources",
        {{"LoadResources", "n"},
         {"GetTexture", "c"},
         {"RemoveTexture", "nn"},
         {"GetFont", "c"},
         {"RemoveFont", "nn"},
         {"LoadSurface", "n"},
         {"GetSurface", "n"},
         {"GetSurfacePath", "c"},
         {"RemoveSurface", "nn"},
         {"LoadOnDemandSurfaces", "n"},
         {"UnloadAllOnDemandSurfaces", "n"},
         {"CreateSurfaceCopy", "nn"},
         {"CreateTextureCopy", "n"},
         {"InvalidateSurfaces", "n"},
         {"RestoreLostSurfaces", "n"},
         {"CollectUnusedResources", "n"}},
        {"LoadResource", "LoadSound", "LoadImage", "LoadFont", "RestoreSurface", "CacheImages", "GetLoadedCount"});
}

TEST_F(CoreLua, ConstOverloadsFollowTheObject)
{
    // Each const case wraps __const(app) in a function that clears the mark again with
    // __const(app, false) before returning, so later cases see a non-const app. Const getters
    // return "const" types, except GetLog, which gives a non-const log client either way.
    const std::pair<const char*, const char*> cases[] = {
        {"__get_typeex(app.GetSettings())", "vorn.core.CSettings"},
        {"(function() local r = __get_typeex(__const(app).GetSettings()) __const(app, false) return r end)()",
         "vorn.core.CSettings const"},
        {"__get_typeex(app.GetTimeManager())", "vorn.core.CTimeManager"},
        {"(function() local r = __get_typeex(__const(app).GetTimeManager()) __const(app, false) return r end)()",
         "vorn.core.CTimeManager const"},
        {"(function() local r = __get_typeex(__const(app).GetLog()) __const(app, false) return r end)()",
         "vorn.core.CSubSystemLogClient"},
        {"app.GetResourceManager()", "nil"},  // not made before Init
        {"(function() local r = __const(app).GetDebugLevel() __const(app, false) return r end)()", "0"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // On the const app, the second call is refused and reported once under its const signature, so
    // the level stays at 2 from the first call.
    Do("app.SetDebugLevel(2) __const(app).SetDebugLevel(3) __const(app, false) after = app.GetDebugLevel()");
    EXPECT_EQ(Eval("after"), "2");
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_NE(m_Errors[0].find("'vorn.core.CApplication.SetDebugLevel const'"), std::string::npos) << m_Errors[0];
    // A wrapper's Get follows the wrapper's own constness in the same way.
    Do("w = vorn.core.CTimerWrapper(tm.AttachTimer('w', nil))");
    EXPECT_EQ(Eval("__get_typeex(w.Get()) .. ' / ' .. __get_typeex(__const(w).Get())"),
              "vorn.core.CTimer / vorn.core.CTimer const");
}

TEST_F(CoreLua, AGroupGivenToTheSharedPointerLeavesLuasOwnership)
{
    // The group passes into the shared pointer and from there into root's tree. After both Lua
    // references are dropped, two full collections run, so finalized objects are also freed, and
    // the lookups below still find the group.
    Do("root = vorn.core.CSettings() g = vorn.core.CSettingsGroup('kid') held = vorn.core.SettingsGroupPtrT(g)"
       " root.AddChild(held, 'named') owned = __get_typeex(g)"
       " held = nil g = nil collectgarbage() collectgarbage()");
    // Captured before release: g's type carries no "owned" suffix, while root, which Lua made and
    // still holds, shows "owned".
    EXPECT_EQ(Eval("owned"), "vorn.core.CSettingsGroup");
    EXPECT_EQ(Eval("__get_typeex(root)"), "vorn.core.CSettings owned");
    EXPECT_EQ(Eval("root.GetChild('kid', false).GetId().c_str()"), "kid");
    EXPECT_EQ(Eval("root.GetNamedChildRef('named', false).GetId().c_str()"), "kid");
    // A group Lua owns given straight to AddChild goes into the tree too.
    Do("root.AddChild(vorn.core.CSettingsGroup('second'), '') collectgarbage() collectgarbage()");
    // EnumChildren('') gives the number of children: "kid" plus "second" is 2.
    EXPECT_EQ(Eval("root.EnumChildren('')"), "2");
    EXPECT_EQ(Eval("root.GetFirstChild().GetNextSibling().GetId().c_str()"), "second");
    // The Ref form of a lookup gives nil past the last sibling.
    EXPECT_EQ(Eval("root.GetFirstChild().GetNextSiblingRef().GetNextSiblingRef()"), "nil");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, AGroupAlreadySharedIsJoined)
{
    // b is built from a.get(), a group that is already shared, so it joins the existing count
    // instead of starting a new one: m_Shared plus a plus b makes 3.
    Do("a = vorn.core.SettingsGroupPtrT(t.shared) b = vorn.core.SettingsGroupPtrT(a.get())");
    EXPECT_EQ(m_Shared.use_count(), 3);
    Do("a = nil b = nil collectgarbage() collectgarbage()");
    // Dropping both Lua pointers returns the count to the native reference alone.
    EXPECT_EQ(m_Shared.use_count(), 1);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, AGroupHeldByNativeCodeIsRefused)
{
    // The application's settings belong to native code. Both the pointer constructor and AddChild
    // refuse them and report, and the chunk runs on past each refusal.
    Do("root = app.GetSettings() held = vorn.core.SettingsGroupPtrT(root) reached1 = true"
       " mine = vorn.core.CSettingsGroup('mine') mine.AddChild(root, 'x') reached2 = true");
    EXPECT_EQ(Eval("held"), "nil");
    EXPECT_EQ(Eval("reached1 and reached2"), "true");
    // The refused AddChild left mine without children.
    EXPECT_EQ(Eval("mine.EnumChildren('')"), "0");
    ASSERT_EQ(m_Errors.size(), 2u);
    for (const std::string& error : m_Errors)
        EXPECT_NE(error.find("SettingsGroupPtrT: the group belongs to native code"), std::string::npos) << error;
    // The refused wrap did not change root's type to a Lua-owned one.
    EXPECT_EQ(Eval("__get_typeex(root)"), "vorn.core.CSettings");
}

TEST_F(CoreLua, AddChildRefusesAGroupWithAParentOrACycle)
{
    // Only a.AddChild(b) succeeds. b.AddChild(a) and a.AddChild(a) would each form a cycle, and by
    // then b already has a as its parent, so other.AddChild(b) is refused.
    Do("a = vorn.core.SettingsGroupPtrT(vorn.core.CSettingsGroup('a'))"
       " b = vorn.core.SettingsGroupPtrT(vorn.core.CSettingsGroup('b'))"
       " other = vorn.core.CSettingsGroup('other')"
       " a.AddChild(b, '') b.AddChild(a, '') a.AddChild(a, '') other.AddChild(b, '') reached = true");
    EXPECT_EQ(Eval("reached"), "true");
    // The counts are a=1, b=0 and other=0, so the concatenation is "100"; the three reports arrive
    // in the order of the calls.
    EXPECT_EQ(Eval("a.EnumChildren('') .. b.EnumChildren('') .. other.EnumChildren('')"), "100");
    ASSERT_EQ(m_Errors.size(), 3u);
    EXPECT_NE(m_Errors[0].find("below itself"), std::string::npos) << m_Errors[0];
    EXPECT_NE(m_Errors[1].find("below itself"), std::string::npos) << m_Errors[1];
    EXPECT_NE(m_Errors[2].find("has a parent already"), std::string::npos) << m_Errors[2];
}

TEST_F(CoreLua, LookupsGiveConstGroups)
{
    Do("root = vorn.core.CSettings() root.AddChild(vorn.core.CSettingsGroup('item'), 'first')"
       " root.AddChild(vorn.core.CSettingsGroup('item'), '')");
    Do("child = root.GetChild('item', false)");
    // A lookup result is const, so a script can read a child through its parent but can't change
    // it.
    EXPECT_EQ(Eval("__get_typeex(child)"), "vorn.core.CSettingsGroup const");
    // A missing value reads as an empty string, with no report.
    EXPECT_EQ(Eval("child.GetValue('none').c_str() == ''"), "true");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    Do("child.AddChild(vorn.core.CSettingsGroup('x'), '') reached = true");
    EXPECT_EQ(Eval("reached"), "true");
    ASSERT_EQ(m_Errors.size(), 1u);
    // The refused call is reported under the const signature of AddChild.
    EXPECT_NE(m_Errors[0].find("'vorn.core.CSettingsGroup.AddChild const'"), std::string::npos) << m_Errors[0];
    TakeErrors();
    // Missing lookups differ by form: the Ref form gives nil, while the plain form gives a shared
    // empty group whose id is empty. GetNamedChild finds the child by the name given as AddChild's
    // second argument.
    const std::pair<const char*, const char*> cases[] = {
        {"root.GetChildRef('none', false)", "nil"},
        {"root.GetChild('none', false).GetId().c_str()", ""},  // the shared empty group
        {"root.GetNamedChild('first', false).GetId().c_str()", "item"},
        {"root.GetChildByAttributeRef('item', 'id', 'x', true)", "nil"},
        {"root.GetFirstChildRef().EnumAttributes()", "0"},
        {"root.IsValue('x')", "false"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // A copy source may be const; the target takes its name and children.
    Do("copy = vorn.core.CSettingsGroup('') root.GetFirstChild().CopyTo(copy)");
    EXPECT_EQ(Eval("copy.GetId().c_str()"), "item");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, TimerWrappersRemoveAndCloneTheirTimers)
{
    // Collecting the wrapper removes its timer and the child timer below it, as the next two
    // checks confirm.
    Do("w = vorn.core.CTimerWrapper(tm.AttachTimer('w', nil)) w.Get().AttachTimer('w.child')"
       " w = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Eval("tm.GetTimer('w')"), "nil");
    EXPECT_EQ(Eval("tm.GetTimer('w.child')"), "nil");
    // Wrapping a wrapper clones its timer. SetK on the clone leaves the original's K at 1, so the
    // checks read "1 2".
    Do("a = vorn.core.CTimerWrapper(tm.AttachTimer('a', nil)) b = vorn.core.CTimerWrapper(a) b.Get().SetK(2)");
    EXPECT_EQ(Eval("a.Get().GetK() .. ' ' .. b.Get().GetK()"), "1 2");
    Do("b = nil collectgarbage() collectgarbage()");
    // Collecting the clone's wrapper leaves the original timer "a" in place with K 1.
    EXPECT_EQ(Eval("tm.GetTimer('a').GetK()"), "1");
    EXPECT_EQ(Eval("tm.GetTimer('')"), "nil");
    EXPECT_EQ(Eval("vorn.core.CTimerWrapper(nil).Get()"), "nil");
    // Timers scripts attach are theirs to remove.
    Do("tm.RemoveTimer(tm.AttachTimer('free', nil)) p = tm.AttachTimer('p', nil) p.AttachTimer('q') p.Destroy()");
    // RemoveTimer and Destroy each take the timer away, and Destroy on p also takes q below it.
    EXPECT_EQ(Eval("tostring(tm.GetTimer('free')) .. tostring(tm.GetTimer('p')) .. tostring(tm.GetTimer('q'))"),
              "nilnilnil");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, TimersWithAnOwnerAreNotRemovedOrWrapped)
{
    // main is attached from native code, and sprite is attached natively below the script's p;
    // both count as owned, so p is refused too, through its child.
    vorn::core::CTimeManager& manager = m_App.GetTimeManager();
    vorn::core::CTimer* main = manager.AttachTimer(L"main", nullptr);
    Do("p = tm.AttachTimer('p', nil)");
    vorn::core::CTimer* below = manager.GetTimer(L"p")->AttachTimer(L"sprite");
    Do("w = vorn.core.CTimerWrapper(tm.AttachTimer('wrapped', nil))");
    const char* const attempts[] = {
        "tm.RemoveTimer(tm.GetTimer('main'))",
        "tm.GetTimer('main').Destroy()",
        "vorn.core.CTimerWrapper(tm.GetTimer('main'))",
        "tm.RemoveTimer(p)",
        "p.Destroy()",
        "vorn.core.CTimerWrapper(p)",
        "tm.RemoveTimer(w.Get())",
        "w.Get().Destroy()",
        "vorn.core.CTimerWrapper(w.Get())",
    };
    // Each attempt starts with an empty report list and a cleared reached flag. It must give nil,
    // run on to the end of its chunk, and leave exactly one report.
    for (const char* attempt : attempts) {
        TakeErrors();
        Do(std::string("result = ") + attempt + " reached = true");
        EXPECT_EQ(Eval("reached and result == nil"), "true") << attempt;
        ASSERT_EQ(m_Errors.size(), 1u) << attempt;
        EXPECT_NE(m_Errors[0].find("the timer, or a timer below it, has an owner"), std::string::npos) << m_Errors[0];
        Do("reached = nil");
    }
    // Every refused attempt left its timer where it was.
    EXPECT_EQ(manager.GetTimer(L"main"), main);
    EXPECT_EQ(manager.GetTimer(L"p")->GetChildTimer(L"sprite"), below);
    EXPECT_NE(manager.GetTimer(L"wrapped"), nullptr);
    // Nothing was wrapped a second time: the wrapper alone removes its timer.
    TakeErrors();
    Do("w = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(manager.GetTimer(L"wrapped"), nullptr);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // main was attached natively, so the test removes it itself.
    manager.RemoveTimer(main);
}

// A particle system deletes the timer it is given: it takes only a timer
// nobody owns, and owns it from then on, so the script can't remove it under
// the system. A timer native code removes with its parent leaves the system
// standing still.
TEST_F(CoreLua, ParticleSystemsTakeOnlyTimersThatNobodyOwns)
{
    // CParticleSystem is published by the graphics registration, which the core one does not
    // include.
    vorn::graphics::RegisterGraphicsForLua(Lua());
    vorn::core::CTimeManager& manager = m_App.GetTimeManager();
    vorn::core::CTimer* main = manager.AttachTimer(L"main", nullptr);
    // system takes free as its timer, so from then on free counts as owned just like a native or
    // wrapped timer.
    Do("P = vorn.graphics.CParticleSystem w = vorn.core.CTimerWrapper(tm.AttachTimer('wrapped', nil))"
       " p = tm.AttachTimer('p', nil) free = tm.AttachTimer('free', nil) system = P(free)");
    manager.GetTimer(L"p")->AttachTimer(L"sprite");
    struct Attempt {
        const char* chunk;
        const char* error;
    };
    // Every refusal, including those for free, is reported with the name of the function that
    // refused it.
    const Attempt attempts[] = {
        {"result = P(tm.GetTimer('main'))", "CParticleSystem: the timer, or a timer below it, has an owner."},
        {"result = P(w.Get())", "CParticleSystem: the timer, or a timer below it, has an owner."},
        {"result = P(p)", "CParticleSystem: the timer, or a timer below it, has an owner."},
        {"result = P(free)", "CParticleSystem: the timer, or a timer below it, has an owner."},
        {"free.Destroy()", "CTimer::Destroy: the timer, or a timer below it, has an owner."},
        {"tm.RemoveTimer(free)", "CTimeManager::RemoveTimer: the timer, or a timer below it, has an owner."},
        {"result = vorn.core.CTimerWrapper(free)", "CTimerWrapper: the timer, or a timer below it, has an owner."},
    };
    for (const Attempt& attempt : attempts) {
        TakeErrors();
        Do(std::string(attempt.chunk) + " reached = true");
        EXPECT_EQ(Eval("reached and result == nil"), "true") << attempt.chunk;
        ASSERT_EQ(m_Errors.size(), 1u) << attempt.chunk;
        EXPECT_NE(m_Errors[0].find(attempt.error), std::string::npos) << m_Errors[0];
        // Collecting between attempts finalizes whatever the chunk made before the next attempt
        // runs.
        Do("reached = nil collectgarbage() collectgarbage()");
    }
    TakeErrors();
    manager.Update();
    // A system built from another system is updated as well; none of these calls may report.
    Do("system.Update() system.Reset() copy = P(system) copy.Update()");
    EXPECT_EQ(manager.GetTimer(L"main"), main);
    EXPECT_NE(manager.GetTimer(L"wrapped"), nullptr);
    EXPECT_NE(manager.GetTimer(L"p"), nullptr);
    // The system removes the timer it took; a system without one stands still.
    Do("system, copy = nil, nil collectgarbage() collectgarbage()");
    // Dropping both systems removed free, the timer that the first one took.
    EXPECT_EQ(Eval("tm.GetTimer('free')"), "nil");
    Do("still = P(nil) still.Update() still = nil collectgarbage()");
    // Native code removes the parent of a system's timer: the system stands still.
    Do("parent = tm.AttachTimer('parent', nil) below = P(parent.AttachTimer('below'))");
    // Removing parent from native code also removes below. The system holding below must then keep
    // running Update and Reset without reports.
    manager.RemoveTimer(manager.GetTimer(L"parent"));
    manager.Update();
    Do("below.Update() below.Reset() below = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    Do("w = nil collectgarbage() collectgarbage()");
    manager.RemoveTimer(main);
}

TEST_F(CoreLua, ResourceLookupsAndConstTexturesAndFonts)
{
    // Only the texture and font get constructors, so scripts can make objects to pass to
    // RemoveTexture, RemoveFont and CreateTextureCopy. CSurface is declared so that surface
    // lookups have a type to return.
    Lua().Install(quillet::Namespace("g")
                      .AddClass(quillet::Class<vorn::graphics::CAnimatedTexture>("CAnimatedTexture").Constructor<>())
                      .AddClass(quillet::Class<vorn::graphics::CFont>("CFont").Constructor<>())
                      .AddClass(quillet::Class<vorn::graphics::CSurface>("CSurface")));
    const std::pair<const char*, const char*> cases[] = {
        {"t.resources.GetTexture('none')", "nil"},
        {"(function() local r = __const(t.resources).GetFont('none') __const(t.resources, false) return r end)()",
         "nil"},
        {"t.resources.GetSurface('none')", "nil"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // Removing unknown names or objects the manager never loaded passes without a report.
    // LoadResources here is given the empty group that a missing plain lookup returns.
    Do("r = t.resources tex = __const(g.CAnimatedTexture()) font = __const(g.CFont())"
       " r.RemoveTexture(tex) r.RemoveTexture('none') r.RemoveFont(font) r.RemoveFont('none')"
       " copied = r.CreateTextureCopy(tex, g.CAnimatedTexture())"
       " r.LoadResources(app.GetSettings().GetChild('none', false)) r.LoadOnDemandSurfaces()"
       " r.UnloadAllOnDemandSurfaces() r.CollectUnusedResources() r.RemoveSurface('none')");
    EXPECT_EQ(Eval("copied"), "true");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CoreLua, WindowsAreReportedUntilTheWindowClassesAreDeclared)
{
    // Before the GUI classes are declared, SetMainWindow reports under its own name, and each of
    // the two getters reports that it can't find the class and returns nil.
    Do("app.SetMainWindow(nil) a = app.GetMainWindow() b = app.GetTopWindow() reached = true");
    EXPECT_EQ(Eval("reached and a == nil and b == nil"), "true");
    const std::vector<std::string> errors = TakeErrors();
    const auto mentions = [&](const std::string& text) {
        return std::count_if(errors.begin(), errors.end(),
                             [&](const std::string& e) { return e.find(text) != std::string::npos; });
    };
    EXPECT_EQ(mentions("'vorn.core.CApplication.SetMainWindow'"), 1);
    EXPECT_EQ(mentions("CreateCustomLuaVariable<ByVal> can't find GenericClass"), 2);
    // The widget classes derive from vorn.misc.CRefCountedObj.
    vorn::misc::RegisterMiscForLua(Lua());
    vorn::gui::BindGui(Lua());
    Do("app.SetMainWindow(vorn.gui.CBaseWindow(std.wstring('main'))) before = app.GetMainWindow()");
    // The new main window shows up only after the GUI root's Update, as the next check shows.
    EXPECT_EQ(Eval("before"), "nil");
    m_App.GetGuiRoot().Update();
    // After the update the getter returns a Lua-owned pointer to the window, whose id is the one
    // given at construction.
    EXPECT_EQ(Eval("__get_typeex(app.GetMainWindow())"), "vorn.gui.CBaseWindowPtrT owned");
    EXPECT_EQ(Eval("app.GetTopWindow().GetId().c_str()"), "main");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // The test releases the GUI root itself once the window checks are done.
    m_App.GetGuiRoot().Release();
}
