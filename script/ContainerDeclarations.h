#pragma once
// Ready-made classes for standard sequences: DeclareContainer gives the
// operations every sequence shares; DeclareVector, DeclareDeque and
// DeclareList give a whole container type with its four iterator classes
// nested in its class table. Every position, range and element access is
// checked: a misuse is reported, the container is left as it was.
#include <utility>

#include "script/ElementAccess.h"
#include "script/IteratorDeclarations.h"
#include "script/Misuse.h"
#include "script/Namespace.h"
#include "script/STLIteratorHolder.h"
#include "script/ScriptSize.h"

namespace quillet::impl {

template <class C>
struct Sequence {
    using Element = typename C::value_type;
    using Value = typename ElementAccess<Element>::Param;
    using Result = typename ElementAccess<Element>::Result;
    using ConstResult = typename ElementAccess<Element>::ConstResult;
    using It = IteratorOf<C>;
    using ConstIt = ConstIteratorOf<C>;
    using ReverseIt = ReverseIteratorOf<C>;
    using ConstReverseIt = ConstReverseIteratorOf<C>;
    static constexpr const char* kName = ContainerKind<C>::kName;

    static void CheckNotEmpty(const C& c, const char* operation)
    {
        if (c.empty()) ThrowMisuse(kName, operation, "the container is empty.");
    }
    // The iterator of a position given for c (the end allowed).
    static typename C::iterator Where(C& c, const It& position, const char* operation)
    {
        return position.At(position.PositionOf(c, operation));
    }

    static It Erase(C& c, const It& position, const char* operation)
    {
        const size_t at = position.PositionOf(c, operation);
        if (at >= c.size()) ThrowMisuse(kName, operation, "the iterator is at the end of its container.");
        return It(c, c.erase(position.At(at)));
    }
    static It EraseRange(C& c, const It& first, const It& last, const char* operation)
    {
        const size_t from = first.PositionOf(c, operation);
        const size_t to = last.PositionOf(c, operation);
        if (from > to) ThrowMisuse(kName, operation, "the range ends before it begins.");
        return It(c, c.erase(first.At(from), last.At(to)));
    }
    // Copies of the range are made first: it may lie in c itself.
    template <class Holder>
    static void InsertRange(C& c, const It& position, const Holder& first, const Holder& last)
    {
        const auto copy = Holder::CopyRange(first, last, "insert");
        c.insert(Where(c, position, "insert"), copy.begin(), copy.end());
    }
    template <class Holder>
    static void AssignRange(C& c, const Holder& first, const Holder& last)
    {
        const auto copy = Holder::CopyRange(first, last, "assign");
        c.assign(copy.begin(), copy.end());
    }

    // A value given by reference may be an element of c itself.
    static void InsertCopies(C& c, const It& position, ScriptSize count, Value value)
    {
        CheckScriptLength(c.size() + count, "insert");
        const Element copy(value);
        c.insert(Where(c, position, "insert"), count, copy);
    }
    static It InsertOne(C& c, const It& position, Value value)
    {
        const Element copy(value);
        return It(c, c.insert(Where(c, position, "insert"), copy));
    }
    static void Assign(C& c, ScriptSize count, Value value)
    {
        const Element copy(value);
        c.assign(CheckScriptLength(count, "assign"), copy);
    }
    static void Resize(C& c, ScriptSize count, Value value)
    {
        const Element copy(value);
        c.resize(CheckScriptLength(count, "resize"), copy);
    }

