#pragma once
// Calling a native callable with converted Lua arguments and pushing its result.
#include <type_traits>
#include <utility>

#include "script/FunctionTraits.h"
#include "script/Params.h"
#include "script/Results.h"

namespace quillet::impl {

template <class L>
struct ArgListOf;
template <class... A>
struct ArgListOf<TypeList<A...>> {
    using Type = ArgList<A...>;
};

// Converts the arguments from `first` on, calls `call` with them and pushes
// its result (of type R) kept alive by the object at sourceIndex. Returns the
// number of results, or -1 when the call was abandoned (an argument could not
// be converted; the native callable was not called).
template <class R, class Args, class Call>
int InvokeAndPush(CHost& host, lua_State* L, int first, int sourceIndex, Call&& call)
{
    int count = 0;
    const bool called = ArgListOf<Args>::Type::Apply(host, L, first, [&](auto&&... args) {
        if constexpr (std::is_void_v<R>) {
            call(std::forward<decltype(args)>(args)...);
        } else {
            decltype(auto) result = call(std::forward<decltype(args)>(args)...);
            count = Result<R>::Push(host, L, static_cast<R&&>(result), sourceIndex);
        }
    });
    return called ? count : -1;
}

}  // namespace quillet::impl

namespace quillet::impl {

// A member function of the object, or a free function taking the object
// first (by reference or pointer), called with further arguments.
template <class T, class F, class... Rest>
decltype(auto) CallOnObject(F f, T* object, Rest&&... args)
{
    if constexpr (std::is_member_function_pointer_v<F>) {
        typename FunctionTraits<F>::Class* self = object;
        return (self->*f)(std::forward<Rest>(args)...);
    } else {
        using Self = typename FirstOf<typename FunctionTraits<F>::Args>::Type;
        if constexpr (std::is_pointer_v<Self>) {
            return f(object, std::forward<Rest>(args)...);
        } else {
            return f(*object, std::forward<Rest>(args)...);
        }
    }
}

// Whether such a callable may be called on a const object; it must belong to
// T or to a base of T.
template <class T, class F>
constexpr bool IsConstCall()
{
    if constexpr (std::is_member_function_pointer_v<F>) {
        static_assert(std::is_base_of_v<typename FunctionTraits<F>::Class, T>,
                      "the member function belongs to neither the class nor a base of it");
        return FunctionTraits<F>::kConst;
    } else {
        using Self = typename FirstOf<typename FunctionTraits<F>::Args>::Type;
        static_assert(std::is_reference_v<Self> || std::is_pointer_v<Self>,
                      "a function bound as a method takes the object first, by reference or pointer");
        using Object = std::remove_pointer_t<std::remove_reference_t<Self>>;
        static_assert(std::is_base_of_v<std::remove_cv_t<Object>, T>,
                      "the first parameter is neither the class nor a base of it");
        return std::is_const_v<Object>;
    }
}

// The parameters of such a callable after the object.
template <class F, bool kMember = std::is_member_function_pointer_v<F>>
struct ObjectCallArgsOf {
    using Type = typename FunctionTraits<F>::Args;
};
template <class F>
struct ObjectCallArgsOf<F, false> {
    using Type = typename FirstOf<typename FunctionTraits<F>::Args>::RestList;
};
template <class F>
using ObjectCallArgs = typename ObjectCallArgsOf<F>::Type;

}  // namespace quillet::impl
