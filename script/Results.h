#pragma once
// Results of bound native functions: how a native value is pushed to Lua.
// Result<R>::Push returns the number of values pushed (0 after an error).
#include <string>
#include <type_traits>
#include <utility>

#include "script/ElementAccess.h"
#include "script/LuaApi.h"
#include "script/ObjectRecord.h"
#include "script/TypeKey.h"
#include "script/ValueKind.h"

namespace quillet::impl {

// Results.cpp
void PushWideText(lua_State* L, const wchar_t* text);
void PushWideCharacter(lua_State* L, wchar_t c);
// A pointer result: a record not owned by Lua (nil for null), kept alive by
// the object at sourceIndex when that one is owned or kept, and watching its
// object, or without a life token of its own what that object's record watches.
int PushObjectPointer(CHost& host, lua_State* L, const void* object, TypeKey key, bool isConst, int sourceIndex);
// A value result: the class record of a heap copy, or null (reported) when
// the class was never installed.
GenericClass* FindValueClass(CHost& host, TypeKey key);
// Applies the keeper (and the watch) of a value result whose class refers into its source.
void KeepSourceOfValue(lua_State* L, GenericClass* cls, int sourceIndex);

template <class X, class V>
int PushObjectValue(CHost& host, lua_State* L, V&& value, bool isConst, int sourceIndex)
{
    GenericClass* cls = FindValueClass(host, KeyOf<X>());
    if (!cls) return 0;
    ObjectRecord* record = PushObject(host, L, nullptr, cls, false, isConst);
    record->object = new X(std::forward<V>(value));
    TakeOwnership(*record);
    KeepSourceOfValue(L, cls, sourceIndex);
    return 1;
}

// A result is read, never written through: a reference to a number gives its
// value, a modifiable text its text.
template <class R>
constexpr ValueKind KindOfResult()
{
    using Bare = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (IsElementRef<Bare>::value) {
        return ValueKind::Element;
    } else if constexpr (std::is_void_v<R> || std::is_class_v<Bare>) {
        return KindOfValue<R>();
    } else if constexpr (std::is_pointer_v<Bare> && !std::is_class_v<std::remove_pointer_t<Bare>>) {
        return KindOfValue<const std::remove_pointer_t<Bare>*>();
    } else {
        return KindOfValue<Bare>();
    }
}

template <class R, ValueKind K = KindOfResult<R>()>
struct Result {
    static_assert(K != ValueKind::Unsupported, "result type not supported by the binding");
};

template <class R>
struct Result<R, ValueKind::Number> {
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
struct Result<R, ValueKind::Bool> {
    template <class V>
    static int Push(CHost&, lua_State* L, V&& value, int)
    {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    }
};

template <class R>
struct Result<R, ValueKind::Character> {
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
struct Result<R, ValueKind::NarrowText> {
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
struct Result<R, ValueKind::WideText> {
    static int Push(CHost&, lua_State* L, const wchar_t* value, int)
    {
        PushWideText(L, value);
        return 1;
    }
};

template <class R>
struct Result<R, ValueKind::ObjectPointer> {
    using Pointee = std::remove_pointer_t<std::remove_cv_t<std::remove_reference_t<R>>>;
    static int Push(CHost& host, lua_State* L, Pointee* value, int sourceIndex)
    {
        return PushObjectPointer(host, L, value, KeyOf<Pointee>(), std::is_const_v<Pointee>, sourceIndex);
    }
};

template <class R>
struct Result<R, ValueKind::ObjectReference> {
    using Referred = std::remove_reference_t<R>;
    static int Push(CHost& host, lua_State* L, Referred& value, int sourceIndex)
    {
        return PushObjectPointer(host, L, &value, KeyOf<Referred>(), std::is_const_v<Referred>, sourceIndex);
    }
};

// An element by reference: a pointer result with the element's place in its container.
template <class R>
struct Result<R, ValueKind::Element> {
    template <class E>
    static int Push(CHost& host, lua_State* L, const ElementRef<E>& value, int sourceIndex)
    {
        const int count =
            PushObjectPointer(host, L, value.element, KeyOf<std::remove_cv_t<E>>(), std::is_const_v<E>, sourceIndex);
        if (count == 1 && value.element) PlaceElement(L, sourceIndex, value.container, value.holds);
        return count;
    }
};

template <class R>
struct Result<R, ValueKind::ObjectValue> {
    using X = std::remove_cv_t<R>;
    template <class V>
    static int Push(CHost& host, lua_State* L, V&& value, int sourceIndex)
    {
        return PushObjectValue<X>(host, L, std::forward<V>(value), std::is_const_v<R>, sourceIndex);
    }
};

}  // namespace quillet::impl
