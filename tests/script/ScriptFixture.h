#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::test {

// The value of a Lua expression, converted by Lua's tostring; a failure reads
// "<error>" followed by the message.
inline std::string EvalToString(lua_State* L, const std::string& expression)
{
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

// Defines the Lua function Missing(object, names): those of the space-separated
// names that are not functions of the object, space-separated.
inline const char* const kMissingFunctions = R"(
function Missing(object, names)
  local missing = {}
  for name in string.gmatch(names, '%S+') do
    if type(object[name]) ~= 'function' then missing[#missing + 1] = name end
  end
  return table.concat(missing, ' ')
end
)";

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
    std::string Eval(const std::string& expression) { return EvalToString(State(), expression); }

    // The overloads of a method as the binding's report of a failed call
    // lists them: one letter per overload, "c" for const, "n" for non-const.
    std::string Overloads(const std::string& object, const std::string& method)
    {
        TakeErrors();
        // More tables than any bound method takes, so that no overload matches.
        Do(object + "." + method + "({}, {}, {}, {}, {}, {}, {}, {})");
        const std::vector<std::string> errors = TakeErrors();
        if (errors.size() != 1) return "<" + std::to_string(errors.size()) + " reports>";
        const std::string& report = errors.front();
        std::string kinds;
        size_t at = report.find("candidates are:\n");
        if (at == std::string::npos) return report;
        at += 16;
        for (size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = report.substr(at, end - at);
            if (line.rfind(method + "(", 0) != 0) break;
            const bool isConst = line.size() > 6 && line.compare(line.size() - 6, 6, " const") == 0;
            kinds += isConst ? 'c' : 'n';
        }
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }

    // Each method with its overloads, and names the object must not have.
    void ExpectMethods(const std::string& object, const std::vector<std::pair<std::string, std::string>>& methods,
                       const std::vector<std::string>& absent = {})
    {
        for (const auto& [method, kinds] : methods)
            EXPECT_EQ(Overloads(object, method), kinds) << object << "." << method;
        for (const std::string& name : absent) {
            EXPECT_EQ(Eval("type(" + object + "." + name + ")"), "nil") << object << "." << name;
            TakeErrors();
        }
    }

    std::string LastError() const { return m_Errors.empty() ? std::string() : m_Errors.back(); }
    std::vector<std::string> TakeErrors() { return std::exchange(m_Errors, {}); }

    std::vector<std::string> m_Errors;
    std::unique_ptr<lua::CLua> m_Lua;
};

}  // namespace vorn::test
