/*
 * Gives a clip object its keyed animation on top of CAnimatedObject. Load reads the attributes,
 * the "kp" key records and the "sd" sounds, and Interpolate computes the states between keys,
 * taking the path coefficient the short way round a closed path. ApplyState puts a state on the
 * object, snapping its position to the path when asked, and while playing it starts the sounds of
 * the keys passed since the last apply. The ids of playing sounds are kept so that pause, mute and
 * stop reach them, and Save writes back the same attributes Load reads.
 */
#include "anim/ClipObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "anim/ClipValueReader.h"
#include "anim/PathObject.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/CheckedNumber.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/Timer.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "sound/AudioManager.h"

namespace vorn::misc::anim {

namespace {

// Null once the application is gone or when it has no audio.
sound::CAudioManager* Audio()
{
    core::CApplicationBase* application = core::GetApplication();
    // Null when there is no application or it has no audio; every sound call below then does
    // nothing.
    return application ? application->GetAudioManager() : nullptr;
}

// The absolute value, its whole part dropped above 1.001; mirrored for negatives.
float NormalizeCoef(float v)
{
    // Examples: 0.4 stays 0.4, 2.25 gives 0.25, -0.25 gives 0.75 and -2.25 gives 0.75. A value of
    // 1.0005 stays 1.0005, since it is inside the tolerance.
    float w = std::fabs(v);
    if (w > 1.001f) w -= std::trunc(w);
    return v < 0 ? 1 - w : w;
}

int32_t InterpolateChannel(int32_t from, int32_t to, float coef)
{
    // Computed in double, so the difference of two int32 values cannot overflow. From 0 to 255 at
    // 0.5 gives 127.5 before it is made an int.
    return TruncateToInt((static_cast<double>(to) - from) * coef + from);
}

std::wstring Owner(const std::string& id)
{
    return L"clip object \"" + ToWide(id, kSystemCodePage) + L"\"";
}

}  // namespace

CClipObject::CClipObject() = default;

CClipObject::CClipObject(const CClipObject& other) = default;

CClipObject& CClipObject::operator=(const CClipObject& other) = default;

CClipObject::~CClipObject()
{
    // Destroying an object silences the sounds it started.
    StopSounds();
}

void CClipObject::Interpolate(float coef, CClipObjectState& out)
{
    // With no current key, out is left as it was; with no next key, out gets the current key's
    // state.
    if (!m_CurrentKey) return;
    const CClipObjectState& c = m_CurrentKey->State;
    if (!m_NextKey) {
        out = c;
        return;
    }
    const CClipObjectState& n = m_NextKey->State;
    out.Pos = c.Pos + (n.Pos - c.Pos) * coef;
    for (int i = 0; i < 4; ++i) out.Poly.Point(i) = c.Poly.Point(i) + (n.Poly.Point(i) - c.Poly.Point(i)) * coef;
    out.Angle = c.Angle + (n.Angle - c.Angle) * coef;
    out.Color = graphics::Color(
        InterpolateChannel(c.Color.Red, n.Color.Red, coef), InterpolateChannel(c.Color.Green, n.Color.Green, coef),
        InterpolateChannel(c.Color.Blue, n.Color.Blue, coef), InterpolateChannel(c.Color.Alpha, n.Color.Alpha, coef));
    out.Color.Clamp();
    // The flags jump at the end of the span, not in its middle.
    out.FlipFlags = coef < 0.999f ? c.FlipFlags : n.FlipFlags;
    out.Coef = InterpolateCoef(c.Coef, n.Coef, coef);
}

float CClipObject::InterpolateCoef(float from, float to, float coef) const
{
    const float b = NormalizeCoef(from);
    const float e = NormalizeCoef(to);
    // Only an open path interpolates in a straight line. Without a path, or on a closed one, the
    // coefficient wraps.
    if (const CPathObject* path = GetPath(); path && !path->IsClosed()) return b + (e - b) * coef;
    // Round the end of the path, whichever way is shorter.
    const float forward = b <= e && e <= 1.001f ? e - b : e + (1 - b);
    const float backward = 0 <= e && e <= b ? b - e : b + (1 - e);
    return NormalizeCoef(backward > forward ? b + forward * coef : b - backward * coef);
}

void CClipObject::ApplyState(const CClipObjectState& state)
{
    // When the object is snapped to a path, the position comes from the state's coefficient, and
    // the state's Pos is not used.
    if (const CPathObject* path = GetPath(); m_SnapToPath && path)
        SetPosition(path->GetPathData().GetPosByCoef(state.Coef));
    else SetPosition(state.Pos);
    SetPoly(state.Poly);
    SetAngle(state.Angle);
    SetColor(state.Color);
    SetFlipFlags(state.FlipFlags);
    // The restart mark is used by one apply only.
    const bool restarted = std::exchange(m_Restarted, false);
    // Key sounds start only while playing, so applies while paused or stopped stay silent.
    if (GetAnimationState() == AnimationStatePlaying) PlayKeySounds(restarted);
}

void CClipObject::PlayKeySounds(bool restarted)
{
    // A restart counts as having run forward, whatever the last direction was.
    const bool wasForward = restarted || m_RunningForward;
    const bool directionForward = GetAnimationDirection() == AnimationDirectionForward;
    const KeyStates& keys = GetKeyStateList();
    // The period is the last key's time; with no keys it is 0.
    const long long period = keys.empty() ? 0 : keys.back().Time;
    bool forward = directionForward;
    // In ping-pong the direction comes from the timer: r is its time modulo two periods, and the
    // first half runs forward. Example: period 1000 and timer 1500 give r 1500, so a forward
    // animation is running backward.
    if (GetAnimationType() == AnimationTypePingPong) {
        long long r = 0;
        if (period != 0) {
            constexpr long long kFar = 1000000000000000LL;
            const double t = GetTimer() ? static_cast<double>(GetTimer()->GetTime()) : 0.0;
            r = CheckWhole<long long>(t, -kFar, kFar).Value % (2 * period);
        }
        forward = directionForward ? r <= period : r > period;
    }
    m_RunningForward = forward;
    // A restart counts from time 0, as after a load: keys of the earlier run stay silent.
    const long long f = restarted ? 0 : GetLastTime();
    const long long e = GetTime();

    for (const KeyState& key : keys) {
        const std::string name = GetSound(key.Time);
        if (name.empty()) continue;
        const long long c = key.Time;
        bool start;
        // A key plays when its time lies in the span just passed. Going forward from f 100 to e
        // 300, a key at 200 plays and one at 100 does not, having played before. If the loop
        // wrapped from f 900 to e 50, keys after 900 and at or before 50 play. After a restart f
        // is 0, so at e 16 a key at 0 plays, once.
        if (forward) {
            if (f < c && c <= e) start = true;
            else if (e == 0) start = false;
            else if (wasForward && e < f)  // the loop wrapped
                start = c > f || c <= e;
            else if (!wasForward)  // ping-pong turned at the start
                start = c < f || c <= e;
            else start = c == 0 && f == 0;
        } else {
            // Backward mirrors the forward case: a key plays when e ≤ c < f, nothing plays when e
            // equals the period, and the wrap and turn cases swap ends.
            if (e <= c && c < f) start = true;
            else if (e == period) start = false;
            else if (!wasForward && e > f)  // the loop wrapped
                start = c >= e || c < f;
            else if (wasForward)  // ping-pong turned at the end
                start = c > f || c >= e;
            else start = c == period && f == period;
        }
        if (start) StartSound(name);
    }
}

void CClipObject::StartSound(const std::string& name)
{
    sound::CAudioManager* audio = Audio();
    if (!audio) return;
    // Disabled sounds still start, at volume 0, so unmuting can raise them. An id of 0 means
    // nothing started, and it is not kept.
    const unsigned id = audio->Play(ToWide(name, kSystemCodePage), -2, m_SoundsDisabled ? 0.0f : -2.0f, -2, -2, -2);
    if (id == 0) return;
    m_PlayingSounds.push_back(id);
    // Each start also drops the ids of sounds that have ended, so the list does not grow with
    // every key.
    PruneSounds();
}

void CClipObject::PruneSounds()
{
    sound::CAudioManager* audio = Audio();
    if (!audio) return;
    // Keeps only the ids the audio manager still knows.
    m_PlayingSounds.erase(std::remove_if(m_PlayingSounds.begin(), m_PlayingSounds.end(),
                                         [audio](unsigned id) { return !audio->IsSound(id); }),
                          m_PlayingSounds.end());
}

void CClipObject::StopSounds()
{
    sound::CAudioManager* audio = Audio();
    if (!audio) return;
    PruneSounds();
    for (unsigned id : m_PlayingSounds) audio->Stop(id, 0);
}

std::string CClipObject::GetSound(int time) const
{
    const auto found = m_Sounds.find(time);
    return found == m_Sounds.end() ? std::string() : found->second;
}

void CClipObject::DisableSounds(bool disable)
{
    // With the same flag there is nothing to do. Otherwise each sound still playing goes to 0, or
    // back to the volume of its type.
    if (disable == m_SoundsDisabled) return;
    m_SoundsDisabled = disable;
    sound::CAudioManager* audio = Audio();
    if (!audio) return;
    PruneSounds();
    for (unsigned id : m_PlayingSounds) audio->SetVolume(id, disable ? 0.0f : audio->GetTypeVolume(id), 0, 0);
}

void CClipObject::SetTime(int time, bool update)
{
    CAnimatedObject::SetTime(time, update);
}

void CClipObject::Play()
{
    if (sound::CAudioManager* audio = Audio()) {
        PruneSounds();
        // Sounds resume only from a pause; the state is checked before CAnimatedObject::Play runs.
        if (GetAnimationState() == AnimationStatePaused)
            for (unsigned id : m_PlayingSounds) audio->Pause(id, false);
    }
    CAnimatedObject::Play();
}

void CClipObject::Pause()
{
    CAnimatedObject::Pause();
    if (sound::CAudioManager* audio = Audio()) {
        PruneSounds();
        for (unsigned id : m_PlayingSounds) audio->Pause(id, true);
    }
}

void CClipObject::Stop()
{
    CAnimatedObject::Stop();
    StopSounds();
    // The next apply counts keys from time 0 and as running forward, so the key at 0 sounds again.
    m_Restarted = true;
    m_RunningForward = true;
}

void CClipObject::AddFlipFlags(int flags)
{
    SetFlipFlags(GetFlipFlags() | flags);
}

void CClipObject::RemFlipFlags(int flags)
{
    SetFlipFlags(GetFlipFlags() & ~flags);
}

void CClipObject::SnapToPath(bool snap)
{
    if (snap == m_SnapToPath) return;
    m_SnapToPath = snap;
    // Switching snap on recomputes every key's coefficient from its position; switching it off
    // leaves the coefficients as they are.
    RecomputeCoefs();
}

void CClipObject::SetPath(CPathObject* path)
{
    if (path == GetPath()) return;
    m_Path = path;
    RecomputeCoefs();
}

void CClipObject::RecomputeCoefs()
{
    const CPathObject* pathObject = GetPath();
    // Does nothing without snap or without a path; otherwise each key's coefficient is overwritten
    // from its position.
    if (!m_SnapToPath || !pathObject) return;
    const CPath& path = pathObject->GetPathData();
    for (KeyState& key : GetKeyStateList()) key.State.Coef = path.GetCoefByPos(key.State.Pos);
}

void CClipObject::SetPos(const Vector<float>& pos)
{
    if (const CPathObject* pathObject = GetPath(); m_SnapToPath && pathObject) {
        const CPath& path = pathObject->GetPathData();
        // When snapped, the point is projected: to a coefficient on the path, then back to the
        // path's point at that coefficient.
        SetPosition(path.GetPosByCoef(path.GetCoefByPos(pos)));
    } else {
        SetPosition(pos);
    }
}

CClipObjectState CClipObject::GetState() const
{
    CClipObjectState state;
    state.Pos = GetPos();
    state.Poly = GetPoly();
    state.Angle = GetAngle();
    state.Color = GetColor();
    state.FlipFlags = GetFlipFlags();
    const CPathObject* path = GetPath();
    // The coefficient is 0 when the object is not snapped or has no path.
    state.Coef = m_SnapToPath && path ? path->GetPathData().GetCoefByPos(state.Pos) : 0;
    return state;
}

Location CClipObject::GetLocation() const
{
    return Location(GetPos(), GetPoly(), GetAngle());
}

bool CClipObject::IsContains(const Vector<float>& point) const
{
    return GetLocation().GetPoly().IsContains(point);
}

void CClipObject::Load(const core::CSettingsGroup& group, const LoadPathHelper& helper)
{
    // The sounds of the old keys are stopped before the keys are replaced.
    StopSounds();
    group.GetString(L"id", m_Id);
    const CClipValueReader reader(Owner(m_Id));
    // Read only when present; otherwise the earlier snap setting stays.
    if (group.IsValue(L"snap")) m_SnapToPath = group.GetValue(L"snap") == L"true";

    Vector<float> pos;
    reader.GetVector(group, L"p", pos);
    SetPos(pos);
    Poly<4> poly;
    reader.GetPoly(group, L"py", poly);
    SetPoly(poly);
    float angle = 0;
    reader.GetFloat(group, L"a", angle);
    SetAngle(angle);
    // An absent colour means 0, 0, 0, 0.
    graphics::Color color(0, 0, 0, 0);
    reader.GetColor(group, L"c", color);
    SetColor(color);
    SetAdditiveBlend(group.GetValue(L"add_b") == L"true");
    int flip = 0;
    reader.GetInt(group, L"flip", flip);
    SetFlipFlags(flip);
    m_UserFlags = 0;
    reader.GetInt(group, L"uflags", m_UserFlags);
    // Visible when "vis" is absent or "true".
    m_Visible = !group.IsValue(L"vis") || group.GetValue(L"vis") == L"true";
    int type = 0;
    reader.GetInt(group, L"at", type);
    SetAnimationType(type);
    int direction = 0;
    reader.GetInt(group, L"ad", direction);
    SetAnimationDirection(direction);
    // The resolver gives null for an empty or unknown path id, and the object then follows no
    // path.
    SetPath(helper(group.GetValue(L"path")));

    ClearKeyStates();
    // One record carries over from key to key: what a key lacks stays as the one before had it.
    KeyState key;
    KeyStates& keys = GetKeyStateList();
    for (const core::SettingsGroupPtr& child : group.GetChildren()) {
        if (child->GetId() != L"kp") continue;
        reader.GetInt(*child, L"t", key.Time);
        // Changed only when "itpl" is present.
        if (child->IsValue(L"itpl")) key.Interpolate = child->GetValue(L"itpl") == L"true";
        reader.GetVector(*child, L"p", key.State.Pos);
        reader.GetFloat(*child, L"k", key.State.Coef);
        reader.GetPoly(*child, L"py", key.State.Poly);
        reader.GetFloat(*child, L"a", key.State.Angle);
        reader.GetColor(*child, L"c", key.State.Color);
        reader.GetInt(*child, L"fl", key.State.FlipFlags);
        keys.push_back(key);
    }

    m_Sounds.clear();
    for (const core::SettingsGroupPtr& child : group.GetChildren()) {
        if (child->GetId() != L"sd") continue;
        int time = 0;
        reader.GetInt(*child, L"k", time);
        std::string name;
        child->GetString(L"id", name);
        // Keyed by time: a second sound at the same time replaces the first, and only a key at
        // exactly that time plays it.
        m_Sounds[time] = name;
    }
}

void CClipObject::Save(CXmlElement& parent) const
{
    // The element is named by the object's type and carries the attributes, then the key and sound
    // children.
    CXmlElement element(parent, GetType());
    SaveAttributes(element);
    SaveKeyStates(element);
}

void CClipObject::SaveKeyStates(CXmlElement& element) const
{
    for (const KeyState& key : GetKeyStateList()) {
        CXmlElement kp(element, "kp");
        kp.Attr("t", key.Time);
        kp.Attr("itpl", key.Interpolate);
        kp.Attr("p", XmlFormatVector(key.State.Pos));
        kp.Attr("k", key.State.Coef);
        kp.Attr("py", XmlFormatPoly(key.State.Poly));
        kp.Attr("a", key.State.Angle);
        kp.Attr("c", XmlFormatColor(key.State.Color));
        kp.Attr("fl", key.State.FlipFlags);
    }
    // Sounds are written in time order, as the map keeps them.
    for (const auto& [time, name] : m_Sounds) {
        CXmlElement sd(element, "sd");
        sd.Attr("k", time);
        sd.AttrText("id", ToWide(name, kSystemCodePage));
    }
}

void CClipObject::SaveAttributes(CXmlElement& element) const
{
    element.AttrText("id", ToWide(m_Id, kSystemCodePage));
    element.Attr("snap", m_SnapToPath);
    element.Attr("p", XmlFormatVector(GetPos()));
    element.Attr("py", XmlFormatPoly(GetPoly()));
    element.Attr("a", GetAngle());
    element.Attr("c", XmlFormatColor(GetColor()));
    element.Attr("add_b", IsAdditiveBlend());
    element.Attr("flip", GetFlipFlags());
    element.Attr("at", static_cast<int>(GetAnimationType()));
    element.Attr("ad", static_cast<int>(GetAnimationDirection()));
    element.Attr("uflags", m_UserFlags);
    element.Attr("vis", m_Visible);
    // Written only when there is a path, by its id, which Load resolves again.
    if (const CPathObject* path = GetPath()) element.AttrText("path", ToWide(path->GetId(), kSystemCodePage));
}

}  // namespace vorn::misc::anim
