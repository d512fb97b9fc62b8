#pragma once
#include <string>

#include "script/LuaApi.h"

namespace quillet {

// Looks a dotted name up from the table at tableIndex (metamethods apply,
// so a bound object on the path is indexed through its class). True with the
// value on top of the stack; false with the stack as it was.
bool FindLuaFunction(lua_State* L, const char* name, int tableIndex);
bool FindLuaFunction(lua_State* L, const std::string& name);

// FindLuaFunction from the globals that, when it finds a value, leaves the
// keys it indexed with below it, in order, and their count in keys (none when
// the stack has no room for them).
bool FindLuaFunctionKeepingPath(lua_State* L, const char* name, int& keys);
// The same by raw access alone, from the globals: each step but the last must
// give a table, the last a value. It runs no metamethod and so raises no
// error, and where it finds a value FindLuaFunction finds that same value.
// False, with the stack as it was, where it does not (FindLuaFunction alone
// can tell then) or the stack has no room.
bool FindLuaFunctionRawKeepingPath(lua_State* L, const char* name, int& keys);
// Walks those keys (count of them from firstKey) from the globals by raw
// access, making nothing and running no script. True when every step gives a
// value and the steps before the last give tables: FindLuaFunction from the
// globals then finds a value without running a metamethod. False when that
// is not seen so (FindLuaFunction alone can tell then).
bool SeesLuaFunctionPath(lua_State* L, int firstKey, int count);

}  // namespace quillet
