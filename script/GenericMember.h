#pragma once
#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

struct ObjectRecord;

// A data member or a property of a bound class.
class GenericMember {
public:
    GenericMember() = default;
    virtual ~GenericMember() = default;
    GenericMember(const GenericMember&) = delete;
    GenericMember& operator=(const GenericMember&) = delete;

    // Pushes the member's value of the object; objects pushed are kept alive
    // by the object at sourceIndex. Returns the number of values pushed.
    virtual int Get(CHost& host, lua_State* L, const ObjectRecord& object, int sourceIndex) { return 0; }
    // Assigns the value at valueIndex.
    virtual int Set(CHost& host, lua_State* L, const ObjectRecord& object, int valueIndex) { return 0; }

protected:
    static bool CheckObject(CHost& host, const ObjectRecord& object, const char* operation);
};

}  // namespace quillet::impl
