/*
 * Calls bound free functions from Lua and chooses among the overloads of one name. The dispatcher
 * reads the function's name and its FunctionEntry from upvalues 1 and 2. It tries a lone overload
 * directly; otherwise it scores every overload and calls the best one. Call wraps Invoke with the
 * policy's before and after hooks.
 */
#include "script/GenericFunction.h"

#include "script/Dispatch.h"
#include "script/Host.h"

namespace quillet::impl {

GenericFunction::GenericFunction(const char* name, PolicyPtr policy)
    : DeclaratedClass(name), m_Policy(std::move(policy))
{
}

GenericFunction::~GenericFunction() = default;

std::string GenericFunction::GetSignature(CHost& host) const
{
    std::string text(GetFullName().View());
    text += '(';
    AppendParamTypes(host, text);
    text += ')';
    return text;
}

int GenericFunction::Call(CHost& host, lua_State* L)
{
    const PolicyContext context{host, L, nullptr, false, 1};
    if (m_Policy) m_Policy->RunBefore(context);
    const int count = Invoke(host, L);
    // A negative count means the call was abandoned: it returns no results and skips the
    // after-hook.
    if (count < 0) return 0;
    return m_Policy ? m_Policy->RunAfter(context, count) : count;
}

int GenericFunction::CallIfFits(CHost& host, lua_State* L)
{
    // -1 tells the dispatcher that this overload did not fit, which is distinct from a call
    // returning zero results.
    if (Match(host, L) >= kNoMatch) return -1;
    ImplicitHoldersScope scope(host);
    return Call(host, L);
}

int GenericFunction::LuaGlobalFunctionDispatcher(CHost& host, lua_State* L)
{
    auto* entry = static_cast<FunctionEntry*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!entry || entry->overloads.empty()) {
        host.Error("LuaGlobalFunctionDispatcher: panic - can't find GenericFunction %s!\n",
                   lua_tostring(L, lua_upvalueindex(1)));
        return 0;
    }
    if (entry->overloads.size() == 1) {
        // A lone overload that does not fit falls through, so the scoring below finds no choice
        // and the error lists the candidates.
        const int count = entry->overloads.front()->CallIfFits(host, L);
        if (count >= 0) return count;
    }
    OverloadChoice<GenericFunction, kFunctionCandidates> choice;
    for (const auto& overload : entry->overloads) choice.Offer(overload.get(), overload->Match(host, L));
    if (GenericFunction* chosen = choice.Chosen()) {
        ImplicitHoldersScope scope(host);
        return chosen->Call(host, L);
    }
    host.Error("Can't match function to call %s, candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
               entry->fullName, choice.Candidates(host, kFunctionCandidateBuffer), DescribeLuaArguments(L, 1),
               FailureReason(choice.best));
    return 0;
}

}  // namespace quillet::impl
