#pragma once
#include <cstdint>
#include <vector>

#include "core/LifeLink.h"
#include "core/StringId.h"
#include "core/Vector.h"
#include "graphics/Particle.h"
#include "graphics/ParticleDescriptions.h"

namespace vorn::core {
class CSettingsGroup;
class CTimer;
}  // namespace vorn::core

namespace vorn::graphics {

class CAnimatedTexture;
class CRenderer;

// One emitter with a fixed-size pool of particles, configured from a
// particle description, stepped by its own timer and drawn as textured,
// coloured, rotated quads. A system without a timer stands still: updating,
// emitting, advancing and drawing do nothing; so does one whose timer native
// code removed with its parent's subtree.
class CParticleSystem {
public:
    enum Flags : uint32_t {
        ParticleFlagAdditive = 0x200,
        IsContinuous = 0x800,
        ParticleFlagBurst = 0x1000,
        ParticleFlagFollowMotion = 0x2000,
        ParticleFlagRandomFrame = 0x4000,
        IsStopEmit = 0x8000,
        ParticleFlagShowEmitter = 0x10000,
        ParticleFlagRandomSpin = 0x20000,
        ParticleFlagGravityBySize = 0x40000,
        ParticleFlagGravityDivBySize = 0x80000,
        ParticleFlagWind = 0x100000,
        ParticleFlagWindBySize = 0x200000,
        ParticleFlagWindDivBySize = 0x400000,
        ParticleFlagMoveWithEmitter = 0x800000,
        ParticleFlagOutline = 0x1000000,
        ParticleFlagRadialFromEmitter = 0x2000000,
    };
    enum EmitterType { EmitterRectangle = 0, EmitterEllipse = 1 };

    // A timer of its own under the root timer (none without an application).
    CParticleSystem();
    // Takes the timer over and marks it owned; it is destroyed with the
    // system. Null is allowed.
    explicit CParticleSystem(core::CTimer* timer);
    // Copies every field and the pool and runs on a clone of the timer.
    CParticleSystem(const CParticleSystem& other);
    CParticleSystem& operator=(const CParticleSystem& other);
    ~CParticleSystem();

    // Reads a "particle" description. A number that does not convert raises
    // the settings conversion error. The pool holds at most 65,536 particles,
    // what a frame can still move and draw: a description (or an emission
    // set later) asking for more gets that many, with one log line.
    void Load(const core::CSettingsGroup& description);
    // One frame with the timer's frame delta: the particles move, then new ones are emitted.
    void Update();
    void Render(CRenderer* renderer) const;
    void SetLocation(float x, float y) { MoveTo(x, y); }
    // The next move leaves no trail of particles between the two positions.
    void DropOldPos() { m_HasPrevPos = false; }
    // Timer and age back to 0, the burst armed again, no live particles.
    void Reset();
    bool IsDead() const;
    int GetFlags() const { return static_cast<int>(m_Flags); }
    void SetFlags(int flags) { m_Flags = static_cast<uint32_t>(flags); }
    void SetEmiterSize(const misc::Vector<float>& size)
    {
        m_EmitterWidth = size.X;
        m_EmitterHeight = size.Y;
    }
    misc::Vector<float> GetEmiterSize() const { return misc::Vector<float>(m_EmitterWidth, m_EmitterHeight); }
    int GetLifeParticlesCount() const { return static_cast<int>(m_Count); }

    // Pre-simulates total ms in steps of step ms.
    void Advance(float total, float step);
    void SetEmission(float perSecond);
    void SetDirection(float emitterAngle);
    // An image id of the resources; false, without texture, when unknown.
    bool SetTexture(const std::wstring& imageId);
    // Destroys the timer held so far and takes the new one over as the
    // constructor does.
    void SetTimer(core::CTimer* timer);
    core::CTimer* GetTimer() const { return m_Timer.Get(); }

    void Emit(float dt);
    void UpdateParticles(float dt);
    void MoveTo(float x, float y);

