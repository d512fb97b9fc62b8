#pragma once
// What the binding needs to know of a native callable: its result, its
// parameters, and for member functions their class and const-ness. Lambdas
// without captures are taken as the function pointers they convert to.
#include <type_traits>

namespace quillet::impl {

template <class... A>
struct TypeList {
};

template <class F, class = void>
struct FunctionTraits;

template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
    static constexpr bool kMember = false;
    static constexpr bool kConst = false;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {
};

template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
    using Class = C;
    static constexpr bool kMember = true;
    static constexpr bool kConst = false;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)> {
    static constexpr bool kConst = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)> {
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...) const> {
};

// A captureless lambda: the traits of its function pointer.
template <class F>
struct FunctionTraits<F, std::void_t<decltype(&F::operator())>> : FunctionTraits<decltype(+std::declval<F>())> {
};

// The plain function or member function pointer of a callable.
template <class F>
auto ToFunctionPointer(F f)
{
    if constexpr (std::is_pointer_v<F> || std::is_member_function_pointer_v<F>) {
        return f;
    } else {
        return +f;
    }
}

template <class L>
struct FirstOf;
template <class First, class... Rest>
struct FirstOf<TypeList<First, Rest...>> {
    using Type = First;
    using RestList = TypeList<Rest...>;
};

// Selects one overload of an overloaded native function by its signature:
// Overload<void(int)>(&f), Overload<int() const>(&C::Get).
template <class Sig>
constexpr Sig* Overload(Sig* f)
{
    return f;
}
template <class Sig, class C>
constexpr Sig C::*Overload(Sig C::*f)
{
    return f;
}

}  // namespace quillet::impl

namespace quillet {
using impl::Overload;
}
