#pragma once
#include "script/TypeKey.h"

namespace quillet {
class CHost;
}

namespace quillet::impl {

class GenericClass;

// A one-way conversion from objects of a class to objects of a target class
// (a base class, or a holder's pointee).
class ClassConvertAdapter {
public:
    explicit ClassConvertAdapter(TypeKey target) : m_Target(target) {}
    virtual ~ClassConvertAdapter() = default;
    ClassConvertAdapter(const ClassConvertAdapter&) = delete;
    ClassConvertAdapter& operator=(const ClassConvertAdapter&) = delete;

    TypeKey GetTargetKey() const { return m_Target; }
    // The target's class record in the host; null (reported) when the target
    // is not installed.
    GenericClass* GetTargetGenericClass(CHost& host) const;
    // Object pointer to target pointer; null for null.
    virtual void* Convert(void* object) const = 0;
    virtual bool CanConvertDownwards() const { return false; }
    // Target pointer to this class's pointer; null when the object is not of this class.
    virtual void* DownConvert(void* object) const { return nullptr; }
    virtual bool PassesConstants() const { return false; }

private:
    TypeKey m_Target;
};

}  // namespace quillet::impl
