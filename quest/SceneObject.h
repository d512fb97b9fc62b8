#pragma once
#include <string>

#include "quest/BaseSceneObject.h"

namespace hobe {

// A scene object with a shape of its own, hit inside its rectangle, and a
// sound id for the scripts.
class CSceneObject : public CBaseSceneObject {
public:
    CSceneObject() = default;

    bool HitTest(const vorn::misc::Vector<float>& point) override;
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;
    Ptr Clone() const override { return nullptr; }

    virtual std::wstring GetSound() const { return m_Sound; }
    virtual void SetSound(const std::wstring& sound) { m_Sound = sound; }

protected:
    CSceneObject(const CSceneObject& other) = default;

private:
    std::wstring m_Sound;
};

}  // namespace hobe
