/*
 * Binds one property of class T to the GenericMember interface. Get calls the getter on the
 * object's pointer and pushes what it returns. Set refuses a const object, costs the value against
 * the setter's parameters and then calls the setter. A setter type of std::nullptr_t is settled at
 * compile time into a reported error on every assignment.
 */
#pragma once
#include <cstddef>
#include <type_traits>

#include "script/Dispatch.h"
#include "script/GenericMember.h"
#include "script/Host.h"
#include "script/Invoke.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

// A property: a getter and an optional setter (std::nullptr_t for none), each
// a member function or a free function taking the object first.
template <class T, class G, class S>
class FreePropertyClass : public GenericMember {
public:
    FreePropertyClass(G getter, S setter) : m_Getter(getter), m_Setter(setter) {}

    // When CheckObject fails, the failure is reported and no value is returned. Otherwise the
    // getter's result, pushed by Result<R> with sourceIndex handed along, is what Lua receives.
    int Get(CHost& host, lua_State* L, const ObjectRecord& object, int sourceIndex) override
    {
        if (!CheckObject(host, object, "FreePropertyClass::PerformIndexOperator")) return 0;
        using R = typename FunctionTraits<G>::Result;
        T* self = static_cast<T*>(object.object);
        // decltype(auto) keeps a reference result as a reference, and the cast to R&& then gives
        // Push the getter's own result type, moving a returned value.
        decltype(auto) value = CallOnObject(m_Getter, self);
        return Result<R>::Push(host, L, static_cast<R&&>(value), sourceIndex);
    }

    // Checks run in this order: a const object is refused first, then the value must convert, and
    // only then is the object itself checked. Each failure is reported and no value is returned.
    int Set(CHost& host, lua_State* L, const ObjectRecord& object, int valueIndex) override
    {
        if constexpr (std::is_same_v<S, std::nullptr_t>) {
            host.Error("FreePropertyClass::PerformNewIndexOperator: can't assign - no setter available.\n");
        } else {
            using Value = typename ArgListOf<ObjectCallArgs<S>>::Type;
            if (object.isConst) {
                host.Error("FreePropertyClass::PerformNewIndexOperator: can't change property at const object.\n");
                return 0;
            }
            // Drops anything above the value, so only the value at valueIndex, now the top, is
            // costed and converted.
            lua_settop(L, valueIndex);
            if (Value::Cost(host, L, valueIndex, true) >= kNoMatch) {
                host.Error(
                    "FreePropertyClass::PerformNewIndexOperator: can't convert params to call setter.\nParameters "
                    "are:\n%s",
                    DescribeLuaArguments(L, valueIndex));
                return 0;
            }
            if (!CheckObject(host, object, "FreePropertyClass::PerformNewIndexOperator")) return 0;
            // Temporaries that the conversion creates implicitly are held by the host for the
            // length of this scope, so the setter call can still use them.
            ImplicitHoldersScope scope(host);
            T* self = static_cast<T*>(object.object);
            Value::Apply(host, L, valueIndex, [&](auto&&... value) {
                CallOnObject(m_Setter, self, std::forward<decltype(value)>(value)...);
            });
        }
        return 0;
    }

private:
    G m_Getter;
    S m_Setter;
};

}  // namespace quillet::impl
