#pragma once
// Parameters of bound native functions: what each parameter type accepts
// from Lua at what cost, how the value is converted, and how its type is
// written in a candidate line. Param<P> is the whole rule for one type P.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/CheckedNumber.h"
#include "script/Dispatch.h"
#include "script/LuaApi.h"
#include "script/TypeKey.h"
#include "script/ValueKind.h"

namespace quillet::impl {

// Class-typed parameters, shared by all their forms (Params.cpp).
int MatchObjectParam(CHost& host, lua_State* L, int index, TypeKey key, bool constObjectAccepted, bool nilAccepted,
                     bool implicitCreation);
// The object for a parameter, converted to the parameter's class; ok is false
// (the error reported) when the value cannot be passed.
void* ExtractObjectParam(CHost& host, lua_State* L, int index, TypeKey key, bool constObjectAccepted, bool nilAccepted,
                         bool& ok);
// Reports a null object where a reference or a value is expected.
void ReportNullObjectParam(CHost& host, TypeKey key);
void AppendClassType(CHost& host, std::string& out, TypeKey key, bool isConst, bool isPointer);

// Text parameters (Params.cpp).
int MatchWideCharacter(lua_State* L, int index);
wchar_t ExtractWideCharacter(lua_State* L, int index);
void ExtractWideText(lua_State* L, int index, std::wstring& text, bool& isNull);

// Truncates toward zero and saturates at the ends of the target's range, so a
// huge number never wraps to a small one. An unsigned target also takes the
// negative values of its signed counterpart, as the C cast of them: -1 is its
// all-ones value (npos). NaN gives 0; the parameters refuse it (and the
// infinities) before converting.
template <class N>
N ToInteger(double value)
{
    if constexpr (std::is_unsigned_v<N>) {
        if (value < 0) return static_cast<N>(vorn::misc::CheckWhole<std::make_signed_t<N>>(value).Value);
    }
    return vorn::misc::CheckWhole<N>(value).Value;
}

// Reports a NaN or an infinity given where an integer is wanted.
void ReportNonFiniteInteger(CHost& host, int index, double value, const char* typeName);

// A number, a boolean as 0 or 1, anything else 0. Texts never get here: no
// number parameter accepts them.
inline double ToNumberValue(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (value == 0 && lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? 1 : 0;
    return value;
}

// A boolean, or a number whose integer part is not 0; anything else false.
inline bool ToBoolValue(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN: return lua_toboolean(L, index) != 0;
        case LUA_TNUMBER: {
            const double value = lua_tonumber(L, index);
            return !std::isnan(value) && std::trunc(value) != 0;
        }
        default: return false;
    }
}

template <class N>
N ConvertNumber(double value)
{
    if constexpr (std::is_floating_point_v<N>) {
        return static_cast<N>(value);
    } else if constexpr (std::is_enum_v<N>) {
        return static_cast<N>(ToInteger<std::underlying_type_t<N>>(value));
    } else {
        return ToInteger<N>(value);
    }
}

// How a number type is written in a candidate line.
template <class N>
inline constexpr const char* kNumberTypeName = "long double";
template <>
inline constexpr const char* kNumberTypeName<int> = "int";
template <>
inline constexpr const char* kNumberTypeName<unsigned> = "unsigned";
template <>
inline constexpr const char* kNumberTypeName<long> = "long";
template <>
inline constexpr const char* kNumberTypeName<unsigned long> = "unsigned long";
template <>
inline constexpr const char* kNumberTypeName<long long> = "long long";
template <>
inline constexpr const char* kNumberTypeName<unsigned long long> = "unsigned long long";
template <>
inline constexpr const char* kNumberTypeName<short> = "short";
template <>
inline constexpr const char* kNumberTypeName<unsigned short> = "unsigned short";
template <>
inline constexpr const char* kNumberTypeName<signed char> = "signed char";
template <>
inline constexpr const char* kNumberTypeName<unsigned char> = "unsigned char";
template <>
inline constexpr const char* kNumberTypeName<float> = "float";
template <>
inline constexpr const char* kNumberTypeName<double> = "double";

template <class P, ValueKind K = KindOfValue<P>()>
struct Param {
    static_assert(K != ValueKind::Unsupported && K != ValueKind::Void,
                  "parameter type not supported by the binding (numbers, bool, char, wchar_t, const char*, "
                  "const wchar_t*, and bound classes by value, reference or pointer)");
};

template <class P>
struct Param<P, ValueKind::Number> {
    using N = std::remove_cv_t<std::remove_reference_t<P>>;
    using Storage = N;
    static int Cost(CHost&, lua_State* L, int index, bool)
    {
        const int type = lua_type(L, index);
        return type == LUA_TNUMBER ? 1 : type == LUA_TBOOLEAN ? 2 : kNoMatch;
    }
    static bool Extract(CHost& host, lua_State* L, int index, Storage& value)
    {
        const double number = ToNumberValue(L, index);
        if constexpr (!std::is_floating_point_v<N>) {
            if (!std::isfinite(number)) {
                ReportNonFiniteInteger(host, index, number, std::is_enum_v<N> ? "int" : kNumberTypeName<N>);
                return false;
            }
        }
        value = ConvertNumber<N>(number);
        return true;
    }
    static N& Get(Storage& value) { return value; }
    static void AppendType(CHost&, std::string& out) { out += std::is_enum_v<N> ? "int" : kNumberTypeName<N>; }
};

template <class P>
struct Param<P, ValueKind::Bool> {
    using Storage = bool;
    static int Cost(CHost&, lua_State* L, int index, bool)
    {
        const int type = lua_type(L, index);
        return type == LUA_TBOOLEAN ? 1 : type == LUA_TNUMBER ? 2 : kNoMatch;
    }
    static bool Extract(CHost&, lua_State* L, int index, Storage& value)
    {
        value = ToBoolValue(L, index);
        return true;
    }
    static bool& Get(Storage& value) { return value; }
    static void AppendType(CHost&, std::string& out) { out += "bool"; }
};

template <class P>
struct Param<P, ValueKind::Character> {
    using C = std::remove_cv_t<std::remove_reference_t<P>>;
    using Storage = C;
    static int Cost(CHost&, lua_State* L, int index, bool)
    {
        if constexpr (std::is_same_v<C, char>) {
            return lua_type(L, index) == LUA_TSTRING && lua_objlen(L, index) == 1 ? 1 : kNoMatch;
        } else {
            return MatchWideCharacter(L, index);
        }
    }
    static bool Extract(CHost&, lua_State* L, int index, Storage& value)
    {
        if constexpr (std::is_same_v<C, char>) {
            size_t length = 0;
            const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
            value = text && length == 1 ? text[0] : '\0';
        } else {
            value = ExtractWideCharacter(L, index);
        }
        return true;
    }
    static C& Get(Storage& value) { return value; }
    static void AppendType(CHost&, std::string& out)
    {
        if constexpr (std::is_reference_v<P>) out += "const ";
        out += std::is_same_v<C, char> ? "char" : "wchar_t";
        if constexpr (std::is_reference_v<P>) out += "&";
    }
};

template <class P>
struct Param<P, ValueKind::NarrowText> {
    using Storage = const char*;
    static int Cost(CHost&, lua_State* L, int index, bool)
    {
        const int type = lua_type(L, index);
        return type == LUA_TSTRING || type == LUA_TNIL ? 1 : kNoMatch;
    }
    static bool Extract(CHost&, lua_State* L, int index, Storage& value)
    {
        value = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
        return true;
    }
    static const char* Get(Storage& value) { return value; }
    static void AppendType(CHost&, std::string& out) { out += "const char*"; }
};

// The converted text lives in the argument's own storage for the whole call.
template <class P>
struct Param<P, ValueKind::WideText> {
    struct Storage {
        std::wstring text;
        bool isNull = true;
    };
    static int Cost(CHost&, lua_State* L, int index, bool)
    {
        const int type = lua_type(L, index);
        return type == LUA_TSTRING || type == LUA_TNIL ? 2 : kNoMatch;
    }
    static bool Extract(CHost&, lua_State* L, int index, Storage& value)
    {
        ExtractWideText(L, index, value.text, value.isNull);
        return true;
    }
    static const wchar_t* Get(Storage& value) { return value.isNull ? nullptr : value.text.c_str(); }
    static void AppendType(CHost&, std::string& out) { out += "const wchar_t*"; }
};

template <class P>
struct Param<P, ValueKind::ObjectPointer> {
    using Pointee = std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<P>>>;
    using X = std::remove_cv_t<Pointee>;
    static constexpr bool kConst = std::is_const_v<Pointee>;
    using Storage = Pointee*;
    static int Cost(CHost& host, lua_State* L, int index, bool implicit)
    {
        return MatchObjectParam(host, L, index, KeyOf<X>(), kConst, true, implicit);
    }
    static bool Extract(CHost& host, lua_State* L, int index, Storage& value)
    {
        bool ok = false;
        value = static_cast<Pointee*>(ExtractObjectParam(host, L, index, KeyOf<X>(), kConst, true, ok));
        return ok;
    }
    static Pointee* Get(Storage& value) { return value; }
    static void AppendType(CHost& host, std::string& out) { AppendClassType(host, out, KeyOf<X>(), kConst, true); }
};

template <class P>
struct Param<P, ValueKind::ObjectReference> {
    using Referred = std::remove_reference_t<P>;
    using X = std::remove_cv_t<Referred>;
    static constexpr bool kConst = std::is_const_v<Referred>;
    using Storage = Referred*;
    static int Cost(CHost& host, lua_State* L, int index, bool implicit)
    {
        return MatchObjectParam(host, L, index, KeyOf<X>(), kConst, false, implicit);
    }
    static bool Extract(CHost& host, lua_State* L, int index, Storage& value)
    {
        bool ok = false;
        value = static_cast<Referred*>(ExtractObjectParam(host, L, index, KeyOf<X>(), kConst, false, ok));
        if (ok && !value) {
            ReportNullObjectParam(host, KeyOf<X>());
            return false;
        }
        return ok;
    }
    static Referred& Get(Storage& value) { return *value; }
    static void AppendType(CHost& host, std::string& out) { AppendClassType(host, out, KeyOf<X>(), kConst, false); }
};

template <class P>
struct Param<P, ValueKind::ObjectValue> {
    using X = std::remove_cv_t<P>;
    using Storage = X*;
    static int Cost(CHost& host, lua_State* L, int index, bool implicit)
    {
        return MatchObjectParam(host, L, index, KeyOf<X>(), true, false, implicit);
    }
    static bool Extract(CHost& host, lua_State* L, int index, Storage& value)
    {
        bool ok = false;
        value = static_cast<X*>(ExtractObjectParam(host, L, index, KeyOf<X>(), true, false, ok));
        if (ok && !value) {
            ReportNullObjectParam(host, KeyOf<X>());
            return false;
        }
        return ok;
    }
    static X& Get(Storage& value) { return *value; }
    static void AppendType(CHost& host, std::string& out) { AppendClassType(host, out, KeyOf<X>(), false, false); }
};

// A whole parameter list.
template <class... A>
struct ArgList {
    static constexpr int kArity = static_cast<int>(sizeof...(A));

