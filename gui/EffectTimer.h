#pragma once
#include "core/LifeLink.h"

namespace vorn::core {
class CTimeManager;
class CTimer;
}  // namespace vorn::core

namespace vorn::gui {

// The own timer of a timed effect: an anonymous timer under the given parent
// (the root of the application's timer tree when null), so pausing or speeding
// the parent pauses or speeds the effect. It is removed with its holder; a
// timer already removed with its parent's subtree (its life token expired) is
// none from then on.
class CEffectTimer {
public:
    explicit CEffectTimer(core::CTimer* parent);
    ~CEffectTimer();
    CEffectTimer(const CEffectTimer&) = delete;
    CEffectTimer& operator=(const CEffectTimer&) = delete;

    core::CTimer* Get() const { return m_Timer.Get(); }
    // The timer's time in milliseconds; 0 when there is no timer tree to run on.
    float GetTime() const;

private:
    core::CTimeManager* m_Manager = nullptr;
    misc::CLifeLink<core::CTimer> m_Timer;
};

}  // namespace vorn::gui
