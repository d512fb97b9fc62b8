/*
 * Wraps one particle system as a clip object. SetParticle loads the system from its settings
 * description and pre-simulates it by the advance time. It then records the loaded emission and
 * emitter size as the base values that every later contour change is measured against. SetPoly
 * turns the contour into two ratios and, depending on the fixed-emitter and scaled-particle flags,
 * applies them as emission, particle scale or emitter size. Draw adds whatever transform the
 * system itself does not carry. Load reads the advance time before SetParticle and the flags
 * before one final SetPoly, so each setting takes effect once in the right order.
 */
#include "anim/ParticleObject.h"

#include <algorithm>
#include <cmath>

#include "anim/ClipValueReader.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "core/XmlElement.h"
#include "graphics/Renderer.h"

namespace vorn::misc::anim {

namespace {

// Pre-simulation step length: an advance time of 1000 ms is simulated as Advance(1000, 20), which
// is 50 steps.
constexpr float kAdvanceStepMs = 20;

// The description with the id under "Particles", or the shared empty group.
core::SettingsGroupPtr FindDescription(const std::wstring& id)
{
    core::CApplicationBase* application = core::GetApplication();
    // Without an application there are no settings to search, so the system loads from the empty
    // group.
    if (!application) return core::CSettingsGroup::Empty();
    return application->GetSettings().GetChild(L"Particles")->GetChildByAttribute(L"particle", L"id", id, true);
}

}  // namespace

CParticleObject::CParticleObject(const std::string& particleId)
{
    // Pushes the default position, angle and contour into the system before any description is
    // loaded.
    SetFixEmitter(true);
    // The clip reader makes the object before it reads "p_id": an empty id
    // looks nothing up, so no description fault is logged for it.
    if (!particleId.empty()) SetParticle(particleId);
}

Vector<float> CParticleObject::BaseSize() const
{
    // Clamped so that tiny or empty emitters do not give huge ratios: an emitter of 20 x 80 gives
    // a base of 50 x 80.
    return Vector<float>(std::max(kMinBaseSize, m_BaseEmitterSize.X), std::max(kMinBaseSize, m_BaseEmitterSize.Y));
}

void CParticleObject::SetParticle(const std::string& particleId)
{
    // Cleared first so that particles and settings of a previous description do not carry over.
    m_System.Reset();
    const std::wstring id = ToWide(particleId, kSystemCodePage);
    try {
        m_System.Load(*FindDescription(id));
    } catch (const core::BadCast& e) {
        // What was read before the bad number stays; the object goes on with it.
        if (const core::BadCast::Attribute* bad = e.GetAttribute())
            core::GetMiscLog().LogFormat(core::CLogClient::Error, L"Particle description \"%s\": %s", id,
                                         core::BadCast::Describe(e, bad->element, bad->id));
        else core::GetMiscLog().LogFormat(core::CLogClient::Error, L"Not a number in particle description \"%s\"", id);
    }
    // Stored even when the load failed or found nothing, so GetResourceId and saving keep the
    // requested id.
    m_ParticleId = particleId;
    // Uses whatever advance time is set now, which is why Load assigns m_AdvanceTime before
    // calling this.
    m_System.Advance(static_cast<float>(m_AdvanceTime), kAdvanceStepMs);
    // Captured from the description before any contour scaling, because SetPoly later overwrites
    // the system's own emission and emitter size.
    m_BaseEmission = m_System.GetEmission();
    m_BaseEmitterSize = m_System.GetEmiterSize();
}

int CParticleObject::LimitAdvanceTime(int ms, const std::string& owner)
{
    // Values at or below the limit, negative ones included, pass unchanged; 90000 is logged and
    // becomes 60000.
    if (ms <= kMaxAdvanceTime) return ms;
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Advance time %d ms of particle object \"%s\" is above %d ms; %d ms is used", ms,
                                 ToWide(owner, kSystemCodePage), kMaxAdvanceTime, kMaxAdvanceTime);
    return kMaxAdvanceTime;
}

