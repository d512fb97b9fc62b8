/*
 * Classifies a native type at compile time into the ValueKind the binding uses for it. The tests
 * run in a fixed order and the first one that matches wins.
 */
#pragma once
#include <type_traits>

namespace quillet::impl {

// What a native parameter or result type is to the binding.
enum class ValueKind {
    Void,
    Number,
    Bool,
    Character,
    NarrowText,
    WideText,
    ObjectPointer,
    ObjectReference,
    ObjectValue,
    Element,  // results only: an element of a container by reference (ElementRef)
    Unsupported
};

template <class T>
constexpr ValueKind KindOfValue()
{
    using Bare = std::remove_cv_t<std::remove_reference_t<T>>;
    // Void is tested before Bare is used, since Bare is void too.
    if constexpr (std::is_void_v<T>) {
        return ValueKind::Void;
    } else if constexpr (std::is_class_v<Bare>) {
        return std::is_reference_v<T> ? ValueKind::ObjectReference : ValueKind::ObjectValue;
    } else if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>) {
        return ValueKind::Unsupported;  // out-parameters are objects of bound classes
    } else if constexpr (std::is_same_v<Bare, bool>) {
        return ValueKind::Bool;
    } else if constexpr (std::is_same_v<Bare, char> || std::is_same_v<Bare, wchar_t>) {
        return ValueKind::Character;
    } else if constexpr (std::is_arithmetic_v<Bare> || std::is_enum_v<Bare>) {
        return ValueKind::Number;
    } else if constexpr (std::is_same_v<Bare, const char*>) {
        return ValueKind::NarrowText;
    } else if constexpr (std::is_same_v<Bare, const wchar_t*>) {
        return ValueKind::WideText;
    } else if constexpr (std::is_pointer_v<Bare> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
        return ValueKind::ObjectPointer;
    } else {
        return ValueKind::Unsupported;
    }
}

}  // namespace quillet::impl
