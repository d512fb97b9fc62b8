#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/DeclaratedClass.h"
#include "script/GenericMethodPolicy.h"
#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

// One overload of a free function published to Lua.
class GenericFunction : public DeclaratedClass {
public:
    GenericFunction(const char* name, PolicyPtr policy);
    ~GenericFunction() override;

    int Match(CHost& host, lua_State* L) const { return MatchParams(host, L); }
    std::string GetSignature(CHost& host) const;
    // Runs the overload with the values from index 1; the number of results.
    int Call(CHost& host, lua_State* L);
    // Runs it inside its own scope of temporaries when the values fit it;
    // -1 (nothing done) when they do not.
    virtual int CallIfFits(CHost& host, lua_State* L);
    // The same native function through the same adapter: a batch installed
    // again replaces its overloads instead of adding them twice.
    virtual bool IsSameAs(const GenericFunction& other) const = 0;

    // The C closure installed for every full name (upvalues: the full name
    // and the host's overload list).
    static int LuaGlobalFunctionDispatcher(CHost& host, lua_State* L);

protected:
    virtual int MatchParams(CHost& host, lua_State* L) const = 0;
    virtual void AppendParamTypes(CHost& host, std::string& out) const = 0;
    virtual int Invoke(CHost& host, lua_State* L) = 0;
    bool HasPolicy() const { return m_Policy != nullptr; }

private:
    PolicyPtr m_Policy;
};

// The overloads installed under one full name, in installation order.
struct FunctionEntry {
    std::string fullName;
    std::vector<std::unique_ptr<GenericFunction>> overloads;
};

}  // namespace quillet::impl
