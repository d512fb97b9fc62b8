#include "script/FindLuaFunction.h"

#include <algorithm>
#include <cstring>

namespace quillet {
namespace {

constexpr size_t kMaxSegment = 255;

// The walk of FindLuaFunction, holding one table of the path at a time; with
// keys, the keys it indexed with stay on the stack in order below the value,
// and their count is kept there.
bool Walk(lua_State* L, const char* name, int tableIndex, int* keys)
{
    if (!name) return false;
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
    const int top = lua_gettop(L);
    int count = 0;
    // Past the first key, the table indexed is the value found last, kept
    // just below the key.
    bool inner = false;
    for (;;) {
        const char* dot = std::strchr(name, '.');
        const size_t length = dot ? std::min(static_cast<size_t>(dot - name), kMaxSegment) : std::strlen(name);
        lua_pushlstring(L, name, length);
        if (keys) {
            lua_pushvalue(L, -1);
            if (inner) lua_insert(L, -3);
            ++count;
        }
        lua_gettable(L, inner ? -2 : tableIndex);
        if (inner) lua_remove(L, -2);
        if (!dot) break;
        const int type = lua_type(L, -1);
        if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
            lua_settop(L, top);
            return false;
        }
        inner = true;
        name = dot + 1;
    }
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    if (keys) *keys = count;
    return true;
}

}  // namespace

bool FindLuaFunction(lua_State* L, const char* name, int tableIndex)
{
    return Walk(L, name, tableIndex, nullptr);
}

bool FindLuaFunction(lua_State* L, const std::string& name)
{
    return FindLuaFunction(L, name.c_str(), LUA_GLOBALSINDEX);
}

bool FindLuaFunctionKeepingPath(lua_State* L, const char* name, int& keys)
{
    // A key for each part, the table being indexed, a key and its copy.
    int parts = 1;
    for (const char* c = name; c && *c; ++c) parts += *c == '.';
    if (!lua_checkstack(L, parts + 3)) {
        keys = 0;
        return Walk(L, name, LUA_GLOBALSINDEX, nullptr);
    }
    return Walk(L, name, LUA_GLOBALSINDEX, &keys);
}

bool FindLuaFunctionRawKeepingPath(lua_State* L, const char* name, int& keys)
{
    if (!name) return false;
    int parts = 1;
    for (const char* c = name; *c; ++c) parts += *c == '.';
    // A key for each part, the table being indexed, a key's copy and a value.
    if (!lua_checkstack(L, parts + 3)) return false;
    const int top = lua_gettop(L);
    for (int count = 1;; ++count) {
        const char* dot = std::strchr(name, '.');
        const size_t length = dot ? std::min(static_cast<size_t>(dot - name), kMaxSegment) : std::strlen(name);
        // Past the first key: table, key, a copy of the key indexing the
        // table, then the table goes, the key staying below the value.
        lua_pushlstring(L, name, length);
        lua_pushvalue(L, -1);
        if (count == 1) {
            lua_rawget(L, LUA_GLOBALSINDEX);
        } else {
            lua_rawget(L, -3);
            lua_remove(L, -3);
        }
        if (lua_isnil(L, -1) || (dot && !lua_istable(L, -1))) {
            lua_settop(L, top);
            return false;
        }
        if (!dot) {
            keys = count;
            return true;
        }
        name = dot + 1;
    }
}

bool SeesLuaFunctionPath(lua_State* L, int firstKey, int count)
{
    if (count < 1) return false;
    lua_pushvalue(L, firstKey);
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (int key = firstKey + 1; key < firstKey + count; ++key) {
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        lua_replace(L, -2);
    }
    const bool seen = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return seen;
}

}  // namespace quillet
