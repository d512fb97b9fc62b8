#include "script/FindLuaFunction.h"

#include <cstring>

namespace quillet {
namespace {
constexpr size_t kMaxSegment = 255;
}

bool FindLuaFunction(lua_State* L, const char* name, int tableIndex)
{
    if (!name) return false;
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        lua_getfield(L, tableIndex, name);
        if (!lua_isnil(L, -1)) return true;
        lua_pop(L, 1);
        return false;
    }
    size_t length = static_cast<size_t>(dot - name);
    if (length > kMaxSegment) length = kMaxSegment;
    lua_pushlstring(L, name, length);
    lua_gettable(L, tableIndex);
    const int type = lua_type(L, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
        lua_pop(L, 1);
        return false;
    }
    const bool found = FindLuaFunction(L, dot + 1, lua_gettop(L));
    lua_remove(L, found ? -2 : -1);
    return found;
}

bool FindLuaFunction(lua_State* L, const std::string& name)
{
    return FindLuaFunction(L, name.c_str(), LUA_GLOBALSINDEX);
}

}  // namespace quillet
