#include "script/AdoptPolicy.h"

#include "script/ObjectRecord.h"

namespace quillet::impl {

void AdoptPolicy::BeforeCall(const PolicyContext& context)
{
    if (m_Index == 0) {
        if (context.self) context.self->owned = 0;
        return;
    }
    if (m_Index < 0) return;
    const int index = context.first + m_Index - 1;
    if (lua_gettop(context.L) < index) return;
    if (ObjectRecord* record = ToObject(context.L, index)) record->owned = 0;
}

int AdoptPolicy::AfterCall(const PolicyContext& context, int resultCount)
{
    if (m_Index == -1 && resultCount == 1) {
        if (ObjectRecord* record = ToObject(context.L, -1)) record->owned = 1;
    }
    return resultCount;
}

}  // namespace quillet::impl
