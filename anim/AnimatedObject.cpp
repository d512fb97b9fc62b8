/*
 * Implements key-framed playback for CAnimatedObject. Each object owns a timer from the
 * application's time manager. GetTime maps that timer's milliseconds onto the key time line
 * according to animation type and direction. UpdateStateAtTime then finds the key span holding
 * that time and passes the held or interpolated state to ApplyState. Key editing keeps the list
 * sorted by time, which the span search relies on, and copy, assignment and destruction clone or
 * remove the timer so that each object keeps a timer of its own.
 */
#include "anim/AnimatedObject.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/CheckedNumber.h"
#include "core/TimeManager.h"
#include "core/Timer.h"

namespace vorn::misc::anim {

namespace {

// The timer's time truncated toward zero, saturated to the int range.
int TimerMs(const core::CTimer* timer)
{
    // A missing timer reads as time 0.
    return timer ? TruncateToInt(timer->GetTime()) : 0;
}

}  // namespace

template <class TState>
CAnimatedObject<TState>::CAnimatedObject(core::CTimer* parent)
{
    // Without an application, or when the time manager returns no timer, the object keeps a null
    // timer and every time it reads is 0.
    core::CApplicationBase* application = core::GetApplication();
    if (!application) return;
    m_Timer = application->GetTimeManager().AttachTimer(std::wstring(), parent);
    if (!m_Timer) return;
    // The timer is rewound and paused so that it agrees with the initial AnimationStateStoped
    // until Play is called.
    m_Timer->SetTime(0);
    m_Timer->Pause(true);
}

template <class TState>
CAnimatedObject<TState>::CAnimatedObject(const CAnimatedObject& other)
    : m_KeyStates(other.m_KeyStates),
      m_AnimationState(other.m_AnimationState),
      m_AnimationType(other.m_AnimationType),
      m_AnimationDirection(other.m_AnimationDirection),
      m_LastTime(other.m_LastTime),
      m_CurrentState(other.m_CurrentState)
{
    // The key pointers are not copied and stay null, since they would point into the source's
    // list. Without an application no timer is cloned.
    if (other.m_Timer && core::GetApplication())
        m_Timer = other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr);
}

template <class TState>
CAnimatedObject<TState>& CAnimatedObject<TState>::operator=(const CAnimatedObject& other)
{
    // Self-assignment returns early; otherwise DestroyTimer below would remove the very timer
    // about to be cloned.
    if (this == &other) return *this;
    m_KeyStates = other.m_KeyStates;
    m_AnimationState = other.m_AnimationState;
    m_AnimationType = other.m_AnimationType;
    m_AnimationDirection = other.m_AnimationDirection;
    m_LastTime = other.m_LastTime;
    m_CurrentState = other.m_CurrentState;
    // Any pointer left here would refer to records of the list just replaced.
    m_CurrentKey = m_NextKey = nullptr;
    // This object's own timer is removed before the clone replaces it, so it is not left behind in
    // the time manager.
    DestroyTimer();
    if (other.m_Timer && core::GetApplication())
        m_Timer = other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr);
    return *this;
}

template <class TState>
CAnimatedObject<TState>::~CAnimatedObject()
{
    DestroyTimer();
}

template <class TState>
void CAnimatedObject<TState>::DestroyTimer()
{
    // Once the application is gone its time manager has deleted every timer.
    if (m_Timer && core::GetApplication()) m_Timer->GetManager()->RemoveTimer(m_Timer);
    // The pointer is nulled so that a later call, such as the destructor's, does nothing.
    m_Timer = nullptr;
}

template <class TState>
int CAnimatedObject<TState>::GetTime() const
{
    // No keys, or a last key at time 0, give a zero-length time line and time 0.
    if (m_KeyStates.empty()) return 0;
    // p is the period, the last key's time, since the list is sorted. Using long long keeps 2 * p
    // and p - c from overflowing before SaturateToInt.
    const long long p = m_KeyStates.back().Time;
    if (p == 0) return 0;
    const long long t = TimerMs(m_Timer);
    const bool forward = m_AnimationDirection == AnimationDirectionForward;
    long long result = 0;
    switch (m_AnimationType) {
        case AnimationTypeOnce: {
            // With p = 1000 and t = 1500, forward gives 1000 and backward gives 0, so playback
            // rests on the end it reached.
            const long long c = std::clamp(t, std::min(0LL, p), std::max(0LL, p));
            result = forward ? c : p - c;
            break;
        }
        case AnimationTypeLoop: {
            // With p = 1000, t = 2500 gives 500 (also 500 backward), and t = 2000 gives 0, which
            // the next line turns into 1000.
            long long r = t % p;
            // An exact non-zero multiple of the period shows the last key.
            if (t != 0 && r == 0) r = p;
            result = forward ? r : p - r;
            break;
        }
        case AnimationTypePingPong: {
            // The doubled period runs out and back. With p = 1000, t = 1300 gives r = 1300, shown
            // as 700 forward and 300 backward; t = 2000 keeps r = 2000, so forward ends at 0.
            long long r = t % (2 * p);
            if (t != 0 && r == 0) r = 2 * p;
            if (forward) result = r <= p ? r : 2 * p - r;
            else result = r <= p ? p - r : r - p;
            break;
        }
        // An unknown type yields time 0.
        default: break;
    }
    return SaturateToInt(result);
}

template <class TState>
int CAnimatedObject<TState>::GetPeriodTime() const
{
    if (m_KeyStates.empty()) return 0;
    const long long p = m_KeyStates.back().Time;
    const long long period = m_AnimationType == AnimationTypePingPong ? 2 * p : p;
    return SaturateToInt(period);
}