    // Swapping and merging move elements between two containers: their
    // iterators follow.
    static void Swap(C& c, C& other)
    {
        c.swap(other);
        TrackedIterator<C>::FollowElements(c, other);
    }
};

// The methods of every sequence after the shared ones: value constructors,
// "assign", "back", "front", "insert" of values, "max_size", "pop_back" and
// "push_back".
template <class C>
void DeclareValueOperations(CustomClass<C>& cls)
{
    using S = Sequence<C>;
    using Value = typename S::Value;
    cls.Factory(+[](ScriptSize count) { return new C(CheckScriptLength(count, "constructor")); });
    cls.Factory(+[](ScriptSize count, Value value) { return new C(CheckScriptLength(count, "constructor"), value); });
    cls.Method("assign", &S::Assign);
    cls.Method("assign", &S::template AssignRange<typename S::It>);
    cls.Method("assign", &S::template AssignRange<typename S::ConstIt>);
    cls.Method("assign", &S::template AssignRange<typename S::ReverseIt>);
    cls.Method("assign", &S::template AssignRange<typename S::ConstReverseIt>);
}

// "front" and "back", each with a const form.
struct FrontElement {
    static constexpr const char* kName = "front";
    template <class C>
    static auto& Of(C& c)
    {
        return c.front();
    }
};
struct BackElement {
    static constexpr const char* kName = "back";
    template <class C>
    static auto& Of(C& c)
    {
        return c.back();
    }
};

template <class End, class C>
void DeclareEndElement(CustomClass<C>& cls)
{
    using S = Sequence<C>;
    using Access = ElementAccess<typename S::Element>;
    cls.Method(
        End::kName, +[](C& c) -> typename S::Result {
            S::CheckNotEmpty(c, End::kName);
            return Access::Of(c, End::Of(c));
        });
    cls.Method(
        End::kName, +[](const C& c) -> typename S::ConstResult {
            S::CheckNotEmpty(c, End::kName);
            return Access::OfConst(c, End::Of(c));
        });
}

template <class C>
void DeclareValueInserts(CustomClass<C>& cls)
{
    using S = Sequence<C>;
    cls.Method("insert", &S::InsertCopies);
    cls.Method("insert", &S::InsertOne);
    cls.Method(
        "max_size", +[](const C&) { return static_cast<ScriptSize>(kMaxScriptLength); });
}

template <class C>
void DeclarePopBack(CustomClass<C>& cls)
{
    using S = Sequence<C>;
    cls.Method(
        "pop_back", +[](C& c) {
            S::CheckNotEmpty(c, "pop_back");
            c.pop_back();
        });
    cls.Method(
        "push_back", +[](C& c, typename S::Value value) { c.push_back(value); });
}

// The vector and the deque: "at" checks its index against "size".
template <class C>
void DeclareAt(CustomClass<C>& cls)
{
    using S = Sequence<C>;
    using Access = ElementAccess<typename S::Element>;
    cls.Method(
        "at", +[](C& c, ScriptSize index) -> typename S::Result { return Access::Of(c, c.at(index)); });
    cls.Method(
        "at", +[](const C& c, ScriptSize index) -> typename S::ConstResult { return Access::OfConst(c, c.at(index)); });
}

// The container's class and its four iterator classes nested in it.
template <class C>
Namespace NestIterators(const char* name, CustomClass<C>&& cls)
{
    using S = Sequence<C>;
    Namespace iterators(name);
    iterators.AddClass(quillet::DeclareIteratorTypes<typename S::It>())
        .AddClass(quillet::DeclareIteratorTypes<typename S::ConstIt>())
        .AddClass(quillet::DeclareIteratorTypes<typename S::ReverseIt>())
        .AddClass(quillet::DeclareIteratorTypes<typename S::ConstReverseIt>());
    Namespace batch;
    batch.AddClass(std::move(cls));
    batch.Merge(iterators);
    return batch;
}

}  // namespace quillet::impl

