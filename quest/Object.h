#pragma once
#include "quest/SceneObject.h"

namespace hobe {

// A scene object drawn in a rectangle: its centre (offset), its rotation
// about the centre, its drawn size and its colour.
class CObject : public CSceneObject {
public:
    CObject() = default;

    vorn::misc::Vector<float> GetSize() const override { return m_Size; }
    vorn::graphics::Color GetColor() const override { return m_Color; }
    void SetSize(const vorn::misc::Vector<float>& size) override { m_Size = size; }
    void SetColor(const vorn::graphics::Color& color) override { m_Color = color; }
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;

    // Always stores the offset (the Lua class's SetPos), where the virtual
    // SetPos of a plain object does nothing.
    void SetOffset(const vorn::misc::Vector<float>& offset) { m_Offset = offset; }
    const vorn::misc::Vector<float>& GetOffset() const { return m_Offset; }

protected:
    CObject(const CObject& other) = default;

    vorn::misc::Vector<float> m_Offset;
    float m_Angle = 0;
    vorn::misc::Vector<float> m_Size;
    vorn::graphics::Color m_Color{255, 255, 255, 255};
};

}  // namespace hobe
