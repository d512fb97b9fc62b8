/*
 * Runs a policy list's hooks: the head's hook first, then each appended policy's in order, with
 * every after hook given the result count the previous one returned.
 */
#include "script/GenericMethodPolicy.h"

namespace quillet::impl {

void GenericMethodPolicy::RunBefore(const PolicyContext& context)
{
    BeforeCall(context);
    for (const auto& next : m_Next) next->BeforeCall(context);
}

int GenericMethodPolicy::RunAfter(const PolicyContext& context, int resultCount)
{
    resultCount = AfterCall(context, resultCount);
    for (const auto& next : m_Next) resultCount = next->AfterCall(context, resultCount);
    return resultCount;
}

}  // namespace quillet::impl
