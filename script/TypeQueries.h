#pragma once
// The global functions by which scripts inspect bound objects and convert
// them between classes: __const, __get_type, __get_typeex, __get_rtti_type,
// __cast and __cast_unsafe.
#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

// The tag every class table carries: the class's full name.
constexpr const char* kClassTag = "__QUILLET_LUANAMESPACEDESCRIPTIONTAG";

int LuaGetRttiType(CHost& host, lua_State* L);
int LuaGetType(CHost& host, lua_State* L);
int LuaGetTypeEx(CHost& host, lua_State* L);
int LuaCastUnsafe(CHost& host, lua_State* L);
int LuaConst(CHost& host, lua_State* L);
int LuaCast(CHost& host, lua_State* L);

}  // namespace quillet::impl
