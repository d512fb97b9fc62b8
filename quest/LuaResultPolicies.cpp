/*
 * Provides three result policies that run after a bound method returns and adjust how the Lua
 * value of its result holds the C++ object. Each acts only when there is exactly one result and
 * that value is an object record. Otherwise the result count passes through unchanged. The
 * factories return a fresh policy object on each call.
 */
#include "quest/LuaResultPolicies.h"

#include <memory>

#include "script/GenericClass.h"
#include "script/ObjectRecord.h"

namespace hobe {
namespace {

using quillet::impl::GenericMethodPolicy;
using quillet::impl::ObjectRecord;
using quillet::impl::PolicyContext;
using quillet::impl::PolicyPtr;

class CountedResultPolicy : public GenericMethodPolicy {
public:
    int AfterCall(const PolicyContext& context, int resultCount) override
    {
        if (resultCount == 1) {
            ObjectRecord* record = quillet::impl::ToObject(context.L, -1);
            // Records of classes that are not counted are left as they are.
            if (record && record->cls->IsCounted()) quillet::impl::TakeOwnership(*record);
        }
        return resultCount;
    }
};

class NewCountedResultPolicy : public GenericMethodPolicy {
public:
    int AfterCall(const PolicyContext& context, int resultCount) override
    {
        if (resultCount == 1) {
            ObjectRecord* record = quillet::impl::ToObject(context.L, -1);
            // The record only marks itself as owner and takes no new reference. It adopts the one
            // reference the call handed over. A record with a null object is skipped.
            if (record && record->object && record->cls->IsCounted()) record->owned = 1;
        }
        return resultCount;
    }
};

class KeepsFirstArgumentPolicy : public GenericMethodPolicy {
public:
    int AfterCall(const PolicyContext& context, int resultCount) override
    {
        // context.first is the stack index of the first argument. The link is made only when both
        // the result and that argument are object records.
        if (resultCount == 1 && quillet::impl::ToObject(context.L, -1) &&
            quillet::impl::ToObject(context.L, context.first))
            quillet::impl::KeepSourceAlive(context.L, context.first);
        return resultCount;
    }
};

}  // namespace

PolicyPtr CountedResult()
{
    return std::make_unique<CountedResultPolicy>();
}

PolicyPtr NewCountedResult()
{
    return std::make_unique<NewCountedResultPolicy>();
}

PolicyPtr KeepsFirstArgument()
{
    return std::make_unique<KeepsFirstArgumentPolicy>();
}

}  // namespace hobe
