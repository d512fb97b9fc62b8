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

// The parameters of such a callable after the object.
template <class F>
using ObjectCallArgs = std::conditional_t<std::is_member_function_pointer_v<F>, typename FunctionTraits<F>::Args,
                                          typename FirstOf<typename FunctionTraits<F>::Args>::RestList>;

}  // namespace quillet::impl
