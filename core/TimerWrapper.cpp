/*
 * Ties one timer's life to a wrapper: a copy clones the subtree, assignment swaps in a clone, and
 * destruction removes the timer.
 */
#include "core/TimerWrapper.h"

#include <utility>

#include "core/TimeManager.h"
#include "core/Timer.h"

namespace vorn::core {

CTimerWrapper::CTimerWrapper(CTimer* timer) : m_Timer(timer)
{
    if (timer) timer->SetOwned(true);
}

CTimerWrapper::CTimerWrapper(const CTimerWrapper& other)
    : CTimerWrapper(other.m_Timer.Get() ? other.m_Timer.Get()->GetManager()->CloneTimer(other.m_Timer.Get(), nullptr)
                                        : nullptr)
{
}

CTimerWrapper& CTimerWrapper::operator=(const CTimerWrapper& other)
{
    CTimerWrapper copy(other);
    // The old timer moves into copy and is destroyed when copy leaves scope.
    std::swap(m_Timer, copy.m_Timer);
    return *this;
}

CTimerWrapper::~CTimerWrapper()
{
    if (CTimer* timer = m_Timer.Get()) timer->Destroy();
}

}  // namespace vorn::core