template <class TState>
void CAnimatedObject<TState>::UpdateStateAtTime(int time)
{
    m_CurrentKey = m_NextKey = nullptr;
    if (m_KeyStates.empty()) return;
    // The loop walks consecutive pairs looking for k.Time <= time < n.Time, which relies on the
    // list being sorted by time.
    for (auto k = m_KeyStates.begin(), n = std::next(k); n != m_KeyStates.end(); k = n++) {
        if (k->Time <= time && time < n->Time) {
            m_CurrentKey = &*k;
            m_NextKey = &*n;
            break;
        }
    }
    // When no span holds the time (at or past the last key, or before the first one), the last
    // key's state is used.
    if (!m_CurrentKey) {
        m_CurrentKey = &m_KeyStates.back();
        m_CurrentState = m_CurrentKey->State;
    } else if (m_CurrentKey->Interpolate) {
        // The coef is the fraction of the span elapsed, computed in double: keys at 100 and 300
        // with time 150 give 0.25. Interpolate can read both ends through m_CurrentKey and
        // m_NextKey, which are set only at this point.
        const double span = static_cast<double>(m_NextKey->Time) - m_CurrentKey->Time;
        const float coef = static_cast<float>((static_cast<double>(time) - m_CurrentKey->Time) / span);
        Interpolate(coef, m_CurrentState);
    } else {
        m_CurrentState = m_CurrentKey->State;
    }
    ApplyState(m_CurrentState);
    // The time is recorded so that UpdateState can skip repeats. The key pointers are then cleared
    // so that they never outlive the update.
    m_LastTime = time;
    m_CurrentKey = m_NextKey = nullptr;
}

template <class TState>
void CAnimatedObject<TState>::UpdateState()
{
    const int time = GetTime();
    // Only UpdateStateAtTime sets m_LastTime, so a time equal to the last applied one applies
    // nothing.
    if (time != m_LastTime) UpdateStateAtTime(time);
}

template <class TState>
void CAnimatedObject<TState>::SetTime(int time, bool update)
{
    if (m_KeyStates.empty()) return;
    if (m_Timer) m_Timer->SetTime(static_cast<float>(time));
    // The state applied is at the mapped GetTime(), not at the raw argument: in a loop of period
    // 1000, SetTime(2500, true) applies the state at 500.
    if (update) UpdateStateAtTime(GetTime());
}

template <class TState>
void CAnimatedObject<TState>::Play()
{
    // The timer is toggled only when its paused flag differs; the animation state is set even
    // without a timer.
    if (m_Timer && m_Timer->IsPaused()) m_Timer->Pause(false);
    m_AnimationState = AnimationStatePlaying;
}

template <class TState>
void CAnimatedObject<TState>::Pause()
{
    if (m_Timer && !m_Timer->IsPaused()) m_Timer->Pause(true);
    m_AnimationState = AnimationStatePaused;
}

template <class TState>
void CAnimatedObject<TState>::Stop()
{
    if (m_Timer) {
        m_Timer->SetTime(0);
        if (!m_Timer->IsPaused()) m_Timer->Pause(true);
    }
    m_AnimationState = AnimationStateStoped;
}

template <class TState>
void CAnimatedObject<TState>::ClearKeyStates()
{
    // The key pointers are cleared first, since they point into the list about to be cleared. Stop
    // then rewinds and pauses the timer, while the current state stays as last applied.
    m_CurrentKey = m_NextKey = nullptr;
    m_KeyStates.clear();
    m_LastTime = 0;
    Stop();
}

template <class TState>
typename CAnimatedObject<TState>::KeyState* CAnimatedObject<TState>::FindKeyState(int time)
{
    for (KeyState& key : m_KeyStates)
        if (key.Time == time) return &key;
    return nullptr;
}

template <class TState>
const typename CAnimatedObject<TState>::KeyState* CAnimatedObject<TState>::FindKeyState(int time) const
{
    return const_cast<CAnimatedObject*>(this)->FindKeyState(time);
}

template <class TState>
bool CAnimatedObject<TState>::InsertKeyState(int time, bool interpolate, const TState& state, bool update)
{
    // A second key at an existing time is refused, so keys added here never share a time.
    if (FindKeyState(time)) return false;
    // Inserting before the first later key keeps the list ascending: with keys 0, 500 and 1000, a
    // key at 700 goes between 500 and 1000.
    auto at = std::find_if(m_KeyStates.begin(), m_KeyStates.end(), [time](const KeyState& k) { return k.Time > time; });
    KeyState key;
    key.Time = time;
    key.Interpolate = interpolate;
    key.State = state;
    m_KeyStates.insert(at, key);
    if (update) UpdateStateAtTime(GetTime());
    return true;
}

template <class TState>
bool CAnimatedObject<TState>::DeleteKeyState(const KeyState& key, bool update)
{
    // Keys are matched by address, so an equal key belonging to another object is never erased.
    auto at = std::find_if(m_KeyStates.begin(), m_KeyStates.end(), [&key](const KeyState& k) { return &k == &key; });
    if (at == m_KeyStates.end()) return false;
    m_KeyStates.erase(at);
    if (update) UpdateStateAtTime(GetTime());
    return true;
}

template <class TState>
void CAnimatedObject<TState>::SetAnimationType(int type)
{
    if (type <= AnimationTypePingPong) m_AnimationType = static_cast<AnimationTypes>(type);
}

template <class TState>
void CAnimatedObject<TState>::SetAnimationDirection(int direction)
{
    if (direction <= AnimationDirectionBackward) m_AnimationDirection = static_cast<AnimationDirections>(direction);
}

// The header declares this instantiation extern, so other files use this one; any other TState
// needs its own instantiation here.
template class CAnimatedObject<CClipObjectState>;

}  // namespace vorn::misc::anim
