#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::test {

// An anonymous state whose error reports are captured instead of shown.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        lua::CLua::SetErrorSink([this](const std::string& text) { m_Errors.push_back(text); });
        m_Lua = std::make_unique<lua::CLua>(L"", false);
    }
    void TearDown() override
    {
        m_Lua.reset();
        lua::CLua::SetErrorSink(nullptr);
    }

    lua::CLua& Lua() { return *m_Lua; }
    lua_State* State() { return m_Lua->GetLuaState(); }

    // Runs a chunk and expects it to succeed (binding errors are not Lua errors).
    void Do(const std::string& chunk) { ASSERT_TRUE(m_Lua->Run(chunk)) << LastError(); }

    // The value of a Lua expression, converted by Lua's tostring.
    std::string Eval(const std::string& expression)
    {
        lua_State* L = State();
        const int top = lua_gettop(L);
        const std::string chunk = "return tostring(" + expression + ")";
        std::string result = "<error>";
        if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
            result = lua_tostring(L, -1);
        } else {
            result += lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    std::string LastError() const { return m_Errors.empty() ? std::string() : m_Errors.back(); }
    std::vector<std::string> TakeErrors() { return std::exchange(m_Errors, {}); }

    std::vector<std::string> m_Errors;
    std::unique_ptr<lua::CLua> m_Lua;
};

}  // namespace vorn::test
