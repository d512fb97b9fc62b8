#include "script/TypeQueries.h"

#include <string>

#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {
namespace {

constexpr size_t kTypeExBuffer = 4096;

void PushTypeName(lua_State* L, int index)
{
    if (lua_gettop(L) == 0) {
        lua_pushstring(L, "nil");
    } else if (lua_type(L, index) == LUA_TLIGHTUSERDATA) {
        lua_pushstring(L, "raw pointer");
    } else if (const ObjectRecord* record = ToObject(L, index)) {
        lua_pushstring(L, record->cls->GetFullName().c_str());
    } else {
        lua_pushstring(L, lua_typename(L, lua_type(L, index)));
    }
}

// The cast target: a full name given as text, or a class table.
bool GetTargetName(lua_State* L, int index, std::string& name)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        name.assign(text, length);
        return true;
    }
    if (type != LUA_TTABLE) return false;
    lua_getfield(L, index, kClassTag);
    const bool found = lua_type(L, -1) == LUA_TSTRING;
    if (found) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        name.assign(text, length);
    }
    lua_pop(L, 1);
    return found;
}

// Checks the arguments of a cast (an object, or with rawPointerAccepted a raw
// pointer, and a target) and reads the target's name; false after a report.
bool ReadCastArguments(CHost& host, lua_State* L, const char* function, bool rawPointerAccepted, std::string& name)
{
    const bool sourceGiven =
        lua_gettop(L) >= 2 && (ToObject(L, 1) || (rawPointerAccepted && lua_type(L, 1) == LUA_TLIGHTUSERDATA));
    if (!sourceGiven) {
        host.Error("%s: missings parameters", function);
        return false;
    }
    if (!GetTargetName(L, 2, name)) {
        host.Error("%s: can't retreive target type name", function);
        return false;
    }
    return true;
}

}  // namespace

int LuaGetRttiType(CHost&, lua_State* L)
{
    if (const ObjectRecord* record = lua_gettop(L) ? ToObject(L, -1) : nullptr) {
        lua_pushstring(L, TypeName(record->cls->GetTypeKey()).c_str());
    } else {
        PushTypeName(L, lua_gettop(L));
    }
    return 1;
}

int LuaGetType(CHost&, lua_State* L)
{
    PushTypeName(L, lua_gettop(L));
    return 1;
}

int LuaGetTypeEx(CHost&, lua_State* L)
{
    const ObjectRecord* record = lua_gettop(L) ? ToObject(L, -1) : nullptr;
    if (!record) {
        PushTypeName(L, lua_gettop(L));
        return 1;
    }
    std::string text(record->cls->GetFullName().View());
    if (record->isConst) text += " const";
    if (record->owned) text += " owned";
    if (text.size() > kTypeExBuffer - 1) text.resize(kTypeExBuffer - 1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int LuaCastUnsafe(CHost& host, lua_State* L)
{
    std::string name;
    if (!ReadCastArguments(host, L, "LuaCastUnsafe", true, name)) return 0;
    GenericClass* target = host.FindClassByName(name);
    if (!target) {
        lua_pushnil(L);
        return 1;
    }
    const ObjectRecord* source = ToObject(L, 1);
    if (!source) {
        // A raw pointer is taken on trust: nothing can tell whether it lives.
        PushRecord(host, L, lua_touserdata(L, 1), target, false, false);
    } else {
        if (ReportIfGone(host, *source, nullptr)) return 0;
        // The same object: it is gone when the source's is. The target's own
        // token is not asked for, as the pointer may be no object of that class.
        PushRecord(host, L, source->object, target, false, source->isConst);
        KeepSourceAlive(L, 1);
        ShareWatch(L, 1);
    }
    return 1;
}

int LuaConst(CHost&, lua_State* L)
{
    if (lua_gettop(L) == 0) {
        lua_pushnil(L);
        return 1;
    }
    if (ObjectRecord* record = ToObject(L, 1)) record->isConst = lua_gettop(L) < 2 || lua_toboolean(L, 2);
    lua_pushvalue(L, 1);
    return 1;
}

int LuaCast(CHost& host, lua_State* L)
{
    std::string name;
    if (!ReadCastArguments(host, L, "LuaCast", false, name)) return 0;
    GenericClass* target = host.FindClassByName(name);
    if (!target) {
        host.Error("LuaCast: can't target generic class for %s", name);
        return 0;
    }
    const ObjectRecord* source = ToObject(L, 1);
    if (ReportIfGone(host, *source, nullptr)) return 0;
    void* converted = source->cls->DynamicCastTo(host, target->GetTypeKey(), source->object);
    if (!converted) {
        lua_pushnil(L);
        return 1;
    }
    PushRecord(host, L, converted, target, false, source->isConst);
    KeepSourceAlive(L, 1);
    ShareWatch(L, 1);
    // A source Lua owns may give its object up later: the cast watches the
    // object itself as well.
    WatchObject(*static_cast<ObjectRecord*>(lua_touserdata(L, -1)));
    return 1;
}

}  // namespace quillet::impl