    // Read access for owners and tests.
    const std::vector<Particle>& GetPool() const { return m_Pool; }
    int GetPoolSize() const { return m_PoolSize; }
    float GetPoolFactor() const { return m_PoolFactor; }
    float GetEmission() const { return m_Emission; }
    float GetEmissionAccumulator() const { return m_EmissionAccumulator; }
    float GetSystemAge() const { return m_SystemAge; }
    const CStringId& GetDescriptionId() const { return m_DescriptionId; }
    const CStringId& GetTextureId() const { return m_TextureId; }
    const CAnimatedTexture* GetTexture() const { return m_Texture.Get(); }
    misc::Vector<float> GetPosition() const { return misc::Vector<float>(m_X, m_Y); }
    // x, y, width, height of the live particles after the last update.
    const float* GetBoundingBox() const { return m_Bounds; }
    // Copied into every new particle: it stretches the quad drawn for it.
    void SetParticleScale(float x, float y)
    {
        m_ScaleX = x;
        m_ScaleY = y;
    }
    misc::Vector<float> GetParticleScale() const { return misc::Vector<float>(m_ScaleX, m_ScaleY); }
    // Turns the emission direction, the spin of new particles and the
    // emitter shape by the angle, in radians.
    void SetAngleShift(float shift);
    float GetAngleShift() const { return m_AngleShift; }

private:
    struct Curve {
        float Start = 0, Middle = 0, End = 0, Variation = 0, Offset = 0;
    };
    // Channels in the order red, green, alpha, blue.
    struct ColorCourse {
        float Start[4] = {255, 255, 255, 255};
        float Middle[4] = {255, 255, 255, 255};
        float End[4] = {255, 255, 255, 255};
        float Variation[4] = {0, 0, 0, 0};
        float Offset[4] = {0, 0, 0, 0};
    };

    void UpdateEmitterRotation();
    void ResizePool(size_t size);
    void EmitOne(Particle& p, float t, float phase);

    std::vector<Particle> m_Pool;
    unsigned m_Count = 0;
    misc::CLifeLink<core::CTimer> m_Timer;
    float m_TexRect[4] = {0, 0, 0, 0};
    misc::CLifeLink<CAnimatedTexture> m_Texture;  // null once removed from the resources
    float m_X = 0, m_Y = 0;
    float m_Direction = 0, m_Spread = 0;
    float m_SpeedMax = 0, m_SpeedMin = 0;
    float m_RadialMax = 0, m_RadialMin = 0;
    float m_TangentialMax = 0, m_TangentialMin = 0;
    float m_GravityMax = 0, m_GravityMin = 0;
    float m_WindMax = 0, m_WindMin = 0;
    float m_LifeMax = 0, m_LifeMin = 0;
    int m_PoolSize = 0;
    float m_Emission = 0;
    float m_EmissionAccumulator = 0;
    float m_RotationThreshold = 0.0001f;
    float m_SystemLifeTime = 0;
    float m_SystemAge = 0;
    uint32_t m_Flags = 0;
    ColorCourse m_Color;
    Curve m_Size, m_Spin;
    float m_Bounds[4] = {0, 0, 0, 0};
    float m_EmitterWidth = 0, m_EmitterHeight = 0;
    float m_EmitterAngle = 0;
    float m_EmitterCos = 1, m_EmitterSin = 0;
    CStringId m_TextureId, m_DescriptionId;
    float m_MotionAngle = 0;
    bool m_BurstArmed = true;
    float m_PrevX = -100000, m_PrevY = -100000;
    bool m_HasPrevPos = false;
    float m_PoolFactor = -1;
    float m_WindX = 1, m_WindY = 0;
    float m_WindDirection = 0;
    float m_AngleShift = 0;
    float m_ScaleX = 1, m_ScaleY = 1;
    int m_EmitterType = EmitterRectangle;
    mutable bool m_FillLimitLogged = false;  // only the first frame past the fill limit is logged
};

}  // namespace vorn::graphics
