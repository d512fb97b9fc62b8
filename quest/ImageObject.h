#pragma once
#include <string>

#include "core/LifeLink.h"
#include "graphics/Image.h"
#include "quest/Object.h"

namespace vorn::graphics {
class CAnimatedTexture;
}

namespace hobe {

// A picture of the resources placed in a scene, stretched to the object's
// size and centred on its offset, hit to the pixel: by the picture's alpha,
// or by a mask picture (the image id followed by "_mask") when there is one.
class CImageObject : public CObject {
public:
    CImageObject() = default;

    vorn::misc::Vector<float> GetPos() const override { return m_Offset; }
    float GetAngle() const override { return m_Angle; }
    void SetPos(const vorn::misc::Vector<float>& pos) override { m_Offset = pos; }
    void SetAngle(float angle) override { m_Angle = angle; }
    void Draw(vorn::graphics::CRenderer& renderer) const override;
    bool HitTest(const vorn::misc::Vector<float>& point) override;
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;
    Ptr Clone() const override;

    // Binds the animated texture of the id and its mask; an unknown id leaves
    // no texture and a size of (0, 0).
    void SetTextureId(const std::wstring& id);
    const std::wstring& GetTextureId() const { return m_ImageId; }
    // The texture's size in pixels.
    vorn::misc::Vector<float> GetImageSize() const { return m_TextureSize; }
    void PlayFromStart() { m_Sprite.SetTime(0); }
    // The animated texture's play time in milliseconds; 0 without texture.
    float GetTotalTime() const;
    const vorn::graphics::CImage& GetSprite() const { return m_Sprite; }
    vorn::graphics::CImage& GetSprite() { return m_Sprite; }
    const vorn::graphics::CAnimatedTexture* GetMask() const { return m_Mask.Get(); }
    vorn::misc::Vector<float> GetMaskSize() const { return m_MaskSize; }

private:
    CImageObject(const CImageObject& other) = default;

    vorn::graphics::CImage m_Sprite;
    vorn::misc::Vector<float> m_TextureSize;
    std::wstring m_ImageId;
    vorn::misc::CLifeLink<const vorn::graphics::CAnimatedTexture> m_Mask;
    vorn::misc::Vector<float> m_MaskSize;
    // "Error using texture" is told once per object.
    bool m_TextureErrorLogged = false;
};

}  // namespace hobe
