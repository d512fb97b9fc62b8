#pragma once
#include <string>

#include "script/GenericMethodPolicy.h"
#include "script/LuaApi.h"
#include "script/TypeKey.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

class GenericClass;

// One constructor of a bound class.
class GenericConstructor {
public:
    GenericConstructor(TypeKey key, int arity, bool isExplicit, PolicyPtr policy);
    virtual ~GenericConstructor();
    GenericConstructor(const GenericConstructor&) = delete;
    GenericConstructor& operator=(const GenericConstructor&) = delete;

    TypeKey GetTypeKey() const { return m_Key; }
    int GetArity() const { return m_Arity; }
    bool IsExplicit() const { return m_Explicit; }

    // The values from `first` to the top, exact arity, implicit creation allowed.
    int Match(CHost& host, lua_State* L, int first) const { return MatchParams(host, L, first, true, false); }
    // Whether this constructor can make an object from the one value at index
    // (at-least form, no creation inside a creation).
    bool CanCreateFrom(CHost& host, lua_State* L, int index) const;
    // The class's short name and the parameter types.
    std::string GetSignature(CHost& host) const;
    // Makes the native object from the values from `first` on; null when the
    // call was abandoned. A one-parameter constructor runs its policies here,
    // around the creation alone.
    void* Create(CHost& host, lua_State* L, int first);
    // Creates and pushes a new object owned by Lua; the number of results.
    int Call(CHost& host, lua_State* L);

protected:
    virtual int MatchParams(CHost& host, lua_State* L, int first, bool implicit, bool atLeast) const = 0;
    virtual void AppendParamTypes(CHost& host, std::string& out) const = 0;
    virtual void* CreateObject(CHost& host, lua_State* L, int first) = 0;

private:
    TypeKey m_Key;
    PolicyPtr m_Policy;
    bool m_Explicit;
    int m_Arity;
};

}  // namespace quillet::impl
