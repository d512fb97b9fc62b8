#pragma once
#include <cstdint>
#include <memory>

#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

class GenericClass;

// Where an object handed out by reference lies when it is an element of a
// container: the container may drop it or move it (a list that is cleared, a
// vector that grows). The container is itself in place when it is an element
// of another one (outer), which is asked first.
struct ElementPlace {
    const void* container;
    const void* element;
    bool (*holds)(const void* container, const void* element);
    std::shared_ptr<const ElementPlace> outer;

    bool IsHeld() const { return (!outer || outer->IsHeld()) && holds(container, element); }
};

// What a native object is in Lua: a full userdata holding this record, with
// the metatable of its class.
//
// A record that does not own its object (or refers into one it does not own)
// watches it: `life` is the object's life token, or the token of the object
// it was taken from, and expires when that object is destroyed, whatever
// destroys it; an element of a container also has its place. Every use of the
// object through the record checks them first (IsGone) and reports "the
// object is gone" instead of touching freed memory.
struct ObjectRecord {
    void* object;
    GenericClass* cls;
    std::weak_ptr<const char> life;
    std::shared_ptr<const ElementPlace> place;
    uint8_t owned;    // Lua deletes (for a counted class, releases) the object when the userdata is collected
    uint8_t isConst;  // only const methods, no member assignment
    uint8_t kept;     // its environment table keeps the object it came from alive
    uint8_t ownsEnv;  // its environment table is its own (not another record's keeper)
    uint8_t watched;  // life tells whether the object is still there
};

// A record on the C stack standing for an object reached from another record
// (a base, a holder's pointee): never stored, never watched itself.
inline ObjectRecord MakeView(void* object, GenericClass* cls, uint8_t isConst)
{
    return ObjectRecord{object, cls, {}, {}, 0, isConst, 0, 0, 0};
}

// The object of a watched record has been destroyed, or the container it was
// an element of no longer holds it. The place is asked only once the life
// token says the outermost container is still there.
inline bool IsGone(const ObjectRecord& record)
{
    if (record.watched && record.life.expired()) return true;
    return record.place && !record.place->IsHeld();
}

// Reports that the record's object is gone ("<class>.<what>: error - the
// object is gone."); false for a record whose object is there.
bool ReportIfGone(CHost& host, const ObjectRecord& record, const char* what);

// The value every binding metatable holds at index 1.
const void* MetatableMarker();

// The record at a stack index, or null for any other value: a userdata counts
// only when its metatable is one of the binding's and its size is a record's.
ObjectRecord* ToObject(lua_State* L, int index);

// Pushes a new record with the metatable of its class; the object pointer may
// be filled in afterwards. A record that does not own its object watches it
// when its class has a life token.
ObjectRecord* PushObject(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst);
// The same without watching: the caller decides (casts share their source's).
ObjectRecord* PushRecord(CHost& host, lua_State* L, void* object, GenericClass* cls, bool owned, bool isConst);

// Makes the record watch its own object through its class's life token;
// nothing for a class without one or a record already watching.
void WatchObject(ObjectRecord& record);
// Makes the record on top of the stack, unless it watches its own object
// already, watch what the record at sourceIndex watches (its life token and
// place): it points into that object or came from it. Nothing when
// sourceIndex is 0 or no record.
void ShareWatch(lua_State* L, int sourceIndex);
// Gives the record on top of the stack, an element of a container taken from
// the record at sourceIndex (the container, or an iterator of it), its place.
void PlaceElement(lua_State* L, int sourceIndex, const void* container,
                  bool (*holds)(const void* container, const void* element));

// Lua takes over the object the record points to (already filled in): a
// counted object gets the record's reference. Nothing for a record owned already.
void TakeOwnership(ObjectRecord& record);
// The same for the record on top of the stack when its class is counted;
// nothing for any other value.
void TakeCountedReference(lua_State* L);
// Lua gives the object up to native code: the record no longer owns it and
// watches it from now on.
void GiveUpOwnership(ObjectRecord& record);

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
