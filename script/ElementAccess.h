#pragma once
#include <type_traits>

namespace quillet::impl {

// How the elements of a container cross to scripts: class elements by
// reference (an object pointing into the container), pointer elements as the
// object pointed to, numbers and characters by value; values given by
// scripts as a parameter of the matching kind.
template <class Element>
struct ElementAccess {
    using Param = std::conditional_t<std::is_class_v<Element>, const Element&, Element>;
    using Result = std::conditional_t<std::is_pointer_v<Element>, Element, Element&>;
    using ConstResult = std::conditional_t<std::is_pointer_v<Element>, Element, const Element&>;
};

}  // namespace quillet::impl
