/*
 * Finds the two Lua states, the level's by name and the thread manager's through its instance, and
 * logs each missing state once per call name.
 */
#include "quest/ScriptCalls.h"

#include <set>
#include <utility>

#include "core/SubSystemLogClient.h"
#include "quest/LuaThreadManager.h"

namespace hobe {

vorn::lua::CLua* CScriptCalls::LevelState(const char* name)
{
    // Looked up at every call, so a state registered later is found.
    vorn::lua::CLua* lua = vorn::lua::CLua::GetLua(L"hobe_level");
    if (!lua) LogSkipped(name, L"no Lua state \"hobe_level\"");
    return lua;
}

vorn::lua::CLua* CScriptCalls::ThreadState(const char* name)
{
    vorn::lua::CLua* lua = CLuaThreadManager::Instance().GetLua();
    if (!lua) LogSkipped(name, L"the Lua thread manager holds no state");
    return lua;
}

void CScriptCalls::LogSkipped(const char* name, const wchar_t* state)
{
    // Keyed by message and name. emplace reports a repeat pair as not inserted, and the call then
    // returns without logging.
    static std::set<std::pair<std::wstring, std::string>> logged;
    if (!logged.emplace(state, name).second) return;
    vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning, L"Quest scripts: %s; \"%s\" is skipped.", state,
                                       std::wstring(name, name + std::char_traits<char>::length(name)));
}

}  // namespace hobe
