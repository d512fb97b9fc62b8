/*
 * Runs a pool-based 2D particle system. Load turns one settings description into emitter ranges,
 * colour, size and spin curves, and a pool size. Each frame, Update takes the owned timer's delta,
 * ages and moves the live particles in UpdateParticles, then lets Emit add the particles now due.
 * The live particles are the first m_Count records of m_Pool, and a removal moves the last live
 * record into the gap. Every random quantity comes from ParticleRandom in a fixed draw order, so
 * the sequence of calls decides the particles; MoveTo keeps the previous emitter position so that
 * one call's particles spread along the last move.
 */
#include "graphics/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Matrix.h"
#include "core/Rect.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "core/Timer.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Color.h"
#include "graphics/ParticleRandom.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"

namespace vorn::graphics {

namespace {

// Index order of the four colour slots in the description arrays and in ColorRate: alpha sits
// before blue, as in Particle's Red, Green, Alpha, Blue fields.
enum Channel { ChannelRed = 0, ChannelGreen = 1, ChannelAlpha = 2, ChannelBlue = 3 };

// The most particles one system holds: about what a frame can still move and
// draw (11 MB of records). A description or a script asking for more gets
// this many, with a log line.
constexpr size_t kMaxPoolSize = 65536;

// The most one system fills in a frame, in windows' worth of pixels: about
// what the software device still blends within a frame, and more than any
// smoke or snow covers. The particles past it are not drawn that frame, with
// one log line for the system.
constexpr double kMaxFillWindows = 16;

// A fresh timer attached to the application's time manager, or null when there is no application;
// without a timer, Update, Emit, Advance and Render all return at once.
core::CTimer* NewTimer()
{
    core::CApplicationBase* app = core::GetApplication();
    return app ? app->GetTimeManager().AttachTimer(std::wstring(), nullptr) : nullptr;
}

// Copies a timer through its own manager so that each system owns a separate timer; null stays
// null.
core::CTimer* CloneTimer(core::CTimer* timer)
{
    return timer ? timer->GetManager()->CloneTimer(timer, nullptr) : nullptr;
}

// Every random draw of the particle code goes through here, so the order of calls in EmitOne fixes
// which draw feeds which quantity.
float Draw()
{
    return ParticleRandom::Next();
}

// Uniform value from min toward max, e.g. Between(2, 6) with a draw of 0.25 gives 3; a min above
// max works too, counting downward.
float Between(float min, float max)
{
    return min + (max - min) * Draw();
}

// A change per millisecond over half a life; a life of 0 changes nothing.
float Rate(float amount, float halfLife)
{
    // E.g. an alpha change of 100 over a half life of 500 ms gives 0.2 per ms; a negative half
    // life also gives 0.
    return halfLife > 0 ? amount / halfLife : 0.0f;
}

// The quick reciprocal square root with one refinement step; its constant
// 0.4999 rather than 0.5 is part of the particles' exact course.
void Normalise(float x, float y, float& nx, float& ny)
{
    // q is the squared length; a zero vector has no direction and gives (0, 0) instead of a
    // division by zero.
    const float q = x * x + y * y;
    if (q == 0) {
        nx = ny = 0;
        return;
    }
    int32_t bits;
    // The float's bits are copied into an integer and back through memcpy, the defined way to
    // reinterpret them.
    std::memcpy(&bits, &q, sizeof bits);
    bits = 0x5f3759df - (bits >> 1);
    float k;
    std::memcpy(&k, &bits, sizeof k);
    // One Newton step sharpens k toward 1/sqrt(q); the result stays approximate, so (nx, ny) has a
    // length close to 1 but not exactly 1.
    k = k * (1.5f - k * (q * 0.4999f * k));
    nx = x * k;
    ny = y * k;
}

// Stores the 3x3 rotation for angle row by row and records the angle, so UpdateParticles can skip
// rebuilding it until the angle drifts past the threshold.
void SetRotation(Particle& p, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(p.Rotation, m, sizeof m);
    p.MatrixAngle = angle;
}

// Maps a Channel index to the matching colour field; any other index gives Blue.
float* ChannelOf(Particle& p, int channel)
{
    switch (channel) {
        case ChannelRed: return &p.Red;
        case ChannelGreen: return &p.Green;
        case ChannelAlpha: return &p.Alpha;
        default: return &p.Blue;
    }
}

// Up to five numbers read with "%f" (those missing are 0); one that is not
// finite reads as 0, with one line for the attribute.
void ReadFloats(const core::CSettingsGroup& group, const wchar_t* name, float* out, int count)
{
    // Slots that swscanf does not reach keep their 0, since it stops at the first field it cannot
    // read.
    float values[5] = {0, 0, 0, 0, 0};
    std::swscanf(group.GetValue(name).c_str(), L"%f %f %f %f %f", &values[0], &values[1], &values[2], &values[3],
                 &values[4]);
    bool finite = true;
    // All five slots are checked, so a bad number past count still logs a line even though it is
    // not copied out.
    for (float& value : values) {
        if (std::isfinite(value)) continue;
        value = 0;
        finite = false;
    }
    if (!finite)
        core::GetGraphicsLog().LogFormat(core::CLogClient::Warning,
                                         L"Particle description \"%s\": \"%s\" = \"%s\" holds a number that is not "
                                         L"finite; it reads as 0",
                                         group.GetValue(L"id"), name, group.GetValue(name));
    std::copy(values, values + count, out);
}

// A number of the description: absent gives the fallback, NaN keeps it and
// an infinity is clamped, each with one line.
float Finite(const core::CSettingsGroup& group, const wchar_t* name, float fallback)
{
    // Whatever GetBoundedFloat leaves in fallback is the result.
    group.GetBoundedFloat(name, fallback, -FLT_MAX, FLT_MAX);
    return fallback;
}

// Parses the colour text and stores its four channels as floats at the Channel indices, so out
// must hold four slots.
void ReadColor(const core::CSettingsGroup& group, const wchar_t* name, float* out)
{
    const Color c = Color::FromString(group.GetValue(name));
    out[ChannelRed] = static_cast<float>(c.Red);
    out[ChannelGreen] = static_cast<float>(c.Green);
    out[ChannelAlpha] = static_cast<float>(c.Alpha);
    out[ChannelBlue] = static_cast<float>(c.Blue);
}

}  // namespace

// A default system creates and owns a new timer; see NewTimer for the case without an application.
CParticleSystem::CParticleSystem() : CParticleSystem(NewTimer()) {}

CParticleSystem::CParticleSystem(core::CTimer* timer) : m_Timer(timer)
{
    // The timer is marked as owned; the destructor, SetTimer and assignment each destroy the timer
    // they replace or hold.
    if (timer) timer->SetOwned(true);
}

// Delegates to the assignment, which clones the timer instead of sharing it.
CParticleSystem::CParticleSystem(const CParticleSystem& other)
{
    *this = other;
}

CParticleSystem& CParticleSystem::operator=(const CParticleSystem& other)
{
    // Self-assignment would clone the system's own timer only to destroy the original, so it
    // returns untouched.
    if (this == &other) return *this;
    // The clone is made before any field changes, and the old timer is destroyed only after every
    // field is copied.
    core::CTimer* timer = CloneTimer(other.m_Timer.Get());
    core::CTimer* old = m_Timer.Get();
    // Every field is a value but the timer, which gets its own clone.
    std::vector<Particle> pool = other.m_Pool;
    // Copying into a local first and then swapping leaves the pool unchanged if the copy throws.
    m_Pool.swap(pool);
    m_Count = other.m_Count;
    m_Timer = timer;
    std::copy(other.m_TexRect, other.m_TexRect + 4, m_TexRect);
    m_Texture = other.m_Texture;
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Direction = other.m_Direction;
    m_Spread = other.m_Spread;
    m_SpeedMax = other.m_SpeedMax;
    m_SpeedMin = other.m_SpeedMin;
    m_RadialMax = other.m_RadialMax;
    m_RadialMin = other.m_RadialMin;
    m_TangentialMax = other.m_TangentialMax;
    m_TangentialMin = other.m_TangentialMin;
    m_GravityMax = other.m_GravityMax;
    m_GravityMin = other.m_GravityMin;
    m_WindMax = other.m_WindMax;
    m_WindMin = other.m_WindMin;
    m_LifeMax = other.m_LifeMax;
    m_LifeMin = other.m_LifeMin;
    m_PoolSize = other.m_PoolSize;
    m_Emission = other.m_Emission;
    m_EmissionAccumulator = other.m_EmissionAccumulator;
    m_RotationThreshold = other.m_RotationThreshold;
    m_SystemLifeTime = other.m_SystemLifeTime;
    m_SystemAge = other.m_SystemAge;
    m_Flags = other.m_Flags;
    m_Color = other.m_Color;
    m_Size = other.m_Size;
    m_Spin = other.m_Spin;
    std::copy(other.m_Bounds, other.m_Bounds + 4, m_Bounds);
    m_EmitterWidth = other.m_EmitterWidth;
    m_EmitterHeight = other.m_EmitterHeight;
    m_EmitterAngle = other.m_EmitterAngle;
    m_EmitterCos = other.m_EmitterCos;
    m_EmitterSin = other.m_EmitterSin;
    m_TextureId = other.m_TextureId;
    m_DescriptionId = other.m_DescriptionId;
    m_MotionAngle = other.m_MotionAngle;
    m_BurstArmed = other.m_BurstArmed;
    m_PrevX = other.m_PrevX;
    m_PrevY = other.m_PrevY;
    m_HasPrevPos = other.m_HasPrevPos;
    m_PoolFactor = other.m_PoolFactor;
    m_WindX = other.m_WindX;
    m_WindY = other.m_WindY;
    m_WindDirection = other.m_WindDirection;
    m_AngleShift = other.m_AngleShift;
    m_ScaleX = other.m_ScaleX;
    m_ScaleY = other.m_ScaleY;
    m_EmitterType = other.m_EmitterType;
    m_FillLimitLogged = other.m_FillLimitLogged;
    // The previous timer goes last, once the new clone is in place.
    if (old) old->Destroy();
    return *this;
}

CParticleSystem::~CParticleSystem()
{
    // The owned timer dies with the system; a copy holds its own clone, so the two never destroy
    // the same timer.
    if (core::CTimer* timer = m_Timer.Get()) timer->Destroy();
}

// Takes ownership of timer and destroys the previous one; passing the current timer again does
// nothing, so it is not destroyed while still in use. Null leaves the system without a timer.
void CParticleSystem::SetTimer(core::CTimer* timer)
{
    core::CTimer* old = m_Timer.Get();
    if (timer == old) return;
    if (old) old->Destroy();
    m_Timer = timer;
    if (timer) timer->SetOwned(true);
}

void CParticleSystem::UpdateEmitterRotation()
{
    // E.g. an emitter angle of 1.0 with no motion and a shift of 0.2 turns the emitter offsets by
    // 0.8 rad; EmitOne reads the cached cosine and sine.
    const float angle = m_EmitterAngle - m_MotionAngle - m_AngleShift;
    m_EmitterCos = std::cos(angle);
    m_EmitterSin = std::sin(angle);
}

void CParticleSystem::SetDirection(float emitterAngle)
{
    m_EmitterAngle = emitterAngle;
    // Each setter of an angle part recomputes the cached rotation at once.
    UpdateEmitterRotation();
}

void CParticleSystem::SetAngleShift(float shift)
{
    m_AngleShift = shift;
    UpdateEmitterRotation();
}

// Looks the image up through the application's resource manager. A failure clears the texture and
// rectangle, so Render draws no particles, and leaves m_TextureId as it was.
bool CParticleSystem::SetTexture(const std::wstring& imageId)
{
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    CAnimatedTexture* texture = resources ? resources->GetTexture(imageId) : nullptr;
    if (!texture) {
        m_Texture = nullptr;
        std::fill(m_TexRect, m_TexRect + 4, 0.0f);
        return false;
    }
    m_Texture = texture;
    // Only frame 0's rectangle is kept; every particle quad is sized from it, whatever frame the
    // particle shows.
    const CTexture* frame = texture->GetTexture(0);
    const misc::Rect<int> rect = frame ? frame->GetRect() : misc::Rect<int>();
    m_TexRect[0] = static_cast<float>(rect.X);
    m_TexRect[1] = static_cast<float>(rect.Y);
    m_TexRect[2] = static_cast<float>(rect.Width);
    m_TexRect[3] = static_cast<float>(rect.Height);
    m_TextureId = imageId;
    return true;
}

// Grows or shrinks the pool to size, capped at kMaxPoolSize with a warning; new records are
// value-initialised Particles.
void CParticleSystem::ResizePool(size_t size)
{
    if (size > kMaxPoolSize) {
        core::GetGraphicsLog().LogFormat(core::CLogClient::Warning,
                                         L"Particle system \"%s\": a pool of %s particles asked; it holds %s, the most "
                                         L"one system may have",
                                         m_DescriptionId.GetString(), misc::NumberText(double(size)),
                                         misc::NumberText(double(kMaxPoolSize)));
        size = kMaxPoolSize;
    }
    // A failed allocation keeps the old pool: the requested size is logged, capped to 32 bits, and
    // m_PoolSize is set back to what the pool really holds.
    try {
        m_Pool.resize(size, Particle{});
        m_PoolSize = static_cast<int>(size);
    } catch (const std::exception&) {
        core::GetGraphicsLog().LogFormat(core::CLogClient::Error, L"Particle pool of %u records could not be allocated",
                                         static_cast<unsigned>(std::min<size_t>(size, UINT32_MAX)));
        if (m_Pool.size() != static_cast<size_t>(m_PoolSize)) m_PoolSize = static_cast<int>(m_Pool.size());
        return;
    }
    // Live particles past a shrunken pool are dropped, e.g. 500 live particles with a new size of
    // 200 leave 200.
    m_Count = std::min<unsigned>(m_Count, static_cast<unsigned>(m_PoolSize));
}

// Reads the keys of one description in a fixed order. Absent keys give 0, except emission and
// direction, which keep their current values; pos, emiter_size, size and spin are read only when
// present.
void CParticleSystem::Load(const core::CSettingsGroup& description)
{
    if (description.IsValue(L"pos")) {
        float pos[2];
        ReadFloats(description, L"pos", pos, 2);
        m_X = pos[0];
        m_Y = pos[1];
    }
    if (description.IsValue(L"emiter_size")) {
        float size[2];
        ReadFloats(description, L"emiter_size", size, 2);
        m_EmitterWidth = size[0];
        m_EmitterHeight = size[1];
    }
    // The angle shift read below enters the emitter rotation only at the
    // next recomputation, as it always has.
    SetDirection(Finite(description, L"emiter_angle", 0));
    m_Emission = Finite(description, L"emission", m_Emission);
    m_Direction = Finite(description, L"direction", m_Direction);
    m_WindDirection = Finite(description, L"wind_direction", 0);
    // Wind is a unit vector from wind_direction in radians; each particle's own strength scales it
    // in UpdateParticles.
    m_WindX = std::cos(m_WindDirection);
    m_WindY = std::sin(m_WindDirection);
    m_Spread = Finite(description, L"spread", 0);
    m_AngleShift = Finite(description, L"angle_shift", 0);
    m_SpeedMin = Finite(description, L"start_speed_min", 0);
    m_SpeedMax = Finite(description, L"start_speed_max", 0);
    m_LifeMin = Finite(description, L"life_time_min", 0);
    m_LifeMax = Finite(description, L"life_time_max", 0);
    m_GravityMin = Finite(description, L"grav_min", 0);
    m_GravityMax = Finite(description, L"grav_max", 0);
    m_WindMin = Finite(description, L"wind_min", 0);
    m_WindMax = Finite(description, L"wind_max", 0);
    int32_t type = 0;
    description.GetInt(L"emiter_type", type);
    m_EmitterType = type;
    m_RadialMin = Finite(description, L"rad_acc_min", 0);
    m_RadialMax = Finite(description, L"rad_acc_max", 0);
    m_TangentialMin = Finite(description, L"tang_acc_min", 0);
    m_TangentialMax = Finite(description, L"tang_acc_max", 0);
    m_SystemLifeTime = Finite(description, L"system_life_time", 0);
    // Five floats fill consecutive fields from Start onward: a size of "1 2 3" writes 1, 2 and 3,
    // then two zeros.
    if (description.IsValue(L"size")) ReadFloats(description, L"size", &m_Size.Start, 5);
    if (description.IsValue(L"spin")) ReadFloats(description, L"spin", &m_Spin.Start, 5);
    ReadColor(description, L"start_color", m_Color.Start);
    ReadColor(description, L"mid_color", m_Color.Middle);
    ReadColor(description, L"end_color", m_Color.End);
    ReadColor(description, L"var_color", m_Color.Variation);
    // Variation becomes a fraction: a var_color channel of 255 lets EmitOne move the start colour
    // all the way to the middle colour, 51 a fifth of the way.
    for (float& v : m_Color.Variation) v /= 255.0f;
    ReadColor(description, L"base_var_color", m_Color.Offset);

    const std::wstring textureId = description.GetValueCopy(L"tex_id");
    if (!SetTexture(textureId))
        core::GetGraphicsLog().LogFormat(core::CLogClient::Error, L"Error setting texture tex_id=%s",
                                         textureId.c_str());

    int32_t flags = 0;
    description.GetInt(L"flags", flags);
    m_Flags = static_cast<uint32_t>(flags);

    m_PoolFactor = 1;
    // The particles alive at once are about emission times life in seconds, and 1.5 adds headroom:
    // 200 per second with a life of 2000 ms gives a factor of 3 and a pool of 600. A burst needs
    // only its own count.
    if (!(m_Flags & ParticleFlagBurst)) {
        const float life = (m_Flags & IsContinuous) ? m_LifeMax : std::min(m_LifeMax, m_SystemLifeTime);
        m_PoolFactor = life / 1000.0f * 1.5f;
    }
    int size = misc::TruncateToInt(m_Emission * m_PoolFactor);
    int32_t bound = 0;
    description.GetInt(L"max_life_particles", bound);
    // max_life_particles caps the pool, and the factor of -1 then marks the size as fixed, so
    // SetEmission no longer grows the pool; a bound equal to the size changes nothing.
    if (bound < size) {
        size = bound;
        m_PoolFactor = -1;
    }
    m_DescriptionId = description.GetValueCopy(L"id");
    // A negative size, from a negative emission or bound, gives an empty pool.
    ResizePool(size > 0 ? static_cast<size_t>(size) : 0);
}

void CParticleSystem::SetEmission(float perSecond)
{
    // A rate of zero or less stops emission and leaves the pool alone.
    if (perSecond <= 0) {
        m_Emission = 0;
        return;
    }
    // With a derived factor, the pool only grows to rate times factor, e.g. 400 per second with a
    // factor of 3 asks for 1200, and it stops growing once it reaches kMaxPoolSize. Otherwise it
    // resizes only when the pool holds fewer records than m_PoolSize.
    if (m_PoolFactor > 0) {
        const int wanted = misc::TruncateToInt(perSecond * m_PoolFactor);
        if (m_PoolSize < wanted && size_t(m_PoolSize) < kMaxPoolSize) ResizePool(static_cast<size_t>(wanted));
    } else if (m_Pool.size() < static_cast<size_t>(m_PoolSize)) {
        ResizePool(static_cast<size_t>(m_PoolSize));
    }
    m_Emission = perSecond;
}

void CParticleSystem::Update()
{
    const core::CTimer* timer = m_Timer.Get();
    if (!timer) return;
    const float dt = timer->GetFrameDelta();
    // Existing particles move before the new ones are emitted, so new particles are not moved by
    // this same delta; Emit gives them their own age offset instead.
    UpdateParticles(dt);
    Emit(dt);
}

// Restarts the system: timer at 0, age cleared, burst re-armed and every live particle dropped,
// while the pool records stay allocated.
void CParticleSystem::Reset()
{
    if (core::CTimer* timer = m_Timer.Get()) timer->SetTime(0);
    m_SystemAge = 0;
    m_BurstArmed = true;
    m_Count = 0;
}

bool CParticleSystem::IsDead() const
{
    // For a burst system only the live count decides; other systems that are not continuous finish
    // once their age passes system_life_time.
    const bool finished =
        (m_Flags & ParticleFlagBurst) || (!(m_Flags & IsContinuous) && m_SystemLifeTime < m_SystemAge);
    return finished && m_Count == 0;
}

// Simulates total ms in steps of step ms and sets the timer to each step's time, with the
// remainder as a last, shorter step. E.g. total 100 and step 30 run steps ending at 30, 60 and 90,
// then a step of 10 with the timer at start + 100.
void CParticleSystem::Advance(float total, float step)
{
    core::CTimer* timer = m_Timer.Get();
    if (!timer || !(total > 0) || !(step > 0)) return;
    const float start = timer->GetTime();
    float done = 0;
    for (int k = 1; static_cast<float>(k) * step < total; ++k) {
        done = static_cast<float>(k) * step;
        timer->SetTime(start + done);
        UpdateParticles(step);
        Emit(step);
    }
    timer->SetTime(start + total);
    const float rest = total - done;
    UpdateParticles(rest);
    Emit(rest);
}

void CParticleSystem::Emit(float dt)
{
    const core::CTimer* timer = m_Timer.Get();
    if (!timer) return;
    // Without follow-motion, any motion angle is cleared here, so the emitter rotation uses only
    // the emitter angle and the shift.
    if (!(m_Flags & ParticleFlagFollowMotion)) {
        m_MotionAngle = 0;
        UpdateEmitterRotation();
    }

    int n = 0;
    // A burst emits the truncated emission count once per arming; other systems gather time and
    // emit one particle every 1000 / emission ms, for as long as they are continuous or still
    // inside their lifetime.
    if (m_Flags & ParticleFlagBurst) {
        if (m_BurstArmed) {
            n = misc::TruncateToInt(m_Emission);
            m_BurstArmed = false;
        }
    } else if ((m_Flags & IsContinuous) || m_SystemLifeTime > m_SystemAge) {
        m_EmissionAccumulator += dt;
        // Zero emission or the stop flag throws the gathered time away, so resuming does not
        // release a backlog.
        if (m_Emission <= 0 || (m_Flags & IsStopEmit)) {
            m_EmissionAccumulator = 0;
        } else {
            // E.g. 50 per second gives an interval of 20 ms: a gathered 47 ms emits 2 particles
            // and keeps 7 ms for the next call.
            const float interval = 1000.0f / m_Emission;
            n = misc::TruncateToInt(m_EmissionAccumulator / interval);
            // A tiny emission has an infinite interval: nothing is due, and
            // 0 times infinity must not turn the accumulator into NaN.
            if (n > 0) m_EmissionAccumulator -= static_cast<float>(n) * interval;
        }
    }
    if (n <= 0) return;

    const CAnimatedTexture* texture = m_Texture.Get();
    const float period = texture ? texture->AnimTime : 0.0f;
    // The phase makes TextureTime plus the current time a whole number of periods, so every new
    // particle starts its animation at the beginning: period 400 at time 1000 gives 200, and 200 +
    // 1000 is 3 periods. The 0.001 check keeps fmod from dividing by zero.
    const float phase = period > 0.001f ? period - std::fmod(timer->GetTime(), period) : 0.0f;
    for (int i = 0; i < n; ++i) {
        // One call's particles are spread over the step: particle i of n gets an age of i/n of dt
        // and, with a previous position, a place that same fraction of the way back toward it.
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float age0 = t * dt;
        // A particle already older than the longest life is not emitted.
        if (age0 > m_LifeMax) {
            // With a forward step the later particles of this call are older still.
            if (dt >= 0) break;
            continue;
        }
        // A full pool drops the rest of this call's particles, and they do not carry over, since
        // the gathered time was already reduced.
        if (m_Count >= static_cast<unsigned>(m_PoolSize) || m_Count >= m_Pool.size()) break;
        Particle& p = m_Pool[m_Count++];
        p.Age = age0;
        EmitOne(p, t, phase);
    }
}

// Fills one record: position on the emitter shape, the physics ranges, direction and speed, life,
// colour, size, spin and texture time, drawing random numbers in exactly this order.
void CParticleSystem::EmitOne(Particle& p, float t, float phase)
{
    const float w = m_EmitterWidth;
    const float h = m_EmitterHeight;
    const bool outline = (m_Flags & ParticleFlagOutline) != 0;
    float x = 0, y = 0;
    if (m_EmitterType == EmitterRectangle && outline) {
        // s is a uniform point along the perimeter 2w + 2h, and the four ranges place it on the y
        // = -h/2, x = w/2, y = h/2 and x = -w/2 edges in turn. E.g. w 10, h 4 and s 12 land on (5,
        // 0). A draw of exactly 1 matches no range and stays at the corner (-w/2, -h/2).
        const float s = Draw() * (2 * w + 2 * h);
        x = -w / 2;
        y = -h / 2;
        if (s < w) {
            x = -w / 2 + (w - s);
        } else if (s < w + h) {
            x = w / 2;
            y = -h / 2 + (w + h - s);
        } else if (s < 2 * w + h) {
            y = h / 2;
            x = w / 2 - (2 * w + h - s);
        } else if (s < 2 * w + 2 * h) {
            y = h / 2 - (2 * w + 2 * h - s);
        }
    } else if (m_EmitterType == EmitterRectangle) {
        const float r1 = Draw();
        const float r2 = Draw();
        x = r2 * w - w / 2;
        y = r1 * h - h / 2;
    } else if (m_EmitterType == EmitterEllipse && outline) {
        // The angle runs from 0 to 6.29 radians, just past one full turn.
        const float a = Draw() * 6.29f;
        x = std::cos(a) * w / 2;
        y = std::sin(a) * h / 2;
    } else if (m_EmitterType == EmitterEllipse) {
        // Up to three uniform points in the bounding box are tried for one inside the ellipse. If
        // all three miss, the point is taken on a vertical chord at a random x over the upper
        // half-turn, uniform in y along that chord.
        bool inside = false;
        for (int attempt = 0; attempt < 3 && !inside; ++attempt) {
            const float r1 = Draw();
            const float r2 = Draw();
            x = r2 * w - w / 2;
            y = r1 * h - h / 2;
            inside = y * y / ((h / 2) * (h / 2)) + x * x / ((w / 2) * (w / 2)) <= 1;
        }
        if (!inside) {
            const float v = Draw() * 3.145f;
            x = std::cos(v) * w / 2;
            const float y0 = std::fabs(std::sin(v) * h / 2);
            y = y0 - Draw() * 2 * y0;
        }
    }

    // d keeps the offset's length and (nx, ny) its approximate direction; rotating the direction
    // and scaling it back by d turns the offset by the emitter rotation.
    const float d = std::sqrt(x * x + y * y);
    float nx, ny;
    Normalise(x, y, nx, ny);
    const float c = m_EmitterCos;
    const float s = m_EmitterSin;
    float baseX = m_X, baseY = m_Y;
    // With a previous position, the base slides from the current position at t = 0 toward the
    // previous one as t nears 1, so one call's particles lie along the last move.
    if (m_HasPrevPos) {
        baseX = m_X + t * (m_PrevX - m_X);
        baseY = m_Y + t * (m_PrevY - m_Y);
    }
    p.X = baseX + (c * nx + s * ny) * d;
    p.Y = baseY + (c * ny - s * nx) * d;
    p.EmissionX = p.X;
    p.EmissionY = p.Y;

    p.RadialAcc = Between(m_RadialMin, m_RadialMax);
    p.Gravity = Between(m_GravityMin, m_GravityMax);
    p.Wind = (m_Flags & ParticleFlagWind) ? Between(m_WindMin, m_WindMax) : 0.0f;
    p.TangentialAcc = Between(m_TangentialMin, m_TangentialMax);
    // Direction 0 moves toward -y and positive angles turn toward +x, as the sin and -cos below
    // show; the spread is centred on it, so direction 0 with spread 1 gives -0.5 to 0.5 rad.
    const float angle = m_Direction + m_MotionAngle + m_AngleShift - m_Spread / 2 + Draw() * m_Spread;
    const float speed = Between(m_SpeedMin, m_SpeedMax);
    p.VelocityX = std::sin(angle) * speed;
    p.VelocityY = -std::cos(angle) * speed;
    p.Life = Between(m_LifeMin, m_LifeMax);
    // Each curve runs from start to middle in the first half of life and from middle to end in the
    // second; a life of 0 gives zero rates through Rate.
    const float half = p.Life / 2;

    float offset[4];
    // Offsets are drawn in the order alpha, red, green, blue, and the values below in the order
    // alpha, red, blue, green; these orders fix which draw feeds which channel. Each offset is
    // truncated to a whole number.
    for (int channel : {ChannelAlpha, ChannelRed, ChannelGreen, ChannelBlue})
        offset[channel] = static_cast<float>(misc::TruncateToInt(Draw() * m_Color.Offset[channel]));
    for (int channel : {ChannelAlpha, ChannelRed, ChannelBlue, ChannelGreen}) {
        float& value = *ChannelOf(p, channel);
        value = m_Color.Start[channel] +
                (m_Color.Middle[channel] - m_Color.Start[channel]) * m_Color.Variation[channel] * Draw() +
                offset[channel];
        // The first-half rate aims at the middle colour plus the same offset: start 0, middle 200,
        // offset 20 and a start value of 20 give 200/half per ms. The second half moves by end
        // minus middle, without the offset.
        p.ColorRate[0][channel] = Rate(offset[channel] + m_Color.Middle[channel] - value, half);
        p.ColorRate[1][channel] = Rate(m_Color.End[channel] - m_Color.Middle[channel], half);
    }

    p.ScaleX = m_ScaleX;
    p.ScaleY = m_ScaleY;

    // Size follows the colour scheme: a random offset carried to the middle, a variation toward
    // the middle, and a second-half rate from middle to end.
    const float sizeOffset = Draw() * m_Size.Offset;
    p.Size = m_Size.Start + (m_Size.Middle - m_Size.Start) * m_Size.Variation * Draw() + sizeOffset;
    p.SizeRate[0] = Rate(sizeOffset + m_Size.Middle - p.Size, half);
    p.SizeRate[1] = Rate(m_Size.End - m_Size.Middle, half);

    const float spinOffset = Draw() * m_Spin.Offset;
    float sign = 1;
    // With random spin, a second draw above 0.5 reverses the spin rates of both halves; without
    // the flag no draw is made, which shifts every later draw.
    if ((m_Flags & ParticleFlagRandomSpin) && Draw() > 0.5f) sign = -1;
    // Spin starts from the motion angle and angle shift of the emission, so particles from a
    // moving emitter start turned with it.
    const float base = m_Spin.Start + m_MotionAngle + m_AngleShift;
    p.Angle = base + (m_Spin.Middle - m_Spin.Start) * m_Spin.Variation * Draw() + spinOffset;
    p.SpinRate[0] = sign * Rate(spinOffset + m_Spin.Middle + m_MotionAngle + m_AngleShift - p.Angle, half);
    p.SpinRate[1] = sign * Rate(m_Spin.End - m_Spin.Middle, half);
    SetRotation(p, p.Angle);

    const CAnimatedTexture* texture = m_Texture.Get();
    // A random frame starts each particle at a random point of the animation; otherwise the phase
    // from Emit lines it up with the start of the cycle.
    p.TextureTime = (m_Flags & ParticleFlagRandomFrame) ? Draw() * (texture ? texture->AnimTime : 0.0f) : phase;
}

// Moves every live particle by dt ms, drops those past their life and records the bounding box of
// the survivors; velocities are per second, hence s = dt / 1000.
void CParticleSystem::UpdateParticles(float dt)
{
    const float s = dt / 1000.0f;
    // With no live particle, the bounds come out as zero at the origin.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (unsigned i = 0; i < m_Count;) {
        Particle& p = m_Pool[i];
        p.Age += dt;
        if (p.Age > p.Life) {
            // Order is not kept: the last live particle fills the gap.
            p = m_Pool[m_Count - 1];
            // i is not advanced, so the particle moved into slot i is aged and moved in this same
            // pass.
            --m_Count;
            continue;
        }
        // E.g. a life of 800 ms switches to the second-half rates from age 400.
        const int half = p.Age < p.Life * 0.5f ? 0 : 1;
        p.Angle += p.SpinRate[half] * dt;
        p.Size += p.SizeRate[half] * dt;
        // The matrix is rebuilt only once the angle has moved more than m_RotationThreshold since
        // it was last built, which saves a sine and cosine for most frames.
        if (std::fabs(p.MatrixAngle - p.Angle) > m_RotationThreshold) SetRotation(p, p.Angle);
        for (int channel = 0; channel < 4; ++channel) *ChannelOf(p, channel) += p.ColorRate[half][channel] * dt;

        float nx, ny;
        // The radial direction points away from the emitter's current position or, without the
        // flag, away from the particle's own emission point, which MoveTo shifts with the emitter.
        if (m_Flags & ParticleFlagRadialFromEmitter) Normalise(p.X - m_X, p.Y - m_Y, nx, ny);
        else Normalise(p.X - p.EmissionX, p.Y - p.EmissionY, nx, ny);
        // Tangential acceleration acts along the radial direction turned a quarter turn: with
        // radial (1, 0) it pushes along (0, 1).
        const float accX = nx * p.RadialAcc - ny * p.TangentialAcc;
        const float accY = ny * p.RadialAcc + nx * p.TangentialAcc;

        float windX = 0, windY = 0;
        if (m_Flags & ParticleFlagWind) {
            float factor = p.Wind;
            // Wind and gravity can scale with size, multiplied or, with the div flag, divided; a
            // size at or below 0.00001 then gets no force instead of a huge one.
            if (m_Flags & ParticleFlagWindBySize) {
                if (!(m_Flags & ParticleFlagWindDivBySize)) factor *= p.Size;
                else if (p.Size > 0.00001f) factor /= p.Size;
                else factor = 0;
            }
            windX = factor * m_WindX;
            windY = factor * m_WindY;
        }
        p.VelocityX += s * (windX + accX);
        p.VelocityY += s * (windY + accY);

        float gravity = p.Gravity;
        if (m_Flags & ParticleFlagGravityBySize) {
            if (!(m_Flags & ParticleFlagGravityDivBySize)) gravity *= p.Size;
            else if (p.Size > 0.00001f) gravity /= p.Size;
            else gravity = 0;
        }
        // Gravity acts along y only.
        p.VelocityY += s * gravity;

        // Position moves with the velocity already updated, so a change of velocity acts within
        // the same step.
        p.X += s * p.VelocityX;
        p.Y += s * p.VelocityY;
        if (first) {
            minX = maxX = p.X;
            minY = maxY = p.Y;
            first = false;
        } else {
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        ++i;
    }
    // The bounds are x, y, width and height of the survivors.
    m_Bounds[0] = minX;
    m_Bounds[1] = minY;
    m_Bounds[2] = std::fabs(maxX - minX);
    m_Bounds[3] = std::fabs(maxY - minY);
    // The system age grows with every step, even with no live particle; Emit and IsDead compare it
    // with system_life_time.
    m_SystemAge += dt;
}

// Each pool record's emission point moves by the emitter's delta, and with move-with-emitter so
// does its position; records past m_Count shift too, as the whole pool is walked.
void CParticleSystem::MoveTo(float x, float y)
{
    const float dx = x - m_X;
    const float dy = y - m_Y;
    const bool withEmitter = (m_Flags & ParticleFlagMoveWithEmitter) != 0;
    for (Particle& p : m_Pool) {
        p.EmissionX += dx;
        p.EmissionY += dy;
        if (withEmitter) {
            p.X += dx;
            p.Y += dy;
        }
    }
    // The motion angle is acos(dy / length), negated for moves toward +x: a move of (3, 0) gives
    // -pi/2. Moves of at most 0.0001 on both axes count as standing still.
    if ((m_Flags & ParticleFlagFollowMotion) && (std::fabs(dx) > 0.0001f || std::fabs(dy) > 0.0001f)) {
        m_MotionAngle = std::acos(dy / std::sqrt(dx * dx + dy * dy));
        if (dx > 0) m_MotionAngle = -m_MotionAngle;
    } else {
        m_MotionAngle = 0;
    }
    UpdateEmitterRotation();
    // The first move records the new position as the previous one, so its emission leaves no
    // trail; later moves keep the position just left.
    if (m_HasPrevPos) {
        m_PrevX = m_X;
        m_PrevY = m_Y;
    } else {
        m_PrevX = x;
        m_PrevY = y;
    }
    m_HasPrevPos = true;
    m_X = x;
    m_Y = y;
}

// Draws the live particles with additive or normal blending according to the flag, each inside its
// own saved renderer state so that its rotation does not carry over to the next.
void CParticleSystem::Render(CRenderer* renderer) const
{
    const core::CTimer* timer = m_Timer.Get();
    if (!timer || !renderer) return;
    const CAnimatedTexture* texture = m_Texture.Get();
    CRenderer::StateGuard outer(*renderer);
    renderer->SetBlendMode((m_Flags & ParticleFlagAdditive) ? CRenderer::BlendAdditive : CRenderer::BlendNormal);
    const float time = timer->GetTime();
    // The budget is in pixels: kMaxFillWindows times the renderer's width times its height, e.g.
    // 16 × 800 × 600 = 7,680,000.
    const double budget = kMaxFillWindows * double(renderer->GetWidth()) * double(renderer->GetHeight());
    double filled = 0;
    // Walks from the last live record down to the first; a missing texture skips the particles but
    // not the emitter outline.
    for (unsigned i = m_Count; texture && i-- > 0;) {
        const Particle& p = m_Pool[i];
        if (p.Size < 0) continue;
        // The quad is the frame-0 rectangle scaled by the particle's scale and size and centred on
        // its position; negative sizes were skipped just above.
        const float w = m_TexRect[2] * p.ScaleX * p.Size;
        const float h = m_TexRect[3] * p.ScaleY * p.Size;
        // A quad of no size, or of sizes that are not numbers, draws nothing.
        if (!(std::fabs(w) > 0 && std::fabs(h) > 0)) continue;
        const misc::Rect<float> quad(p.X - w / 2, p.Y - h / 2, w, h);
        Color color(misc::TruncateToInt(p.Red), misc::TruncateToInt(p.Green), misc::TruncateToInt(p.Blue),
                    misc::TruncateToInt(p.Alpha));
        color.Clamp();
        CRenderer::StateGuard inner(*renderer);
        const misc::Matrix<float> rotation(p.Rotation[0], p.Rotation[1], p.Rotation[2], p.Rotation[3], p.Rotation[4],
                                           p.Rotation[5], p.Rotation[6], p.Rotation[7], p.Rotation[8]);
        // The rotation turns about the particle's centre: a translation to the origin, the
        // rotation, then a translation back.
        renderer->ApplyMatrix(misc::MatrixTranslation(-p.X, -p.Y) * rotation * misc::MatrixTranslation(p.X, p.Y));
        // Coverage is measured with the rotation already applied, and a particle covering no
        // pixels is neither drawn nor counted.
        const double covered = renderer->CoveredPixels(quad);
        if (covered == 0) continue;
        filled += covered;
        // Once the budget is passed, this particle and every lower-indexed one go undrawn, which
        // is the i + 1 in the message; the flag limits the warning to the first overflow.
        if (filled > budget) {
            if (!m_FillLimitLogged)
                core::GetGraphicsLog().LogFormat(
                    core::CLogClient::Warning,
                    L"Particle system \"%s\": its particles would fill the window more than %s times over in one "
                    L"frame; %u of them are not drawn",
                    m_DescriptionId.GetString(), misc::NumberText(kMaxFillWindows), i + 1);
            m_FillLimitLogged = true;
            break;
        }
        // The frame comes from the particle's texture time plus the timer's current time.
        renderer->RenderTexture(texture->GetTexture(p.TextureTime + time), quad, misc::Rect<int>(), color);
    }
    if (m_Flags & ParticleFlagShowEmitter) {
        CRenderer::StateGuard emitter(*renderer);
        // The outline is turned by the negative emitter angle about the emitter's centre and drawn
        // after the particles, on top of them.
        renderer->ApplyMatrix(misc::MatrixRotation(-m_EmitterAngle, m_X, m_Y));
        const float left = m_X - m_EmitterWidth / 2, right = m_X + m_EmitterWidth / 2;
        const float top = m_Y - m_EmitterHeight / 2, bottom = m_Y + m_EmitterHeight / 2;
        const Color white(255, 255, 255, 255);
        renderer->RenderLine({left, top}, {right, top}, white);
        renderer->RenderLine({right, top}, {right, bottom}, white);
        renderer->RenderLine({right, bottom}, {left, bottom}, white);
        renderer->RenderLine({left, bottom}, {left, top}, white);
    }
}

}  // namespace vorn::graphics
