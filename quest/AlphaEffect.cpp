#include "quest/AlphaEffect.h"

#include <cmath>
#include <string>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "quest/EffectsList.h"
#include "quest/SceneGroup.h"

namespace hobe {

using vorn::core::CApplicationBase;
using vorn::core::GetApplication;

CAlphaEffect::CAlphaEffect(const CBaseSceneObject::Ptr& object, bool fadeIn, bool holdOpaque, float duration,
                           vorn::core::CTimer* parentTimer)
    : m_Object(object), m_Duration(std::isnan(duration) ? 0.0f : duration), m_FadeIn(fadeIn), m_HoldOpaque(holdOpaque)
{
    if (parentTimer) {
        m_TimeManager = parentTimer->GetManager();
    } else if (CApplicationBase* application = GetApplication()) {
        m_TimeManager = &application->GetTimeManager();
    }
    // Timers are made owned: the script interface refuses to remove this one
    // or any timer above it.
    if (m_TimeManager) m_Timer = m_TimeManager->AttachTimer(std::wstring(), parentTimer);
}

CAlphaEffect::~CAlphaEffect()
{
    if (m_Fading) m_Object->SetAlphaOverride(-1.0f);
    // A timer removed with its manager (the application's, when it ended) is none.
    if (vorn::core::CTimer* timer = m_Timer.Get()) m_TimeManager->RemoveTimer(timer);
}

bool CAlphaEffect::Update()
{
    if (!m_Object) return false;
    // Without the timer (gone with the application's) there is no time left to fade in.
    const vorn::core::CTimer* timer = m_Timer.Get();
    if (!timer) {
        m_Object->SetAlphaOverride(-1.0f);
        m_Fading = false;
        return false;
    }
    const float time = timer->GetTime();
    if (m_Duration > kShortestFadeMs) {
        const float alpha = m_HoldOpaque ? 1.0f : m_FadeIn ? time / m_Duration : 1.0f - time / m_Duration;
        m_Object->SetAlphaOverride(alpha);
        m_Fading = true;
    }
    if (time > m_Duration) {
        m_Object->SetAlphaOverride(-1.0f);
        m_Fading = false;
        return false;
    }
    return true;
}

// The group's state switching lives with the fades it starts.
void CSceneGroup::SetCurrent(const std::wstring& id, bool hold, float time, vorn::core::CTimer* parentTimer)
{
    const bool fading = time > 0.01f;
    // Only the first fade started gets the caller's hold.
    bool holdNext = hold;
    const auto startFade = [&](const Ptr& state, bool fadeIn) {
        CEffectsList::Instance().AddEffect(new CAlphaEffect(state, fadeIn, holdNext, time, parentTimer));
        holdNext = false;
    };
    for (auto state = m_States.rbegin(); state != m_States.rend(); ++state) {
        const bool hidden = (*state)->ReadObjectFlag(ObjectFlagHidden);
        if ((*state)->GetIdRef() == id) {
            if (fading && hidden) startFade(*state, true);
            (*state)->ClearObjectFlag(ObjectFlagHidden);
        } else {
            if (fading && !hidden) startFade(*state, false);
            (*state)->RaiseObjectFlag(ObjectFlagHidden);
        }
    }
}

}  // namespace hobe