    // Exact arity, or (atLeast) at least as many values as parameters; the
    // product of the parameter costs.
    static int Cost(CHost& host, lua_State* L, int first, bool implicit, bool atLeast = false)
    {
        const int count = lua_gettop(L) - first + 1;
        if (atLeast ? count < kArity : count != kArity) return kNoMatch;
        if constexpr (kArity == 0) {
            return 1;
        } else {
            int cost = 1;
            int index = first;
            const bool fits =
                ((cost = MultiplyCost(cost, Param<A>::Cost(host, L, index++, implicit)), cost < kNoMatch) && ...);
            return fits ? cost : kNoMatch;
        }
    }

    static void AppendTypes(CHost& host, std::string& out)
    {
        bool firstType = true;
        ((out += firstType ? "" : ", ", firstType = false, Param<A>::AppendType(host, out)), ...);
    }

    // Converts the arguments from `first` on and calls fn with them; false
    // (fn not called) when an argument could not be converted.
    template <class Fn>
    static bool Apply(CHost& host, lua_State* L, int first, Fn&& fn)
    {
        return ApplyImpl(host, L, first, std::forward<Fn>(fn), std::index_sequence_for<A...>());
    }

private:
    template <class Fn, size_t... I>
    static bool ApplyImpl([[maybe_unused]] CHost& host, [[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                          Fn&& fn, std::index_sequence<I...>)
    {
        std::tuple<typename Param<A>::Storage...> storage;
        if (!(Param<A>::Extract(host, L, first + static_cast<int>(I), std::get<I>(storage)) && ...)) return false;
        fn(Param<A>::Get(std::get<I>(storage))...);
        return true;
    }
};

}  // namespace quillet::impl
