/*
 * Checks a member access's object: a null object pointer is reported through the host as a panic
 * naming the operation and the class.
 */
#include "script/GenericMember.h"

#include "script/GenericClass.h"
#include "script/Host.h"
#include "script/ObjectRecord.h"

namespace quillet::impl {

bool GenericMember::CheckObject(CHost& host, const ObjectRecord& object, const char* operation)
{
    if (object.object) return true;
    host.Error("%s: panic - the object of %s is a null pointer!\n", operation, object.cls->GetFullName().c_str());
    return false;
}

}  // namespace quillet::impl
