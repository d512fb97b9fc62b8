#pragma once
#include <memory>
#include <type_traits>

#include "script/GenericConstant.h"
#include "script/Results.h"

namespace quillet::impl {

// A number (pushed as a Lua number) or a pointer to a bound object (pushed as
// an object not owned by Lua; nil for a null pointer).
template <class V>
class CustomConstant : public GenericConstant {
    static_assert(std::is_arithmetic_v<V> || std::is_pointer_v<V>, "constants are numbers or object pointers");

public:
    CustomConstant(const char* name, V value) : GenericConstant(name), m_Value(value) {}

    int Push(CHost& host, lua_State* L) const override
    {
        if constexpr (std::is_pointer_v<V>) {
            using Pointee = std::remove_pointer_t<V>;
            return PushObjectPointer(host, L, m_Value, KeyOf<Pointee>(), std::is_const_v<Pointee>, 0);
        } else {
            lua_pushnumber(L, static_cast<lua_Number>(m_Value));
            return 1;
        }
    }

private:
    V m_Value;
};

}  // namespace quillet::impl

namespace quillet {

// A constant record for a namespace batch: numbers (and enumerators) are
// published as doubles, pointers as objects not owned by Lua.
template <class V>
std::unique_ptr<impl::GenericConstant> Constant(const char* name, V value)
{
    if constexpr (std::is_pointer_v<V>) {
        return std::make_unique<impl::CustomConstant<V>>(name, value);
    } else if constexpr (std::is_enum_v<V>) {
        return std::make_unique<impl::CustomConstant<double>>(
            name, static_cast<double>(static_cast<std::underlying_type_t<V>>(value)));
    } else {
        return std::make_unique<impl::CustomConstant<double>>(name, static_cast<double>(value));
    }
}

}  // namespace quillet
