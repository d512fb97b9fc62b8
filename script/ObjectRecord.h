#pragma once
#include <cstdint>

#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

class GenericClass;

// What a native object is in Lua: a full userdata holding this record, with
// the metatable of its class.
struct ObjectRecord {
    void* object;
    GenericClass* cls;
    uint8_t owned;    // Lua deletes (for a counted class, releases) the object when the userdata is collected
    uint8_t isConst;  // only const methods, no member assignment
    uint8_t kept;     // its environment table keeps the object it came from alive
    uint8_t ownsEnv;  // its environment table is its own (not another record's keeper)
};

// The value every binding metatable holds at index 1.
const void* MetatableMarker();

// The record at a stack index, or null for any other value: a userdata counts
// only when its metatable is one of the binding's and its size is a record's.
ObjectRecord* ToObject(lua_State* L, int index);

// Pushes a new record with the metatable of its class; the object pointer may
// be filled in afterwards.
ObjectRecord* PushObject(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst);

// Lua takes over the object the record points to (already filled in): a
// counted object gets the record's reference. Nothing for a record owned already.
void TakeOwnership(ObjectRecord& record);
// The same for the record on top of the stack when its class is counted;
// nothing for any other value.
void TakeCountedReference(lua_State* L);

// Makes the record on top of the stack keep alive the object at sourceIndex
// (a record it was taken from: a member, a method result, a view), given as an
// absolute or pseudo-index. Nothing is
// done when sourceIndex is 0 or that object is neither owned by Lua nor kept
// by another. Every record shares its root's keeper table, so keepers never chain.
void KeepSourceAlive(lua_State* L, int sourceIndex);

// Pushes the environment table of the record at index (absolute) that is its
// own, making it when the record has none yet; false (nothing pushed) for a
// record that shares another one's keeper table.
bool PushOwnEnvironment(lua_State* L, int index);

}  // namespace quillet::impl
