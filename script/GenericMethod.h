#pragma once
#include <memory>
#include <string>

#include "script/GenericMethodPolicy.h"
#include "script/LuaApi.h"
#include "script/SmallString.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

struct ObjectRecord;

// One overload of a method or operator. The object's userdata is at
// selfIndex; the call's values (operands for operators) start at `first`.
class GenericMethod {
public:
    GenericMethod(const char* name, bool isConst, bool selfArgument, PolicyPtr policy);
    virtual ~GenericMethod();
    GenericMethod(const GenericMethod&) = delete;
    GenericMethod& operator=(const GenericMethod&) = delete;

    int Match(CHost& host, lua_State* L, const ObjectRecord& self, int selfIndex, int first) const;
    std::string GetSignature(CHost& host) const;
    // Runs the overload; returns the number of results (0 when abandoned).
    int Call(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first);
    // Runs it inside its own scope of temporaries when the values fit it;
    // -1 (nothing done) when they do not.
    virtual int CallIfFits(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first);

    const SmallString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    bool IsConst() const { return m_Const; }
    bool HasSelfArgument() const { return m_SelfArgument; }
    // Chosen when it ties with other overloads for the cheapest cost.
    void SetPreferredOnTie() { m_PreferredOnTie = true; }
    bool IsPreferredOnTie() const { return m_PreferredOnTie; }

protected:
    virtual int MatchParams(CHost& host, lua_State* L, int first) const = 0;
    virtual void AppendParamTypes(CHost& host, std::string& out) const = 0;
    // The native call with the arguments from `first` on; -1 when abandoned.
    virtual int Invoke(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first) = 0;
    static bool CheckObject(CHost& host, const ObjectRecord& self, const SmallString& name);
    bool HasPolicy() const { return m_Policy != nullptr; }

private:
    bool m_Const;
    bool m_SelfArgument;
    bool m_PreferredOnTie = false;
    SmallString m_Name;
    PolicyPtr m_Policy;
};

}  // namespace quillet::impl
