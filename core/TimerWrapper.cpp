#include "core/TimerWrapper.h"

#include <utility>

#include "core/TimeManager.h"
#include "core/Timer.h"

namespace vorn::core {

CTimerWrapper::CTimerWrapper(CTimer* timer) : m_Timer(timer)
{
    if (m_Timer) m_Timer->SetOwned(true);
}

CTimerWrapper::CTimerWrapper(const CTimerWrapper& other)
    : CTimerWrapper(other.m_Timer ? other.m_Timer->GetManager()->CloneTimer(other.m_Timer, nullptr) : nullptr)
{
}

CTimerWrapper& CTimerWrapper::operator=(const CTimerWrapper& other)
{
    CTimerWrapper copy(other);
    std::swap(m_Timer, copy.m_Timer);
    return *this;
}

CTimerWrapper::~CTimerWrapper()
{
    if (m_Timer) m_Timer->Destroy();
}

}  // namespace vorn::core
