#pragma once
// Arguments and results of script functions called from native code.
#include <cstddef>
#include <string>
#include <type_traits>

#include "script/LuaApi.h"
#include "script/Params.h"
#include "script/Results.h"

namespace quillet::impl {

// A pointer to an object of a counted class whose Lua value holds a counted
// reference while it lives: a script that keeps the value, or drops the
// object's last other owner, still reads a living object.
template <class T>
struct CountedArgument {
    T* object;
};
template <class T>
CountedArgument<T> Counted(T* object)
{
    return {object};
}

template <class A>
struct IsCountedArgument : std::false_type {};
template <class T>
struct IsCountedArgument<CountedArgument<T>> : std::true_type {};

// Numbers, bools, characters and texts become Lua values (a std::wstring
// becomes a std.wstring object where that class is installed); a pointer to a
// bound object arrives as an object not owned by Lua (nil for null); a bound
// value arrives as a heap copy owned by Lua. An object whose class was never
// installed is reported and passed as nil.
template <class A>
void PushArgument(CHost& host, lua_State* L, const A& argument)
{
    using Bare = std::remove_cv_t<A>;
    if constexpr (std::is_array_v<Bare>) {
        PushArgument(host, L, static_cast<const std::remove_extent_t<Bare>*>(argument));
    } else if constexpr (std::is_same_v<Bare, std::nullptr_t>) {
        lua_pushnil(L);
    } else if constexpr (std::is_same_v<Bare, std::string>) {
        lua_pushlstring(L, argument.data(), argument.size());
    } else if constexpr (std::is_same_v<Bare, std::wstring>) {
        // A copy owned by Lua where std.wstring is installed, text otherwise.
        if (host.FindClass(KeyOf<std::wstring>())) {
            PushObjectValue<std::wstring>(host, L, argument, false, 0);
        } else {
            PushWideText(L, argument.c_str());
        }
    } else if constexpr (IsCountedArgument<Bare>::value) {
        PushArgument(host, L, argument.object);
        TakeCountedReference(L);
    } else if constexpr (std::is_class_v<Bare>) {
        if (!PushObjectValue<Bare>(host, L, argument, false, 0)) lua_pushnil(L);
    } else if constexpr (std::is_pointer_v<Bare> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
        using Pointee = std::remove_pointer_t<Bare>;
        if (!PushObjectPointer(host, L, argument, KeyOf<Pointee>(), std::is_const_v<Pointee>, 0)) lua_pushnil(L);
    } else {
        Result<Bare>::Push(host, L, argument, 0);
    }
}

// The default a call gives back when it fails.
template <class R>
R DefaultResult()
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        return R();
    }
}

// Converts the value at index to R; false when it cannot be.
template <class R>
bool ReadResult(CHost& host, lua_State* L, int index, R& out)
{
    const int type = lua_type(L, index);
    if constexpr (std::is_same_v<R, bool>) {
        if (type != LUA_TBOOLEAN && type != LUA_TNUMBER) return false;
        out = ToBoolValue(L, index);
        return true;
    } else if constexpr (std::is_arithmetic_v<R> || std::is_enum_v<R>) {
        if (type != LUA_TBOOLEAN && type != LUA_TNUMBER) return false;
        const double number = ToNumberValue(L, index);
        // NaN and the infinities give no integer.
        if (!std::is_floating_point_v<R> && !std::isfinite(number)) return false;
        out = ConvertNumber<R>(number);
        return true;
    } else if constexpr (std::is_same_v<R, std::string>) {
        if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out.assign(text, length);
        return true;
    } else if constexpr (std::is_pointer_v<R> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<R>>>) {
        using Pointee = std::remove_pointer_t<R>;
        if (type == LUA_TNIL) {
            out = nullptr;
            return true;
        }
        if (MatchObjectParam(host, L, index, KeyOf<std::remove_cv_t<Pointee>>(), std::is_const_v<Pointee>, false,
                             false) >= kNoMatch) {
            return false;
        }
        bool ok = false;
        out = static_cast<Pointee*>(ExtractObjectParam(host, L, index, KeyOf<std::remove_cv_t<Pointee>>(),
                                                       std::is_const_v<Pointee>, false, ok));
        return ok;
    } else if constexpr (std::is_class_v<R>) {
        if (MatchObjectParam(host, L, index, KeyOf<R>(), true, false, false) >= kNoMatch) return false;
        bool ok = false;
        const R* object = static_cast<const R*>(ExtractObjectParam(host, L, index, KeyOf<R>(), true, false, ok));
        if (!ok || !object) return false;
        out = *object;
        return true;
    } else {
        static_assert(std::is_void_v<R>, "result type not supported by CallLuaFunction");
        return false;
    }
}

}  // namespace quillet::impl
