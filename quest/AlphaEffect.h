#pragma once
#include "core/LifeLink.h"
#include "quest/BaseEffect.h"
#include "quest/BaseSceneObject.h"

namespace vorn::core {
class CTimeManager;
class CTimer;
}  // namespace vorn::core

namespace hobe {

// Fades one scene object in or out over a duration by writing its alpha
// override, on a timer of its own under a parent timer, so the fade follows
// the parent's speed and pauses. Once its time has passed the duration it
// puts back -1 (no override) and leaves the effects list; released earlier
// (the list cleared, its script value collected) it puts back -1 as well, or
// a half-faded hidden state would stay drawn. Once the application is gone,
// and its timers with it, a fade ends at its next update.
class CAlphaEffect : public CBaseEffect {
public:
    // The timer is made under the parent, or under the root of the
    // application's timer tree when the parent is null; scripts cannot remove
    // it or the timers above it while the effect lives. A null object makes
    // an effect that writes nothing and leaves at the first sweep; a duration
    // that is not a number counts as 0.
    CAlphaEffect(const CBaseSceneObject::Ptr& object, bool fadeIn, bool holdOpaque, float duration,
                 vorn::core::CTimer* parentTimer = nullptr);
    ~CAlphaEffect() override;
    CAlphaEffect(const CAlphaEffect&) = delete;
    CAlphaEffect& operator=(const CAlphaEffect&) = delete;

    bool Update() override;

private:
    // Fades of this length or less in milliseconds write no fade value.
    static constexpr float kShortestFadeMs = 0.1f;

    CBaseSceneObject::Ptr m_Object;
    float m_Duration;
    vorn::core::CTimeManager* m_TimeManager = nullptr;
    vorn::misc::CLifeLink<vorn::core::CTimer> m_Timer;
    bool m_FadeIn;
    bool m_HoldOpaque;
    // A fade value is written and -1 not yet put back.
    bool m_Fading = false;
};

}  // namespace hobe