void CParticleObject::SetAdvanceTime(int ms)
{
    m_AdvanceTime = LimitAdvanceTime(ms, GetId());
}

void CParticleObject::SetFixEmitter(bool fix)
{
    m_FixEmitter = fix;
    // Re-applies position, angle and contour under the new mode. SetPosition only moves the system
    // for a fixed emitter, SetAngle switches the angle shift, and SetPoly redistributes the
    // ratios.
    SetPosition(GetPos());
    m_System.DropOldPos();
    SetAngle(GetAngle());
    SetPoly(GetPoly());
}

void CParticleObject::SetScaleParticles(bool scale)
{
    m_ScaleParticles = scale;
    SetPoly(GetPoly());
}

void CParticleObject::SetPoly(const Poly<4>& poly)
{
    const Vector<float> base = BaseSize();
    // Only the corners at indices 0 and 2 are read: a contour from (-50, -25) to (50, 25) with a
    // base of 50 x 50 gives ratios 2 and 1.
    m_Ratio.X = std::fabs(poly.Point(2).X - poly.Point(0).X) / base.X;
    m_Ratio.Y = std::fabs(poly.Point(2).Y - poly.Point(0).Y) / base.Y;
    if (!m_ScaleParticles) {
        // Emission grows with the area ratio: a base emission of 10 with ratios 2 and 1 becomes
        // 20.
        m_System.SetEmission(m_BaseEmission * m_Ratio.X * m_Ratio.Y);
        m_System.SetParticleScale(1, 1);
    } else if (m_FixEmitter) {
        m_System.SetParticleScale(m_Ratio.X, m_Ratio.Y);
    } else {
        // The drawing transform scales the whole effect instead.
        m_System.SetEmission(m_BaseEmission);
        m_System.SetParticleScale(1, 1);
        m_System.SetEmiterSize(m_BaseEmitterSize);
    }
    // Example: ratios 2 and 1 on a base emitter of 40 x 60 give an emitter of 80 x 60. It uses the
    // raw base size, not the clamped one.
    if (m_FixEmitter || !m_ScaleParticles)
        m_System.SetEmiterSize(Vector<float>(m_Ratio.X * m_BaseEmitterSize.X, m_Ratio.Y * m_BaseEmitterSize.Y));
}

Poly<4> CParticleObject::GetPoly() const
{
    const Vector<float> base = BaseSize();
    // Width is base times ratio, so SetPoly(GetPoly()) reproduces the same ratios and only
    // re-applies them under the current flags.
    const float w = base.X * m_Ratio.X / 2;
    const float h = base.Y * m_Ratio.Y / 2;
    Poly<4> poly;
    poly.Point(0) = Vector<float>(-w, -h);
    poly.Point(1) = Vector<float>(w, -h);
    poly.Point(2) = Vector<float>(w, h);
    poly.Point(3) = Vector<float>(-w, h);
    return poly;
}

void CParticleObject::ResetPoly()
{
    // With ratios of 1 the contour is exactly BaseSize.
    m_Ratio = Vector<float>(1, 1);
    SetPoly(GetPoly());
}

void CParticleObject::SetAngle(float angle)
{
    m_Angle = angle;
    // A free emitter gets its rotation from Draw's matrix, so a shift here would turn it twice.
    m_System.SetAngleShift(m_FixEmitter ? angle : 0.0f);
}

void CParticleObject::SetAdditiveBlend(bool additive)
{
    const int flag = graphics::CParticleSystem::ParticleFlagAdditive;
    const int flags = m_System.GetFlags();
    // Sets or clears only the additive bit and keeps all other flags.
    m_System.SetFlags(additive ? flags | flag : flags & ~flag);
}

bool CParticleObject::IsAdditiveBlend() const
{
    return (m_System.GetFlags() & graphics::CParticleSystem::ParticleFlagAdditive) != 0;
}

void CParticleObject::Reload()
{
    m_System.SetTexture(m_System.GetTextureId().GetString());
}

void CParticleObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    // The owner name is used only in log messages: the group's id when present, otherwise the
    // current one.
    const std::string owner = group.IsValue(L"id") ? ToNarrow(group.GetValue(L"id"), kSystemCodePage) : GetId();
    const CClipValueReader reader(L"particle object \"" + ToWide(owner, kSystemCodePage) + L"\"");
    std::wstring particleId = ToWide(m_ParticleId, kSystemCodePage);
    // Without "p_id" the current particle id is reloaded.
    if (group.IsValue(L"p_id")) particleId = group.GetValue(L"p_id");
    int advanceTime = m_AdvanceTime;
    // Set before SetParticle so the pre-simulation uses the loaded time; an unreadable value keeps
    // the old one.
    if (reader.GetInt(group, L"adv_time", advanceTime)) m_AdvanceTime = LimitAdvanceTime(advanceTime, owner);
    SetParticle(ToNarrow(particleId, kSystemCodePage));
    // A missing attribute, or any text other than "true", means false; the same holds for "scale".
    SetFixEmitter(group.GetValue(L"fix_emit") == L"true");
    // Assigned directly, because the SetPoly below applies both flags together.
    m_ScaleParticles = group.GetValue(L"scale") == L"true";
    SetPoly(GetPoly());
    CClipObject::Load(group, helper);
}

void CParticleObject::Play()
{
    // Only a stopped effect restarts; resuming from a pause keeps the particles in flight.
    if (GetAnimationState() == AnimationStateStoped) {
        m_System.Reset();
        m_System.Advance(static_cast<float>(m_AdvanceTime), kAdvanceStepMs);
    }
    CClipObject::Play();
}

void CParticleObject::SetPosition(const Vector<float>& pos)
{
    m_Position = pos;
    // A free emitter keeps its own location; Draw translates it to m_Position instead.
    if (m_FixEmitter) m_System.SetLocation(pos.X, pos.Y);
}

void CParticleObject::Draw(graphics::CRenderer& renderer)
{
    if (!IsVisible()) return;
    graphics::CRenderer::StateGuard guard(renderer);
    // The object's colour multiplies the colour already set on the renderer.
    renderer.SetColor(renderer.GetColor() * m_Color);
    const Vector<float> emitter = m_System.GetPosition();
    const float flipX = (m_FlipFlags & FlipHorizontal) ? -1.0f : 1.0f;
    const float flipY = (m_FlipFlags & FlipVertical) ? -1.0f : 1.0f;
    if (!m_FixEmitter) {
        // Moves the emitter location to the origin, rotates it by the object's angle, optionally
        // scales it by the signed ratios, and then translates it to the object's position.
        Matrix<float> transform = MatrixTranslation(-emitter.X, -emitter.Y) * MatrixRotation(m_Angle);
        if (m_ScaleParticles) transform = transform * MatrixScale(flipX * m_Ratio.X, flipY * m_Ratio.Y);
        renderer.ApplyMatrix(transform * MatrixTranslation(m_Position.X, m_Position.Y));
    } else if (m_FlipFlags & (FlipHorizontal | FlipVertical)) {
        // A fixed emitter is already placed and turned, so it only needs mirroring about the
        // emitter location.
        renderer.ApplyMatrix(MatrixTranslation(-emitter.X, -emitter.Y) * MatrixScale(flipX, flipY) *
                             MatrixTranslation(m_Position.X, m_Position.Y));
    }
    m_System.Render(&renderer);
}

void CParticleObject::SaveAttributes(CXmlElement& element) const
{
    CClipObject::SaveAttributes(element);
    // The particle id rather than the description's: equal when one was
    // found, and an id no description has yet is not lost on saving.
    element.AttrText("p_id", ToWide(m_ParticleId, kSystemCodePage));
    element.Attr("fix_emit", m_FixEmitter);
    element.Attr("adv_time", m_AdvanceTime);
    element.Attr("scale", m_ScaleParticles);
}

}  // namespace vorn::misc::anim
