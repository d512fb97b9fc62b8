/*
 * Represents native objects as Lua userdata records and tracks whether each object still exists
 * and what keeps it alive. A record is recognized by its size and a marker at slot 1 of its
 * metatable. PushObject or PushRecord leaves a record on top of the stack; ShareWatch,
 * PlaceElement and KeepSourceAlive then act on that top record, with sourceIndex naming the record
 * it came from.
 */
#include "script/ObjectRecord.h"

#include <new>

#include "script/GenericClass.h"
#include "script/Host.h"

namespace quillet::impl {
namespace {
const char g_Marker = 0;
}

const void* MetatableMarker()
{
    return &g_Marker;
}

bool ReportIfGone(CHost& host, const ObjectRecord& record, const char* what)
{
    if (!IsGone(record)) return false;
    if (what && *what) {
        host.Error("%s.%s: error - the object is gone.", record.cls->GetFullName().c_str(), what);
    } else {
        host.Error("%s: error - the object is gone.", record.cls->GetFullName().c_str());
    }
    return true;
}

ObjectRecord* ToObject(lua_State* L, int index)
{
    // lua_getmetatable pushes nothing when there is none, so only the found case pops two values,
    // the metatable and its slot 1.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ObjectRecord)) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_rawgeti(L, -1, 1);
    const bool ours = lua_touserdata(L, -1) == MetatableMarker();
    lua_pop(L, 2);
    return ours ? static_cast<ObjectRecord*>(lua_touserdata(L, index)) : nullptr;
}

ObjectRecord* PushRecord(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst)
{
    // The record's weak pointer is given back by the collector's metamethod,
    // which every record has from here on.
    auto* record = new (lua_newuserdata(L, sizeof(ObjectRecord)))
        ObjectRecord{object, cls, {}, {}, 0, static_cast<uint8_t>(isConst), 0, 0, 0};
    cls->SetInstanceMetatable(host, L);
    if (owned) TakeOwnership(*record);
    return record;
}

ObjectRecord* PushObject(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst)
{
    ObjectRecord* record = PushRecord(host, L, object, cls, owned, isConst);
    // An owned record is not watched: Lua itself decides when its object dies.
    if (!owned) WatchObject(*record);
    return record;
}

void WatchObject(ObjectRecord& record)
{
    if (record.watched || !record.object || !record.cls->HasLifeToken()) return;
    record.life = record.cls->LifeTokenOf(record.object);
    record.watched = 1;
}

void ShareWatch(lua_State* L, int sourceIndex)
{
    if (sourceIndex == 0) return;
    auto* target = static_cast<ObjectRecord*>(lua_touserdata(L, -1));
    const ObjectRecord* source = ToObject(L, sourceIndex);
    // A target already watching its own token keeps it; the place is copied even from an unwatched
    // source.
    if (!target || !source || target->watched) return;
    if (source->watched) {
        target->life = source->life;
        target->watched = 1;
    }
    target->place = source->place;
}

void PlaceElement(lua_State* L, int sourceIndex, const void* container,
                  bool (*holds)(const void* container, const void* element))
{
    auto* target = static_cast<ObjectRecord*>(lua_touserdata(L, -1));
    const ObjectRecord* source = ToObject(L, sourceIndex);
    // An element with a life token of its own needs no place: the token
    // expires when the container drops it.
    if (!target || target->cls->HasLifeToken()) return;
    // The source's place becomes outer: an element of a vector that is itself a list element
    // checks the list first.
    target->place = std::make_shared<const ElementPlace>(
        ElementPlace{container, target->object, holds, source ? source->place : nullptr});
}

void TakeOwnership(ObjectRecord& record)
{
    // The early return keeps a counted object from getting a second reference through one record.
    if (record.owned) return;
    record.owned = 1;
    if (record.object && record.cls->IsCounted()) record.cls->AddReference(record.object);
}

void TakeCountedReference(lua_State* L)
{
    ObjectRecord* record = ToObject(L, -1);
    if (record && record->cls->IsCounted()) TakeOwnership(*record);
}

void GiveUpOwnership(ObjectRecord& record)
{
    // The object is not released here; watching makes later use report it gone once native code
    // destroys it.
    record.owned = 0;
    WatchObject(record);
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
    // Pops the table into the target's environment, leaving the target on top.
    lua_setfenv(L, -2);
    target->kept = 1;
}

bool PushOwnEnvironment(lua_State* L, int index)
{
    auto* record = static_cast<ObjectRecord*>(lua_touserdata(L, index));
    // A kept record without its own table shares a root's keeper and gets none; otherwise a new
    // table becomes its environment and one copy stays pushed.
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
