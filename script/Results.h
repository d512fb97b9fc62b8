#pragma once
// Results of bound native functions: how a native value is pushed to Lua.
// Result<R>::Push returns the number of values pushed (0 after an error).
#include <string>
#include <type_traits>
#include <utility>

#include "script/LuaApi.h"
#include "script/ObjectRecord.h"
#include "script/TypeKey.h"

namespace quillet::impl {

// Results.cpp
void PushWideText(lua_State* L, const wchar_t* text);
void PushWideCharacter(lua_State* L, wchar_t c);
// A pointer result: a record not owned by Lua (nil for null), kept alive by
// the object at sourceIndex when that one is owned or kept.
int PushObjectPointer(CHost& host, lua_State* L, const void* object, TypeKey key, bool isConst, int sourceIndex);
// A value result: the class record of a heap copy, or null (reported) when
// the class was never installed.
GenericClass* FindValueClass(CHost& host, TypeKey key);
// Applies the keeper of a value result whose class refers into its source.
void KeepSourceOfValue(lua_State* L, GenericClass* cls, int sourceIndex);

template <class X, class V>
int PushObjectValue(CHost& host, lua_State* L, V&& value, bool isConst, int sourceIndex)
{
    GenericClass* cls = FindValueClass(host, KeyOf<X>());
    if (!cls) return 0;
    ObjectRecord* record = PushObject(host, L, nullptr, cls, true, isConst);
    record->object = new X(std::forward<V>(value));
    KeepSourceOfValue(L, cls, sourceIndex);
    return 1;
}

enum class ResultKind { Void, Number, Bool, Character, NarrowText, WideText, ObjectPointer, ObjectReference, ObjectValue, Unsupported };

template <class R>
constexpr ResultKind KindOfResult()
{
    using Bare = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_void_v<R>) {
        return ResultKind::Void;
    } else if constexpr (std::is_class_v<Bare>) {
        return std::is_reference_v<R> ? ResultKind::ObjectReference : ResultKind::ObjectValue;
    } else if constexpr (std::is_same_v<Bare, bool>) {
        return ResultKind::Bool;
    } else if constexpr (std::is_same_v<Bare, char> || std::is_same_v<Bare, wchar_t>) {
        return ResultKind::Character;
    } else if constexpr (std::is_arithmetic_v<Bare> || std::is_enum_v<Bare>) {
        return ResultKind::Number;
    } else if constexpr (std::is_same_v<Bare, const char*> || std::is_same_v<Bare, char*>) {
        return ResultKind::NarrowText;
    } else if constexpr (std::is_same_v<Bare, const wchar_t*> || std::is_same_v<Bare, wchar_t*>) {
        return ResultKind::WideText;
    } else if constexpr (std::is_pointer_v<Bare> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
        return ResultKind::ObjectPointer;
    } else {
        return ResultKind::Unsupported;
    }
}

template <class R, ResultKind K = KindOfResult<R>()>
struct Result {
    static_assert(K != ResultKind::Unsupported, "result type not supported by the binding");
};

template <class R>
struct Result<R, ResultKind::Number> {
    template <class V>
    static int Push(CHost&, lua_State* L, V&& value, int)
    {
        using N = std::remove_cv_t<std::remove_reference_t<R>>;
        if constexpr (std::is_enum_v<N>) {
            lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<N>>(value)));
        } else {
            lua_pushnumber(L, static_cast<lua_Number>(value));
        }
        return 1;
    }
};

template <class R>
struct Result<R, ResultKind::Bool> {
    template <class V>
    static int Push(CHost&, lua_State* L, V&& value, int)
    {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    }
};

template <class R>
struct Result<R, ResultKind::Character> {
    template <class V>
    static int Push(CHost&, lua_State* L, V&& value, int)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<R>>, char>) {
            const char c = value;
            lua_pushlstring(L, &c, 1);
        } else {
            PushWideCharacter(L, value);
        }
        return 1;
    }
};

template <class R>
struct Result<R, ResultKind::NarrowText> {
    static int Push(CHost&, lua_State* L, const char* value, int)
    {
        if (value) {
            lua_pushstring(L, value);
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
};

template <class R>
struct Result<R, ResultKind::WideText> {
    static int Push(CHost&, lua_State* L, const wchar_t* value, int)
    {
        PushWideText(L, value);
        return 1;
    }
};

template <class R>
struct Result<R, ResultKind::ObjectPointer> {
    using Pointee = std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<R>>>;
    static int Push(CHost& host, lua_State* L, Pointee* value, int sourceIndex)
    {
        return PushObjectPointer(host, L, value, KeyOf<Pointee>(), std::is_const_v<Pointee>, sourceIndex);
    }
};

template <class R>
struct Result<R, ResultKind::ObjectReference> {
    using Referred = std::remove_reference_t<R>;
    static int Push(CHost& host, lua_State* L, Referred& value, int sourceIndex)
    {
        return PushObjectPointer(host, L, &value, KeyOf<Referred>(), std::is_const_v<Referred>, sourceIndex);
    }
};

template <class R>
struct Result<R, ResultKind::ObjectValue> {
    using X = std::remove_cv_t<R>;
    template <class V>
    static int Push(CHost& host, lua_State* L, V&& value, int sourceIndex)
    {
        return PushObjectValue<X>(host, L, std::forward<V>(value), std::is_const_v<R>, sourceIndex);
    }
};

}  // namespace quillet::impl
