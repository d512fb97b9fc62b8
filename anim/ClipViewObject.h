#pragma once
#include <string>

#include "anim/Clip.h"
#include "anim/ClipObject.h"

namespace vorn::misc::anim {

// The clip object ("clip") that shows a whole other clip inside this one. Its
// own keys place, scale, turn, tint and mirror the nested clip as one piece,
// while the nested clip's objects run their own animations. Position, size,
// angle, colour, blend and flips are the nested clip's own members.
class CClipViewObject : public CClipObject {
public:
    CClipViewObject() = default;
    // Loads the nested clip by its id.
    explicit CClipViewObject(const std::string& clipId);

    static const char* GetClassType() { return "clip"; }

    // Loads the nested clip by the id, placement reset.
    void SetClip(const std::string& clipId);
    const std::string& GetClipId() const { return m_ClipId; }
    CClip& GetClip() { return m_Clip; }
    const CClip& GetClip() const { return m_Clip; }

    void Draw(graphics::CRenderer& renderer) override;
    void Update() override { m_Clip.Update(); }
    std::string GetResourceId() const override { return m_ClipId; }
    Vector<float> GetPos() const override { return m_Clip.GetPos(); }
    // Only the size of the diagonal from point 0 to point 2 is kept.
    void SetPoly(const Poly<4>& poly) override;
    // The rectangle of the nested clip's size centred on 0.
    Poly<4> GetPoly() const override;
    // Back to the nested clip's source size.
    void ResetPoly() override;
    void SetAngle(float angle) override { m_Clip.SetAngle(angle); }
    float GetAngle() const override { return m_Clip.GetAngle(); }
    void SetColor(const graphics::Color& color) override { m_Clip.SetColor(color); }
    graphics::Color GetColor() const override { return m_Clip.GetColor(); }
    void SetAdditiveBlend(bool additive) override { m_Clip.SetAdditiveBlend(additive); }
    bool IsAdditiveBlend() const override { return m_Clip.IsAdditiveBlend(); }
    int GetFlipFlags() const override { return m_Clip.GetFlipFlags(); }
    void SetFlipFlags(int flags) override { m_Clip.SetFlipFlags(flags); }
    void AddFlipFlags(int flags) override { m_Clip.SetFlipFlags(m_Clip.GetFlipFlags() | flags); }
    void RemFlipFlags(int flags) override { m_Clip.SetFlipFlags(m_Clip.GetFlipFlags() & ~flags); }
    // Re-resolves the nested clip's resources; the clip is not read again.
    void Reload() override { m_Clip.ReloadObjects(); }
    void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CClipViewObject(*this); }
    void DisableSounds(bool disable) override;
    void SetTime(int time, bool update) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SetPosition(const Vector<float>& pos) override { m_Clip.SetPos(pos); }
    void SaveAttributes(CXmlElement& element) const override;

private:
    std::string m_ClipId;
    CClip m_Clip;
};

}  // namespace vorn::misc::anim
