#pragma once
#include <string>
#include <vector>

#include "anim/PathObject.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::core {
class CSettingsGroup;
}
namespace vorn::graphics {
class CRenderer;
}

namespace vorn::misc::anim {

class CClipObject;

// What the program loads by id, updates every frame and draws: a rectangle of
// source space filled with clip objects and the Bezier paths they move along,
// placed on screen by a position, a size, an angle, a colour, an additive
// switch and flip flags. Every clip is known to the clip library, which
// reloads it when the clip files change.
class CClip {
public:
    // Owned, in file order; the first is drawn first.
    using Objects = std::vector<CClipObject*>;
    // Sized once per load, so objects may keep references into it.
    using PathObjects = std::vector<CPathObject>;

    CClip();
    // Clones every object; paths the source's objects follow are rebound by
    // id to the copy's own path objects. The copy reloads as its source's id.
    CClip(const CClip& other);
    CClip& operator=(const CClip& other);
    ~CClip();

    // Bad values are logged and count as absent; nothing throws. Without reset
    // the placement and the sounds-off flag stay (the new objects follow it).
    // A clip enclosing itself stays empty.
    void Load(const core::CSettingsGroup& group, bool reset = true);
    void Load(const std::string& id, bool reset = true);

    // Once per frame: the outermost update first reloads every clip when the
    // clip files changed, then every object runs to its time.
    void Update();
    void Draw(graphics::CRenderer& renderer) const;

    // Every object, last first.
    void Play();
    void Pause();
    void Stop();
    void SetTime(int time);
    // Stores the flag and passes it to every object, first to last.
    void DisableSounds(bool disable);
    // Re-resolves the images, nested clips and paths of the objects.
    void ReloadObjects();
    void ClearObjects();

    void SetPos(const Vector<float>& pos) { m_Pos = pos; }
    const Vector<float>& GetPos() const { return m_Pos; }
    void SetSize(const Vector<float>& size) { m_Size = size; }
    void SetSize(float width, float height) { m_Size = Vector<float>(width, height); }
    const Vector<float>& GetSize() const { return m_Size; }
    void SetAngle(float angle) { m_Angle = angle; }
    float GetAngle() const { return m_Angle; }
    void SetColor(const graphics::Color& color) { m_Color = color; }
    const graphics::Color& GetColor() const { return m_Color; }
    void SetAdditiveBlend(bool additive) { m_AdditiveBlend = additive; }
    bool IsAdditiveBlend() const { return m_AdditiveBlend; }
    void SetFlipFlags(int flags) { m_FlipFlags = flags; }
    int GetFlipFlags() const { return m_FlipFlags; }
    bool IsSoundsDisabled() const { return m_SoundsOff; }
    // The source rectangle's size: the clip's natural size.
    Vector<float> GetViewSize() const { return Vector<float>(m_Width, m_Height); }
    Vector<float> GetViewPos() const { return Vector<float>(m_X, m_Y); }

    const Objects& GetObjects() const { return m_Objects; }
    // For owners that build clips themselves: an object appended here belongs to the clip.
    Objects& GetObjects() { return m_Objects; }
    const PathObjects& GetPathObjects() const { return m_PathObjects; }
    PathObjects& GetPathObjects() { return m_PathObjects; }

private:
    void CopyFrom(const CClip& other);
    void ClearPathObjects();

    Objects m_Objects;
    PathObjects m_PathObjects;
    float m_X = 0;
    float m_Y = 0;
    float m_Width = 0;
    float m_Height = 0;
    Vector<float> m_Pos;
    Vector<float> m_Size;
    float m_Angle = 0;
    graphics::Color m_Color{255, 255, 255, 255};
    bool m_AdditiveBlend = false;
    int m_FlipFlags = 0;
    bool m_SoundsOff = false;
};

}  // namespace vorn::misc::anim
