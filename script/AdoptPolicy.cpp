#include "script/AdoptPolicy.h"

#include "script/GenericClass.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {
namespace {

// A holder given where its pointee is expected keeps its own reference: it
// is never taken away from Lua (its heap pointer would be lost). A counted
// object stays Lua's too: native code takes a reference of its own, and the
// record keeps Lua's, so a Lua variable may outlive the native owner.
void Release(ObjectRecord* record)
{
    if (record && !record->cls->IsHolder() && !record->cls->IsCounted()) GiveUpOwnership(*record);
}

}  // namespace

void AdoptPolicy::BeforeCall(const PolicyContext& context)
{
    if (m_Index == 0) {
        Release(context.self);
        return;
    }
    if (m_Index < 0) return;
    const int index = context.first + m_Index - 1;
    if (lua_gettop(context.L) < index) return;
    ObjectRecord* record = ToObject(context.L, index);
    if (record && m_Parameter && !record->cls->CanCastTo(m_Parameter)) return;
    Release(record);
}

int AdoptPolicy::AfterCall(const PolicyContext& context, int resultCount)
{
    if (m_Index == -1 && resultCount == 1) {
        if (ObjectRecord* record = ToObject(context.L, -1)) TakeOwnership(*record);
    }
    return resultCount;
}

}  // namespace quillet::impl
