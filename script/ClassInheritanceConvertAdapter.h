#pragma once
#include <type_traits>

#include "script/ClassConvertAdapter.h"

namespace quillet::impl {

// T to its base B: up by the implicit conversion, down by a checked run-time
// cast (only for polymorphic bases). Constants of B are copied into T's table.
template <class T, class B>
class ClassInheritanceConvertAdapter : public ClassConvertAdapter {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs a base class of the class");

public:
    ClassInheritanceConvertAdapter() : ClassConvertAdapter(KeyOf<B>()) {}

    void* Convert(void* object) const override
    {
        B* base = static_cast<T*>(object);
        return base;
    }
    bool CanConvertDownwards() const override { return std::is_polymorphic_v<B>; }
    void* DownConvert(void* object) const override
    {
        if constexpr (std::is_polymorphic_v<B>) {
            return dynamic_cast<T*>(static_cast<B*>(object));
        } else {
            return nullptr;
        }
    }
    bool PassesConstants() const override { return true; }
};

}  // namespace quillet::impl
