#pragma once
#include <string>

#include "anim/Clip.h"
#include "quest/Object.h"

namespace hobe {

// An animation clip of the clip library placed in a scene: scaled to the
// object's size, played silently while it (or its group) is hidden, and hit
// by its rectangle or, with use_alpha, by the pixels of its pictures.
class CClipObject : public CObject {
public:
    CClipObject() = default;

    vorn::misc::Vector<float> GetPos() const override { return m_Offset; }
    float GetAngle() const override { return m_Angle; }
    vorn::graphics::Color GetColor() const override { return m_Clip.GetColor(); }
    void SetPos(const vorn::misc::Vector<float>& pos) override { m_Offset = pos; }
    void SetAngle(float angle) override { m_Angle = angle; }
    void SetColor(const vorn::graphics::Color& color) override { m_Clip.SetColor(color); }
    void Update() override;
    void Draw(vorn::graphics::CRenderer& renderer) const override;
    bool HitTest(const vorn::misc::Vector<float>& point) override;
    void Save(vorn::misc::CXmlElement& parent, bool structureOnly) const override;
    void Load(const vorn::core::CSettingsGroup& element, bool structureOnly) override;
    Ptr Clone() const override;

    // Loads the clip of the id at time 0 and takes its size.
    void SetClipId(const std::wstring& id);
    const std::wstring& GetClipId() const { return m_ClipId; }
    vorn::misc::Vector<float> GetClipSize() const { return m_ClipSize; }
    // The longest last-key time (ms) among the clip's objects of play mode 0; -1 when none.
    float GetClipTime() const { return GetClipTime(m_Clip); }
    static float GetClipTime(const vorn::misc::anim::CClip& clip);
    void Play() { m_Clip.Play(); }
    void Stop() { m_Clip.Stop(); }
    void Pause() { m_Clip.Pause(); }
    void DisableSounds(bool disable);
    void UseAlpha(bool use) { m_UseAlpha = use; }
    bool IsUsingAlpha() const { return m_UseAlpha; }
    const vorn::misc::anim::CClip& GetClip() const { return m_Clip; }
    vorn::misc::anim::CClip& GetClip() { return m_Clip; }

private:
    CClipObject(const CClipObject& other) = default;

    vorn::misc::anim::CClip m_Clip;
    vorn::misc::Vector<float> m_ClipSize;
    std::wstring m_ClipId;
    bool m_UseAlpha = false;
};

}  // namespace hobe
