/*
 * Resolves the adapter's target key to the host's class record, reporting through the host when it
 * is absent.
 */
#include "script/ClassConvertAdapter.h"

#include "script/Host.h"

namespace quillet::impl {

GenericClass* ClassConvertAdapter::GetTargetGenericClass(CHost& host) const
{
    GenericClass* target = host.FindClass(m_Target);
    if (!target) {
        host.Error("ClassUpCastConvertAdapter::GetTargetGenericClass: panic - can't find generic class for %s!\n",
                   TypeName(m_Target));
    }
    return target;
}

}  // namespace quillet::impl
