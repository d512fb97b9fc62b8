#pragma once
// Type keys: what identifies one bound native type. Each type gets one key
// object for the whole process, with a small index (so a host finds the class
// record of a type without hashing) and its type-name text.
#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace quillet::impl {

template <class T>
class CustomClass;

struct TypeKeyData {
    size_t index;
    std::string name;  // "quillet::impl::CustomClass<ns::T>", demangled
};
using TypeKey = const TypeKeyData*;

TypeKeyData MakeTypeKeyData(const std::type_info& pointerToRecordType);

template <class Bare>
TypeKey KeyOfBareType()
{
    static const TypeKeyData data = MakeTypeKeyData(typeid(CustomClass<Bare>*));
    return &data;
}

// The key of T; const and volatile T share it. The type-name text is that of
// the class record's template on T; T itself may be incomplete here.
template <class T>
TypeKey KeyOf()
{
    return KeyOfBareType<std::remove_cv_t<T>>();
}

inline const std::string& TypeName(TypeKey key)
{
    return key->name;
}

}  // namespace quillet::impl
