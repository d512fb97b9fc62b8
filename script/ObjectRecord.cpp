#include "script/ObjectRecord.h"

#include "script/GenericClass.h"

namespace quillet::impl {
namespace {
const char g_Marker = 0;
}

const void* MetatableMarker()
{
    return &g_Marker;
}

ObjectRecord* ToObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ObjectRecord)) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_rawgeti(L, -1, 1);
    const bool ours = lua_touserdata(L, -1) == MetatableMarker();
    lua_pop(L, 2);
    return ours ? static_cast<ObjectRecord*>(lua_touserdata(L, index)) : nullptr;
}

ObjectRecord* PushObject(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst)
{
    auto* record = static_cast<ObjectRecord*>(lua_newuserdata(L, sizeof(ObjectRecord)));
    *record = ObjectRecord{object, cls, 0, static_cast<uint8_t>(isConst), 0, 0};
    cls->SetInstanceMetatable(host, L);
    if (owned) TakeOwnership(*record);
    return record;
}

void TakeOwnership(ObjectRecord& record)
{
    if (record.owned) return;
    record.owned = 1;
    if (record.object && record.cls->IsCounted()) record.cls->AddReference(record.object);
}

void TakeCountedReference(lua_State* L)
{
    ObjectRecord* record = ToObject(L, -1);
    if (record && record->cls->IsCounted()) TakeOwnership(*record);
}

void KeepSourceAlive(lua_State* L, int sourceIndex)
{
    if (sourceIndex == 0) return;
    auto* source = static_cast<ObjectRecord*>(lua_touserdata(L, sourceIndex));
    if (!source || (!source->owned && !source->kept)) return;
    auto* target = static_cast<ObjectRecord*>(lua_touserdata(L, -1));
    if (!source->kept) {
        // The root's keeper table holds the root itself; it is the root's own
        // environment, so that every later record shares it.
        const int absolute =
            sourceIndex > 0 || sourceIndex <= LUA_REGISTRYINDEX ? sourceIndex : lua_gettop(L) + sourceIndex + 1;
        PushOwnEnvironment(L, absolute);
        lua_pushvalue(L, absolute);
        lua_rawseti(L, -2, 1);
        source->kept = 1;
    } else {
        lua_getfenv(L, sourceIndex);
    }
    lua_setfenv(L, -2);
    target->kept = 1;
}

bool PushOwnEnvironment(lua_State* L, int index)
{
    auto* record = static_cast<ObjectRecord*>(lua_touserdata(L, index));
    if (record->ownsEnv) {
        lua_getfenv(L, index);
        return true;
    }
    if (record->kept) return false;
    lua_createtable(L, 1, 2);
    lua_pushvalue(L, -1);
    lua_setfenv(L, index);
    record->ownsEnv = 1;
    return true;
}

}  // namespace quillet::impl
