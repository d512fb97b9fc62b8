#pragma once
#include <list>

#include "anim/ClipObjectState.h"
#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "core/LifeToken.h"

namespace vorn::core {
class CTimer;
}

namespace vorn::misc::anim {

// A key-framed object: key states on a time line in milliseconds, played
// once, looped or ping-ponged on a timer of the object's own. Each update
// turns the timer's time into an animation time, finds the keys around it,
// and hands the interpolated (or held) state to ApplyState.
template <class TState>
class CAnimatedObject {
public:
    // Scripts hold keys by reference: the life token tells them when the key
    // was deleted.
    struct KeyState : misc::CLifeToken {
        int Time = 0;
        // The span from this key to the next is interpolated; else this key holds.
        bool Interpolate = false;
        TState State;
    };
    using KeyStates = std::list<KeyState>;
    using KeyStateIterator = CGenericIterator<KeyStates>;
    using ConstKeyStateIterator = CConstGenericIterator<KeyStates>;

    // The names are those scripts know.
    enum AnimationStates : int { AnimationStatePlaying = 0, AnimationStatePaused = 1, AnimationStateStoped = 2 };
    enum AnimationTypes : int { AnimationTypeOnce = 0, AnimationTypeLoop = 1, AnimationTypePingPong = 2 };
    enum AnimationDirections : int { AnimationDirectionForward = 0, AnimationDirectionBackward = 1 };

    // The timer hangs under parent, or under the root of the application's
    // time manager when parent is null; it starts paused at 0. Without an
    // application the object has no timer and its time stays 0.
    explicit CAnimatedObject(core::CTimer* parent = nullptr);
    // The copy gets a clone of the source's timer (none when the source has none).
    CAnimatedObject(const CAnimatedObject& other);
    CAnimatedObject& operator=(const CAnimatedObject& other);
    virtual ~CAnimatedObject();

    // Fills out with the state between the current and the next key at coef 0..1.
    virtual void Interpolate(float coef, TState& out) = 0;
    virtual void ApplyState(const TState& state) = 0;

    // The animation time now.
    int GetTime() const;
    // 0 without keys; else the last key's time, doubled for ping-pong.
    int GetPeriodTime() const;
    void UpdateStateAtTime(int time);
    // Applies the state at GetTime() when it differs from the last applied time.
    void UpdateState();
    void SetTime(int time, bool update);
    void Play();
    void Pause();
    // Back to time 0, paused; no state is applied.
    void Stop();

    void ClearKeyStates();
    // The first key with the time, or null.
    KeyState* FindKeyState(int time);
    const KeyState* FindKeyState(int time) const;
    // False when a key with the time exists; else inserted before the first later key.
    bool InsertKeyState(int time, bool interpolate, const TState& state, bool update);
    // The very record (not an equal one); false when it is not in this object's list.
    bool DeleteKeyState(const KeyState& key, bool update);
    int EnumKeyStates() const { return static_cast<int>(m_KeyStates.size()); }
    KeyStateIterator GetKeyStates() { return KeyStateIterator(m_KeyStates); }
    ConstKeyStateIterator GetKeyStates() const { return ConstKeyStateIterator(m_KeyStates); }
    // The list itself, in playback order.
    KeyStates& GetKeyStateList() { return m_KeyStates; }
    const KeyStates& GetKeyStateList() const { return m_KeyStates; }

    AnimationStates GetAnimationState() const { return m_AnimationState; }
    AnimationTypes GetAnimationType() const { return m_AnimationType; }
    // A value above 2 is ignored.
    void SetAnimationType(int type);
    AnimationDirections GetAnimationDirection() const { return m_AnimationDirection; }
    // A value above 1 is ignored.
    void SetAnimationDirection(int direction);

    // The animation time at which a state was last applied.
    int GetLastTime() const { return m_LastTime; }
    const TState& GetCurrentState() const { return m_CurrentState; }
    core::CTimer* GetTimer() const { return m_Timer; }

protected:
    // The keys the state being computed lies between; set only during a state update.
    const KeyState* m_CurrentKey = nullptr;
    const KeyState* m_NextKey = nullptr;

private:
    void DestroyTimer();

    KeyStates m_KeyStates;
    AnimationStates m_AnimationState = AnimationStateStoped;
    AnimationTypes m_AnimationType = AnimationTypeOnce;
    AnimationDirections m_AnimationDirection = AnimationDirectionForward;
    int m_LastTime = 0;
    TState m_CurrentState;
    core::CTimer* m_Timer = nullptr;
};

extern template class CAnimatedObject<CClipObjectState>;

}  // namespace vorn::misc::anim
