/*
 * Implements the shared part of method overloads. Match filters by constness and the optional self
 * value, then prices the remaining values through the derived MatchParams. Call wraps the derived
 * Invoke in the policy list's before and after hooks, and CallIfFits runs Match and then Call
 * under a scope of temporaries.
 */
#include "script/GenericMethod.h"

#include "script/Dispatch.h"
#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

GenericMethod::GenericMethod(const char* name, bool isConst, bool selfArgument, PolicyPtr policy)
    : m_Const(isConst), m_SelfArgument(selfArgument), m_Name(name), m_Policy(std::move(policy))
{
}

GenericMethod::~GenericMethod() = default;

int GenericMethod::Match(CHost& host, lua_State* L, const ObjectRecord& self, int selfIndex, int first) const
{
    // A const object takes only const overloads; a mutable object takes both.
    if (self.isConst && !m_Const) return kNoMatch;
    if (m_SelfArgument) {
        // With a self argument the first value must be the object itself (as obj:m() passes it),
        // compared raw; the parameters then start after it.
        if (!lua_rawequal(L, first, selfIndex)) return kNoMatch;
        ++first;
    }
    const int cost = MatchParams(host, L, first);
    if (cost >= kNoMatch) return kNoMatch;
    // A const overload on a mutable object has its cost weighted by 2, so a non-const overload of
    // the same parameter cost ranks ahead of it.
    return m_Const && !self.isConst ? MultiplyCost(cost, 2) : cost;
}

std::string GenericMethod::GetSignature(CHost& host) const
{
    std::string text(m_Name.View());
    text += '(';
    AppendParamTypes(host, text);
    text += ')';
    if (m_Const) text += " const";
    return text;
}

int GenericMethod::Call(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first)
{
    if (m_SelfArgument) ++first;
    const PolicyContext context{host, L, &self, m_Const, first};
    if (m_Policy) m_Policy->RunBefore(context);
    const int count = Invoke(host, L, self, selfIndex, first);
    // An abandoned call pushes nothing and skips the after hooks.
    if (count < 0) return 0;
    return m_Policy ? m_Policy->RunAfter(context, count) : count;
}

int GenericMethod::CallIfFits(CHost& host, lua_State* L, ObjectRecord& self, int selfIndex, int first)
{
    if (Match(host, L, self, selfIndex, first) >= kNoMatch) return -1;
    // The scope lasts until Call returns, so temporaries made for the arguments outlive the native
    // call.
    ImplicitHoldersScope scope(host);
    return Call(host, L, self, selfIndex, first);
}

bool GenericMethod::CheckObject(CHost& host, const ObjectRecord& self, const SmallString& name)
{
    if (self.object) return true;
    // The base host's Error raises a Lua error, so false comes back only from hosts whose report
    // returns.
    host.Error("GenericMethod::Call: panic - the object of %s.%s is a null pointer!\n", self.cls->GetFullName().c_str(),
               name.c_str());
    return false;
}

}  // namespace quillet::impl
