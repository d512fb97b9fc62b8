#pragma once
#include "script/LuaApi.h"

namespace quillet {

// Keeps every finalizer a script can give a userdata inside a protected call
// of its own, so that its error is reported where it happens and never
// unwinds through a collection step into native code. Scripts never hold the
// metatable a userdata really has. A userdata a script gives a metatable
// (newproxy, debug.setmetatable) gets one the guard makes for that table
// instead, whose every event looks the handler up in the script's table (its
// facade) each time and does what Lua 5.1 does for that event; its "__gc"
// calls the handler protected and hands an error to the host
// (CHost::ReportFinalizerError). A metatable native code made (a class's, a
// library's) stays native code's: scripts get a copy of it, and what they
// change there changes nothing; the debug library neither replaces it nor
// reaches the environments native code keeps.
class FinalizerGuard {
public:
    // Replaces getmetatable, newproxy, error, debug.getmetatable,
    // debug.setmetatable, debug.getfenv and debug.setfenv by their guarded
    // forms.
    static void Install(lua_State* L);
    // Pushes the copy scripts see of the metatable at the index, which
    // native code made for userdata, brought up to date.
    static void PushCopy(lua_State* L, int metatable);
};

}  // namespace quillet
