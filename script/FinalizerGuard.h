#pragma once
#include "script/LuaApi.h"

namespace quillet {

// Keeps every finalizer a script can give a userdata inside a protected call
// of its own, so that its error is reported where it happens and never
// unwinds through a collection step into native code. Scripts never hold the
// metatable a userdata really has. The metatable of one that a script made
// (newproxy, debug.setmetatable) answers every event by looking the handler
// up in a plain table the script holds instead (its facade), each time, and
// does what Lua 5.1 does for that event; its "__gc" calls the handler
// protected and hands an error to the host (CHost::ReportFinalizerError). A
// metatable native code made (a class's, a library's) stays native code's:
// scripts get a copy of it, and what they change there changes nothing.
class FinalizerGuard {
public:
    // Replaces getmetatable, newproxy, debug.getmetatable and
    // debug.setmetatable by their guarded forms.
    static void Install(lua_State* L);
    // Pushes what scripts see of the userdata metatable at the index; for
    // one native code made, its copy, brought up to date.
    static void PushFacade(lua_State* L, int metatable);
};

}  // namespace quillet
