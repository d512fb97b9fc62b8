/*
 * Pushes native results to Lua. Wide text and characters go out in the system code page, with a
 * null text pushed as nil. Object pointers become records not owned by Lua, which keep the object
 * at sourceIndex alive and share its watch. Value results look up their class here, and
 * KeepSourceOfValue adds the keeper only when that class refers into its source.
 */
#include "script/Results.h"

#include "core/StringConversion.h"
#include "script/GenericClass.h"
#include "script/Host.h"

namespace quillet::impl {

void PushWideText(lua_State* L, const wchar_t* text)
{
    if (!text) {
        lua_pushnil(L);
        return;
    }
    const std::string narrow = vorn::misc::ToNarrow(text, vorn::misc::kSystemCodePage);
    lua_pushlstring(L, narrow.data(), narrow.size());
}

void PushWideCharacter(lua_State* L, wchar_t c)
{
    // A single wide character can become several narrow bytes, so the length comes from the
    // conversion.
    const std::string narrow = vorn::misc::ToNarrow(std::wstring(1, c), vorn::misc::kSystemCodePage);
    lua_pushlstring(L, narrow.data(), narrow.size());
}

int PushObjectPointer(CHost& host, lua_State* L, const void* object, TypeKey key, bool isConst, int sourceIndex)
{
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    GenericClass* cls = host.FindClass(key);
    if (!cls) {
        host.Error("CreateCustomLuaVariable<ByPtr> can't find GenericClass for %s!\n", TypeName(key));
        // Returning 0 with nothing pushed signals the error to the caller.
        return 0;
    }
    PushObject(host, L, const_cast<void*>(object), cls, false, isConst);
    KeepSourceAlive(L, sourceIndex);
    // Without a life token of its own, the result lies in (or belongs to) the
    // object it came from: it is gone when that one is.
    ShareWatch(L, sourceIndex);
    return 1;
}

GenericClass* FindValueClass(CHost& host, TypeKey key)
{
    GenericClass* cls = host.FindClass(key);
    if (!cls) host.Error("CreateCustomLuaVariable<ByVal> can't find GenericClass for %s!\n", TypeName(key));
    return cls;
}

void KeepSourceOfValue(lua_State* L, GenericClass* cls, int sourceIndex)
{
    // Classes that do not refer into their source get neither a keeper nor a shared watch.
    if (!cls->KeepsSourceAlive()) return;
    KeepSourceAlive(L, sourceIndex);
    ShareWatch(L, sourceIndex);
}

}  // namespace quillet::impl