namespace quillet {

// The class of a container type with the operations all sequences share.
template <class C>
impl::CustomClass<C> DeclareContainer(const char* name)
{
    using S = impl::Sequence<C>;
    using It = typename S::It;
    using ConstIt = typename S::ConstIt;
    using ReverseIt = typename S::ReverseIt;
    using ConstReverseIt = typename S::ConstReverseIt;
    impl::CustomClass<C> cls(name);
    cls.template Constructor<>();
    cls.template ExplicitConstructor<const C&>();
    cls.Method(
        "begin", +[](C& c) { return It(c, c.begin()); });
    cls.Method(
        "begin", +[](const C& c) { return ConstIt(const_cast<C&>(c), c.cbegin()); });
    cls.Method(
        "clear", +[](C& c) { c.clear(); });
    cls.Method(
        "empty", +[](const C& c) { return c.empty(); });
    cls.Method(
        "_end", +[](C& c) { return It(c, c.end()); });
    cls.Method(
        "_end", +[](const C& c) { return ConstIt(const_cast<C&>(c), c.cend()); });
    cls.Method(
        "erase", +[](C& c, const It& position) { return S::Erase(c, position, "erase"); });
    cls.Method(
        "erase", +[](C& c, const It& first, const It& last) { return S::EraseRange(c, first, last, "erase"); });
    cls.Method("insert", &S::template InsertRange<It>);
    cls.Method("insert", &S::template InsertRange<ConstIt>);
    cls.Method("insert", &S::template InsertRange<ReverseIt>);
    cls.Method("insert", &S::template InsertRange<ConstReverseIt>);
    cls.Method(
        "rbegin", +[](C& c) { return ReverseIt(c, c.rbegin()); });
    cls.Method(
        "rbegin", +[](const C& c) { return ConstReverseIt(const_cast<C&>(c), c.crbegin()); });
    cls.Method(
        "rend", +[](C& c) { return ReverseIt(c, c.rend()); });
    cls.Method(
        "rend", +[](const C& c) { return ConstReverseIt(const_cast<C&>(c), c.crend()); });
    cls.Method(
        "size", +[](const C& c) { return impl::ToScriptSize(c.size()); });
    cls.Method("swap", &S::Swap);
    return cls;
}

}  // namespace quillet

namespace quillet::impl {

// What the vector and the deque share beyond every sequence's operations.
template <class C>
CustomClass<C> DeclareIndexedSequence(const char* name)
{
    auto cls = quillet::DeclareContainer<C>(name);
    DeclareValueOperations(cls);
    DeclareAt(cls);
    DeclareEndElement<BackElement>(cls);
    DeclareEndElement<FrontElement>(cls);
    DeclareValueInserts(cls);
    DeclarePopBack(cls);
    cls.Method("resize", &Sequence<C>::Resize);
    return cls;
}

}  // namespace quillet::impl

namespace quillet {

// A vector type: its class (with "at", "capacity" and "reserve") and its
// iterator classes, in a batch for the caller's batch.
template <class V>
Namespace DeclareVector(const char* name)
{
    auto cls = impl::DeclareIndexedSequence<V>(name);
    cls.Method(
        "capacity", +[](const V& v) { return impl::ToScriptSize(v.capacity()); });
    cls.Method(
        "reserve", +[](V& v, impl::ScriptSize count) { v.reserve(impl::CheckScriptLength(count, "vector::reserve")); });
    return impl::NestIterators(name, std::move(cls));
}

// A deque type: as the vector, without "capacity" and "reserve".
template <class D>
Namespace DeclareDeque(const char* name)
{
    return impl::NestIterators(name, impl::DeclareIndexedSequence<D>(name));
}

// A list type: no "at", its iterators step one node at a time, and the list
// operations (both ends, "merge", "remove", "reverse", a one-argument "resize").
template <class L>
Namespace DeclareList(const char* name)
{
    using S = impl::Sequence<L>;
    using Value = typename S::Value;
    auto cls = DeclareContainer<L>(name);
    impl::DeclareValueOperations(cls);
    impl::DeclareEndElement<impl::BackElement>(cls);
    impl::DeclareEndElement<impl::FrontElement>(cls);
    impl::DeclareValueInserts(cls);
    cls.Method(
        "merge", +[](L& l, L& other) {
            l.merge(other);
            impl::TrackedIterator<L>::FollowElements(l, other);
        });
    impl::DeclarePopBack(cls);
    cls.Method(
        "pop_front", +[](L& l) {
            S::CheckNotEmpty(l, "pop_front");
            l.pop_front();
        });
    cls.Method(
        "push_front", +[](L& l, Value value) { l.push_front(value); });
    cls.Method(
        "remove", +[](L& l, Value value) {
            const typename S::Element copy(value);
            l.remove(copy);
        });
    cls.Method(
        "reverse", +[](L& l) { l.reverse(); });
    cls.Method("resize", &S::Resize);
    cls.Method(
        "resize", +[](L& l, impl::ScriptSize count) { l.resize(impl::CheckScriptLength(count, "resize")); });
    return impl::NestIterators(name, std::move(cls));
}

}  // namespace quillet
