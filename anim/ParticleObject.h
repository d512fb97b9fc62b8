#pragma once
#include <string>

#include "anim/ClipObject.h"
#include "graphics/ParticleSystem.h"

namespace vorn::misc::anim {

// The clip object ("particle") that owns one particle system, loaded from the
// description of its particle id under the settings group "Particles". The
// system runs on a timer of its own at the top of the timer tree, so pausing
// the clip does not freeze particles in flight.
//
// A fixed emitter lives in the clip's space at the object's position and turns
// new particles by the object's angle: particles stay where they were emitted
// when the object moves. A free emitter keeps the whole effect in its own space
// and draws it through the object's position, angle and (with scaled
// particles) size.
//
// The contour sets two ratios against the description's emitter size (at
// least 50 each way): without scaled particles a bigger contour emits more
// particles from a bigger emitter, with them the particles (fixed emitter) or
// the whole drawing (free emitter) grow instead.
class CParticleObject : public CClipObject {
public:
    // The smallest emitter size the ratios are taken against, both ways.
    static constexpr float kMinBaseSize = 50;

    explicit CParticleObject(const std::string& particleId = std::string());

    static const char* GetClassType() { return "particle"; }

    // Restarts the system from the description with the id, pre-simulated by
    // the advance time. An unknown id leaves a system without particles.
    void SetParticle(const std::string& particleId);
    const std::string& GetParticleId() const { return m_ParticleId; }
    void SetFixEmitter(bool fix);
    bool IsFixEmitter() const { return m_FixEmitter; }
    // The longest pre-simulation: each 20 ms of it is a step of the system,
    // so a bigger time (e.g. from a clip file) is cut to this, with a log line.
    static constexpr int kMaxAdvanceTime = 60000;

    // Milliseconds the effect is simulated ahead when it (re)starts, at most kMaxAdvanceTime.
    void SetAdvanceTime(int ms);
    int GetAdvanceTime() const { return m_AdvanceTime; }
    void SetScaleParticles(bool scale);
    bool IsScaleParticles() const { return m_ScaleParticles; }

    graphics::CParticleSystem& GetParticleSystem() { return m_System; }
    const graphics::CParticleSystem& GetParticleSystem() const { return m_System; }
    // The contour's size over the base emitter size, horizontally and vertically.
    const Vector<float>& GetSizeRatio() const { return m_Ratio; }

    void Draw(graphics::CRenderer& renderer) override;
    void Update() override { m_System.Update(); }
    std::string GetResourceId() const override { return m_ParticleId; }
    Vector<float> GetPos() const override { return m_Position; }
    // Only the first and third points count.
    void SetPoly(const Poly<4>& poly) override;
    // Centred on (0, 0).
    Poly<4> GetPoly() const override;
    void ResetPoly() override;
    void SetAngle(float angle) override;
    float GetAngle() const override { return m_Angle; }
    void SetColor(const graphics::Color& color) override { m_Color = color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool additive) override;
    bool IsAdditiveBlend() const override;
    int GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int flags) override { m_FlipFlags = flags; }
    void Reload() override;
    void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CParticleObject(*this); }
    // From the stopped state the effect restarts, pre-simulated by the advance time.
    void Play() override;
    void SetPosition(const Vector<float>& pos) override;
    void SaveAttributes(CXmlElement& element) const override;

private:
    Vector<float> BaseSize() const;
    static int LimitAdvanceTime(int ms, const std::string& owner);

    graphics::CParticleSystem m_System;
    std::string m_ParticleId;
    float m_Angle = 0;
    graphics::Color m_Color{255, 255, 255, 255};
    bool m_FixEmitter = true;
    int m_AdvanceTime = 0;
    Vector<float> m_Ratio{1, 1};
    bool m_ScaleParticles = false;
    // The description's emitter size and emission, as loaded.
    Vector<float> m_BaseEmitterSize;
    float m_BaseEmission = 0;
    int m_FlipFlags = 0;
    Vector<float> m_Position;
};

}  // namespace vorn::misc::anim
