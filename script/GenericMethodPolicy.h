#pragma once
#include <memory>
#include <vector>

#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

struct ObjectRecord;

// What a policy hook sees of one call: the object (null for functions and
// constructors), the overload's const flag, and where its arguments start.
struct PolicyContext {
    CHost& host;
    lua_State* L;
    ObjectRecord* self;
    bool isConst;
    int first;
};

// Hooks around one overload's call. A policy object heads a list of policies
// (itself first) whose hooks run in order; the after hooks are chained.
class GenericMethodPolicy {
public:
    GenericMethodPolicy() = default;
    virtual ~GenericMethodPolicy() = default;
    GenericMethodPolicy(const GenericMethodPolicy&) = delete;
    GenericMethodPolicy& operator=(const GenericMethodPolicy&) = delete;

    virtual void BeforeCall(const PolicyContext& context) {}
    virtual int AfterCall(const PolicyContext& context, int resultCount) { return resultCount; }

    void Append(std::unique_ptr<GenericMethodPolicy> next) { m_Next.push_back(std::move(next)); }
    void RunBefore(const PolicyContext& context);
    int RunAfter(const PolicyContext& context, int resultCount);

private:
    std::vector<std::unique_ptr<GenericMethodPolicy>> m_Next;
};

using PolicyPtr = std::unique_ptr<GenericMethodPolicy>;

// Joins the policies given at registration into one list; null when none.
inline PolicyPtr MakePolicyList()
{
    return nullptr;
}
template <class... P>
PolicyPtr MakePolicyList(PolicyPtr first, P... rest)
{
    (first->Append(std::move(rest)), ...);
    return first;
}

}  // namespace quillet::impl
