#pragma once
#include "script/GenericMethodPolicy.h"
#include "script/TypeKey.h"

namespace quillet::impl {

// Moves ownership of one object across the call: index -1, the result (Lua
// takes it over); 0, the object the method is called on (native code takes
// it over); n > 0, argument n (native code takes it over). A holder object
// stays Lua's: what it passes on is a counted reference to its pointee. An
// object of a counted class stays Lua's as well (its record holds a
// reference; native code takes its own); taken over by Lua, it gains one.
// Given the parameter's class, an argument of another class stays Lua's too:
// the call gets a temporary made from it, never the argument itself.
class AdoptPolicy : public GenericMethodPolicy {
public:
    explicit AdoptPolicy(int index, TypeKey parameter = nullptr) : m_Index(index), m_Parameter(parameter) {}

    void BeforeCall(const PolicyContext& context) override;
    int AfterCall(const PolicyContext& context, int resultCount) override;

private:
    int m_Index;
    TypeKey m_Parameter;
};

}  // namespace quillet::impl

namespace quillet {

inline impl::PolicyPtr Adopt(int index)
{
    return std::make_unique<impl::AdoptPolicy>(index);
}

}  // namespace quillet
