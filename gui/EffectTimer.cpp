/*
 * Attaches an unnamed timer under the parent's manager or the application's manager, and removes
 * that timer again on destruction.
 */
#include "gui/EffectTimer.h"

#include <string>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/TimeManager.h"
#include "core/Timer.h"

namespace vorn::gui {

CEffectTimer::CEffectTimer(core::CTimer* parent)
{
    if (parent) {
        m_Manager = parent->GetManager();
    } else if (core::CApplicationBase* app = core::GetApplication()) {
        m_Manager = &app->GetTimeManager();
    }
    // Without a manager no timer exists, and GetTime stays 0.
    if (m_Manager) m_Timer = m_Manager->AttachTimer(std::wstring(), parent);
}

CEffectTimer::~CEffectTimer()
{
    // Skipped once the link has expired.
    if (core::CTimer* timer = m_Timer.Get()) m_Manager->RemoveTimer(timer);
}

float CEffectTimer::GetTime() const
{
    const core::CTimer* timer = m_Timer.Get();
    return timer ? timer->GetTime() : 0.0f;
}

}  // namespace vorn::gui
