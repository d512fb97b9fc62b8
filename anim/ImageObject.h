#pragma once
#include <string>

#include "anim/ClipObject.h"
#include "core/LifeLink.h"
#include "core/Location.h"

namespace vorn::core {
class CTimer;
}
namespace vorn::graphics {
class CAnimatedTexture;
}

namespace vorn::misc::anim {

// The clip object ("image") that draws an image of the resource manager,
// usually an animated texture, stretched onto its four-point contour. The
// texture's frames run on a timer of the object's own, apart from its keys.
class CImageObject : public CClipObject {
public:
    CImageObject();
    explicit CImageObject(const std::string& imageId);
    // The copy shares the texture and gets a clone of the frame timer.
    CImageObject(const CImageObject& other);
    CImageObject& operator=(const CImageObject& other);
    ~CImageObject() override;

    static const char* GetClassType() { return "image"; }

    // Looks the texture up again; the contour stays.
    void SetImage(const std::string& imageId);
    const std::string& GetImageId() const { return m_ImageId; }
    // Null when the id is empty or names no image.
    graphics::CAnimatedTexture* GetTexture() const { return m_Texture.Get(); }
    core::CTimer* GetAnimationTimer() const { return m_AnimationTimer; }
    // The contour as last drawn: absolute, flips applied.
    const Poly<4>& GetDrawnPoly() const { return m_DrawnPoly; }

    void Draw(graphics::CRenderer& renderer) override;
    std::string GetResourceId() const override { return m_ImageId; }
    Vector<float> GetPos() const override { return m_Location.Pos; }
    void SetPoly(const Poly<4>& poly) override;
    Poly<4> GetPoly() const override { return m_Location.Contour; }
    // The texture's frame size centred on the position; nothing without a texture.
    void ResetPoly() override;
    void SetAngle(float angle) override;
    float GetAngle() const override { return m_Location.Angle; }
    void SetColor(const graphics::Color& color) override { m_Color = color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool additive) override { m_AdditiveBlend = additive; }
    bool IsAdditiveBlend() const override { return m_AdditiveBlend; }
    int GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int flags) override;
    Location GetLocation() const override { return m_Location; }
    void Reload() override;
    void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CImageObject(*this); }
    // The texture animation restarts with the keys.
    void Play() override;
    void SetPosition(const Vector<float>& pos) override;
    void SaveAttributes(CXmlElement& element) const override;

private:
    void DestroyAnimationTimer();

    misc::CLifeLink<graphics::CAnimatedTexture> m_Texture;  // null once removed from the resources
    std::string m_ImageId;
    Location m_Location;
    graphics::Color m_Color{255, 255, 255, 255};
    core::CTimer* m_AnimationTimer = nullptr;
    bool m_AdditiveBlend = false;
    int m_FlipFlags = 0;
    Poly<4> m_DrawnPoly;
    bool m_Dirty = true;
};

}  // namespace vorn::misc::anim
