#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

namespace quillet::impl {

// A class element handed to a script by reference, with what tells later
// whether it is still an element of its container: a container may drop or
// move its elements (a vector that grows, a list that is cleared) while the
// script still holds one.
template <class E>
struct ElementRef {
    E* element;
    const void* container;
    bool (*holds)(const void* container, const void* element);
};

template <class C, class = void>
struct IsContiguous : std::false_type {
};
template <class C>
struct IsContiguous<
    C, std::enable_if_t<std::is_same_v<decltype(std::declval<const C&>().data()), const typename C::value_type*>>>
    : std::true_type {
};

// Whether the element is one of the container's (by address; a vector's at
// once, other containers by a walk).
template <class C>
bool ContainerHolds(const void* container, const void* element)
{
    const C& c = *static_cast<const C*>(container);
    if constexpr (IsContiguous<C>::value) {
        const auto first = reinterpret_cast<uintptr_t>(c.data());
        const auto at = reinterpret_cast<uintptr_t>(element);
        return at >= first && at < first + c.size() * sizeof(typename C::value_type) &&
               (at - first) % sizeof(typename C::value_type) == 0;
    } else {
        for (const auto& each : c)
            if (static_cast<const void*>(&each) == element) return true;
        return false;
    }
}

// How the elements of a container cross to scripts: class elements by
// reference (an object pointing into the container, which reports itself
// gone once the container no longer holds it), pointer elements as the
// object pointed to, numbers and characters by value; values given by
// scripts as a parameter of the matching kind.
template <class Element>
struct ElementAccess {
    static constexpr bool kByReference = std::is_class_v<Element>;
    using Param = std::conditional_t<std::is_class_v<Element>, const Element&, Element>;
    using Result = std::conditional_t<kByReference, ElementRef<Element>,
                                      std::conditional_t<std::is_pointer_v<Element>, Element, Element&>>;
    using ConstResult = std::conditional_t<kByReference, ElementRef<const Element>,
                                           std::conditional_t<std::is_pointer_v<Element>, Element, const Element&>>;

    template <class C>
    static Result Of(C& container, Element& element)
    {
        if constexpr (kByReference) {
            return Result{&element, &container, &ContainerHolds<C>};
        } else {
            return element;
        }
    }
    template <class C>
    static ConstResult OfConst(const C& container, const Element& element)
    {
        if constexpr (kByReference) {
            return ConstResult{&element, &container, &ContainerHolds<C>};
        } else {
            return element;
        }
    }
};

template <class T>
struct IsElementRef : std::false_type {
};
template <class E>
struct IsElementRef<ElementRef<E>> : std::true_type {
};

}  // namespace quillet::impl
