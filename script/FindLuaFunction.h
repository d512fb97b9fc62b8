#pragma once
#include <string>

#include "script/LuaApi.h"

namespace quillet {

// Looks a dotted name up from the table at tableIndex (metamethods apply,
// so a bound object on the path is indexed through its class). True with the
// value on top of the stack; false with the stack as it was.
bool FindLuaFunction(lua_State* L, const char* name, int tableIndex);
bool FindLuaFunction(lua_State* L, const std::string& name);

}  // namespace quillet
