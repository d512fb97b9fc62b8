/*
 * Adapts a native constructor or factory to the generic constructor interface. The parameter count
 * and explicitness go to the base, and matching and type names go to ArgList of A. CreateObject
 * unpacks the Lua arguments from first and returns the new heap object as an untyped pointer.
 */
#pragma once
#include <memory>

#include "script/GenericConstructor.h"
#include "script/Invoke.h"

namespace quillet::impl {

// A constructor T(A...) (Factory = void) or a factory function taking A...
// and returning a new T (a heap pointer, or a value copied to the heap).
template <class T, class Factory, class... A>
class ConstructorClass : public GenericConstructor {
public:
    ConstructorClass(Factory factory, bool isExplicit, PolicyPtr policy)
        : GenericConstructor(KeyOf<T>(), static_cast<int>(sizeof...(A)), isExplicit, std::move(policy)),
          m_Factory(factory)
    {
    }

protected:
    int MatchParams(CHost& host, lua_State* L, int first, bool implicit, bool atLeast) const override
    {
        return ArgList<A...>::Cost(host, L, first, implicit, atLeast);
    }
    void AppendParamTypes(CHost& host, std::string& out) const override { ArgList<A...>::AppendTypes(host, out); }
    void* CreateObject(CHost& host, lua_State* L, int first) override
    {
        T* created = nullptr;
        ArgList<A...>::Apply(host, L, first, [&](auto&&... args) {
            // Factory is nullptr_t for a plain constructor, so the type alone picks the branch at
            // compile time.
            if constexpr (std::is_same_v<Factory, std::nullptr_t>) {
                created = new T(std::forward<decltype(args)>(args)...);
            } else if constexpr (std::is_pointer_v<decltype(m_Factory(std::forward<decltype(args)>(args)...))>) {
                created = m_Factory(std::forward<decltype(args)>(args)...);
            } else {
                created = new T(m_Factory(std::forward<decltype(args)>(args)...));
            }
        });
        return created;
    }

private:
    Factory m_Factory;
};

}  // namespace quillet::impl
