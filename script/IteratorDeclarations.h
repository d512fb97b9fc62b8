#pragma once
// Ready-made classes for iterators: the standard iterators of containers and
// strings ("iterator", "const_iterator", "reverse_iterator",
// "const_reverse_iterator"), and the list cursors of the object model.
#include <type_traits>

#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "script/CustomClass.h"
#include "script/ElementAccess.h"
#include "script/Misuse.h"
#include "script/STLIteratorHolder.h"

namespace quillet::impl {

template <class Cursor>
struct CursorKind;
template <class List>
struct CursorKind<vorn::misc::CGenericIterator<List>> {
    static constexpr const char* kName = "CGenericIterator";
};
template <class List>
struct CursorKind<vorn::misc::CConstGenericIterator<List>> {
    static constexpr const char* kName = "CConstGenericIterator";
};

// A cursor's element, after checking that there is one: not at the end, and
// still in the cursor's list (walked from its first element).
template <class Cursor>
auto& CursorElement(Cursor& cursor, const char* operation)
{
    const char* subject = CursorKind<std::remove_const_t<Cursor>>::kName;
    if (cursor.IsEnd()) ThrowMisuse(subject, operation, "the cursor is at the end of its list.");
    const auto& list = *cursor.GetContainer();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it == cursor.GetCurrent()) return cursor.Get();
    }
    ThrowMisuse(subject, operation, "the cursor's element is no longer in its list.");
}

// What both cursor kinds offer: the const "Get", "Next" and "IsEnd". Their
// objects keep the owner of the list alive.
template <class Cursor>
void DeclareCursorWalk(CustomClass<Cursor>& cls)
{
    using Element = typename Cursor::Element;
    cls.KeepsSourceAlive();
    cls.Method(
        "Get", +[](const Cursor& cursor) -> typename ElementAccess<Element>::ConstResult {
            const auto& list = *cursor.GetContainer();
            return ElementAccess<Element>::OfConst(list, CursorElement(cursor, "Get"));
        });
    cls.Method(
        "Next", +[](Cursor& cursor) {
            CursorElement(cursor, "Next");
            cursor.Next();
        });
    cls.Method(
        "IsEnd", +[](const Cursor& cursor) { return cursor.IsEnd(); });
}

template <class Holder>
constexpr const char* IteratorKindName()
{
    if constexpr (Holder::kReverseKind) {
        return Holder::kConstKind ? "const_reverse_iterator" : "reverse_iterator";
    } else {
        return Holder::kConstKind ? "const_iterator" : "iterator";
    }
}

}  // namespace quillet::impl

namespace quillet {

// The class of a standard iterator held in an STLIteratorHolder: equality,
// "inc" and "dec". Its objects keep the container they came from alive.
template <class Holder>
impl::CustomClass<Holder> DeclareSTLIterator(const char* name)
{
    impl::CustomClass<Holder> cls(name);
    cls.KeepsSourceAlive();
    cls.Operator(
        impl::OpEq, +[](const Holder& a, const Holder& b) { return a == b; });
    cls.Method(
        "inc", +[](Holder& it) { it.Inc(); });
    cls.Method(
        "dec", +[](Holder& it) { it.Dec(); });
    return cls;
}

// The iterator class of one kind, named after the kind, with order and
// offsets for random-access containers and the property "value" (read-only
// for the const kinds).
template <class Holder>
impl::CustomClass<Holder> DeclareIteratorTypes()
{
    using Access = impl::ElementAccess<typename Holder::Element>;
    using Value = std::conditional_t<Holder::kConstKind, typename Access::ConstResult, typename Access::Result>;
    auto cls = DeclareSTLIterator<Holder>(impl::IteratorKindName<Holder>());
    if constexpr (Holder::kRandomAccess) {
        cls.Operator(
            impl::OpLt, +[](const Holder& a, const Holder& b) { return a.Before(b, false, "__lt"); });
        cls.Operator(
            impl::OpLe, +[](const Holder& a, const Holder& b) { return a.Before(b, true, "__le"); });
        cls.Operator(
            impl::OpAdd, +[](const Holder& it, int n) { return it.Moved(n, "__add"); });
        cls.Operator(
            impl::OpSub, +[](const Holder& it, int n) { return it.Moved(-static_cast<long long>(n), "__sub"); });
    }
    auto get = +[](const Holder& it) -> Value {
        if constexpr (Holder::kConstKind) {
            return Access::OfConst(it.GetOwner(), it.Value());
        } else {
            return Access::Of(it.GetOwner(), it.Value());
        }
    };
    if constexpr (Holder::kConstKind || !std::is_copy_assignable_v<typename Holder::Element>) {
        cls.Property("value", get);
    } else {
        cls.Property(
            "value", get, +[](const Holder& it, typename Access::Param value) { it.SetValue(value); });
    }
    return cls;
}

// The class of a list cursor (vorn::misc::CGenericIterator on the list type).
template <class List>
impl::CustomClass<vorn::misc::CGenericIterator<List>> DeclareGenericIterator(const char* name)
{
    using Cursor = vorn::misc::CGenericIterator<List>;
    impl::CustomClass<Cursor> cls(name);
    impl::DeclareCursorWalk(cls);
    using Access = impl::ElementAccess<typename List::value_type>;
    cls.Method(
        "Get", +[](Cursor& cursor) -> typename Access::Result {
            return Access::Of(*cursor.GetContainer(), impl::CursorElement(cursor, "Get"));
        });
    return cls;
}

// The class of a cursor over a list that may only be read.
template <class List>
impl::CustomClass<vorn::misc::CConstGenericIterator<List>> DeclareConstGenericIterator(const char* name)
{
    impl::CustomClass<vorn::misc::CConstGenericIterator<List>> cls(name);
    impl::DeclareCursorWalk(cls);
    return cls;
}

}  // namespace quillet
