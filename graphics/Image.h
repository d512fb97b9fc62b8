#pragma once
#include <string>

#include "core/LifeLink.h"
#include "core/Matrix.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::core {
class CSettingsGroup;
class CTimer;
}  // namespace vorn::core

namespace vorn::graphics {

class CAnimatedTexture;
class CRenderer;
class CTexture;

// A drawable sprite: an animated texture of the resources (not owned) with
// the rectangle it is drawn into, the part of the frame it shows, a
// transform, a scale, a colour, drawing flags and an animation timer of its
// own, which exists only while the texture is animated. A value: a copy
// runs on a clone of the timer. A texture removed from the resources
// meanwhile leaves the sprite without texture.
class CImage {
public:
    enum Flags { FlagBoxImage = 1, FlagIntDest = 2 };

    // From a texture, or from an image id of the resources (an unknown id
    // gives a sprite without texture).
    explicit CImage(const CAnimatedTexture* texture = nullptr);
    explicit CImage(const std::wstring& imageId);
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage();

    // Back to the texture's whole first frame at its size, time 0, speed 1,
    // identity transform, scale 1, white, no flags.
    void Init();

    // With reset the sprite is initialised again; without it only a missing
    // timer is made for an animated texture.
    void SetTexture(const CAnimatedTexture* texture, bool reset);
    void SetTexture(const std::wstring& imageId, bool reset);
    const CAnimatedTexture* GetTexture() const { return m_Texture.Get(); }
    // The texture's frame size; (0, 0) without texture.
    misc::Vector<int> GetTextureSize() const;

    // A width or height of 0 becomes the frame's when a texture is set.
    void SetRect(const misc::Rect<float>& rect);
    const misc::Rect<float>& GetRect() const { return m_Rect; }
    // Always all zero over an animated texture; a width or height of -1 asks
    // for the bounding rectangle of the frame shown now.
    void SetSourceRect(const misc::Rect<int>& rect);
    const misc::Rect<int>& GetSourceRect() const { return m_Source; }

    void SetTransformationMatrix(const misc::Matrix<float>& matrix) { m_Matrix = matrix; }
    const misc::Matrix<float>& GetTransformationMatrix() const { return m_Matrix; }
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }
    void SetColor(const Color& color) { m_Color = color; }
    const Color& GetColor() const { return m_Color; }
    void SetFlags(int flags) { m_Flags = flags; }
    int GetFlags() const { return m_Flags; }

    bool IsAnimated() const;
    // The frame-map entries of the texture; 0 without texture.
    unsigned GetFrameCount() const;
    // The animation time in milliseconds; 0 without timer, where the setters do nothing.
    float GetTime() const;
    void SetTime(float ms);
    void SetFrame(unsigned n);
    // Pauses nest, like the timer's.
    void PauseAnimation(bool pause);
    void SetAnimationK(float k);
    // 1 without timer.
    float GetAnimationK() const;
    const core::CTimer* GetTimer() const { return m_Timer; }

    // The current frame, with the sprite's own destination and matrix or the
    // given ones; nothing without texture or frame.
    void Draw(CRenderer& renderer) const;
    void Draw(CRenderer& renderer, const misc::Rect<float>& destination) const;
    void DrawTransformed(CRenderer& renderer, const misc::Matrix<float>& matrix) const;
    void DrawTransformed(CRenderer& renderer, const misc::Rect<float>& destination,
                         const misc::Matrix<float>& matrix) const;

    // Reads "image_id", "x", "y", "width", "height", "src_rect", "angle",
    // "scale", "color", "center_x" and "center_y"; false, without texture,
    // when the image id is unknown. Numbers that do not convert raise the
    // settings conversion error.
    bool Load(const core::CSettingsGroup& element);

private:
    const CTexture* CurrentFrame() const;
    void DestroyTimer();

    core::CTimer* m_Timer = nullptr;
    misc::CLifeLink<const CAnimatedTexture> m_Texture;
    misc::Rect<float> m_Rect;
    misc::Rect<int> m_Source;
    misc::Matrix<float> m_Matrix;
    float m_Scale = 1.0f;
    Color m_Color;
    int m_Flags = 0;
};

}  // namespace vorn::graphics
