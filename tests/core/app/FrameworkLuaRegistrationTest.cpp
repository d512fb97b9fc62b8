#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/LogClient.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "script/Lua.h"
#include "tests/script/ScriptFixture.h"
#include "tests/support/TempFolder.h"

using vorn::lua::CLua;

namespace {

// A state with the framework published into it, its reports and every log
// record of the process captured.
class FrameworkLua : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        vorn::core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
        vorn::lua::RegisterFrameworkForLua(Lua());
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        vorn::core::CLogClient::Instance().SetObserver(nullptr);
    }

    std::vector<std::wstring> m_Log;
};

}  // namespace

TEST_F(FrameworkLua, InstallsIntoAFreshStateWithoutReports)
{
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
    const std::pair<const char*, const char*> cases[] = {
        {"vorn.core.CLogClient.Trace", "0"},
        {"vorn.core.CLogClient.Info", "10"},
        {"vorn.core.CLogClient.Warning", "20"},
        {"vorn.core.CLogClient.Error", "30"},
        {"vorn.core.CLogClient.Critical", "40"},
        {"vorn.core.CLogClient.Fatal", "50"},
        {"type(vorn.core.GetLog)", "function"},
        {"__get_typeex(vorn.core.GetLog())", "vorn.core.CSubSystemLogClient"},
        {"__get_typeex(vorn.lua.GetLog())", "vorn.core.CSubSystemLogClient"},
        {"type(vorn.lua.CLua)", "table"},
        {"type(vorn.lua.CLua.GetLua)", "function"},
        {"type(std.string) .. type(std.wstring.const_iterator) .. type(std.sqrt)", "tabletablefunction"},
        {"type(vorn.gui.CWindow) .. type(vorn.gui.CWindowPtrT)", "tabletable"},
        {"__get_typeex(vorn.gui.CWindow())", "vorn.gui.CWindow owned"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
    // A second registration into the same state replaces what the first made.
    vorn::lua::RegisterFrameworkForLua(Lua());
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
    EXPECT_EQ(Eval("vorn.core.CLogClient.Warning"), "20");
}

TEST_F(FrameworkLua, ScriptsLogOnTheLuaChannel)
{
    Do("local log, level = vorn.lua.GetLog(), vorn.core.CLogClient"
       " log.LogString(level.Info, 'narrow text')"
       " log.LogString(level.Warning, std.string('narrow string'))"
       " log.LogString(level.Error, std.wstring('wide string'))"
       " vorn.core.GetLog().LogString(level.Fatal, 'through core')");
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
    EXPECT_EQ(m_Log, (std::vector<std::wstring>{L"lua/10: narrow text", L"lua/20: narrow string",
                                                L"lua/30: wide string", L"lua/50: through core"}));
}

TEST_F(FrameworkLua, ScriptsMakeStatesOfTheirOwn)
{
    vorn::test::TempFolder folder;
    const std::string script = folder.Write("inner.lua", "loaded = 'yes'");
    Do("s = vorn.lua.CLua('scripted', false)"
       " ok = s.Run('x = 1') wide = s.Run(std.wstring('y = 2'))"
       " s.LoadScript('" +
       script + "')");
    EXPECT_TRUE(m_Errors.empty()) << m_Errors.front();
    const std::pair<const char*, const char*> cases[] = {
        {"ok and wide", "true"},
        {"x", "nil"},  // the chunks ran in the other state
        {"__get_typeex(s)", "vorn.lua.CLua owned"},
        {"s.GetId().c_str()", "scripted"},
        {"__get_typeex(s.GetId())", "std.wstring const"},
        {"vorn.lua.CLua.GetLua('scripted').GetId().c_str()", "scripted"},
        {"__get_typeex(vorn.lua.CLua.GetLua('scripted'))", "vorn.lua.CLua"},
        {"vorn.lua.CLua.GetLua('none')", "nil"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    CLua* scripted = CLua::GetLua(L"scripted");
    ASSERT_NE(scripted, nullptr);
    lua_State* inner = scripted->GetLuaState();
    for (const char* name : {"x", "y", "loaded"}) {
        lua_getfield(inner, LUA_GLOBALSINDEX, name);
        EXPECT_TRUE(lua_toboolean(inner, -1)) << name;
        lua_pop(inner, 1);
    }
    // Errors in it are reported and the script goes on.
    Do("failed = s.Run('error(\"boom\", 0)') s.LoadScript(nil) s.CheckFileChanges()");
    EXPECT_EQ(Eval("failed"), "false");
    EXPECT_EQ(m_Errors, (std::vector<std::string>{"boom", "CLua::LoadScript: error - no script path given."}));
    // Dropping it destroys the state, which leaves the registry.
    Do("s = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(CLua::GetLua(L"scripted"), nullptr);
}
