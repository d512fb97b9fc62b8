#pragma once
#include "script/DeclaratedClass.h"
#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

// A named value published in a namespace or class table.
class GenericConstant : public DeclaratedClass {
public:
    explicit GenericConstant(const char* name) : DeclaratedClass(name) {}

    // Pushes the value; the number of values pushed (0 after an error).
    virtual int Push(CHost& host, lua_State* L) const = 0;
};

}  // namespace quillet::impl
