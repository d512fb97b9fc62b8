#pragma once
#include <string>

#include "script/Lua.h"

namespace hobe {

// The two Lua states the quest engine calls into: the level's, registered as
// "hobe_level" and looked up by name at every call, and the one the thread
// manager holds. A call with no state to go to is skipped; each skipped name
// is logged once. Main thread only.
class CScriptCalls {
public:
    // The state, or null (the name logged once as skipped).
    static vorn::lua::CLua* LevelState(const char* name);
    static vorn::lua::CLua* ThreadState(const char* name);

    template <class R = void, class... A>
    static R CallLevel(const char* name, const A&... args)
    {
        vorn::lua::CLua* lua = LevelState(name);
        if (!lua) return quillet::impl::DefaultResult<R>();
        return lua->CallLuaFunction<R>(name, args...);
    }
    template <class R = void, class... A>
    static R CallThreads(const char* name, const A&... args)
    {
        vorn::lua::CLua* lua = ThreadState(name);
        if (!lua) return quillet::impl::DefaultResult<R>();
        return lua->CallLuaFunction<R>(name, args...);
    }

private:
    static void LogSkipped(const char* name, const wchar_t* state);
};

}  // namespace hobe
