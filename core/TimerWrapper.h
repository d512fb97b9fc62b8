#pragma once
#include "core/LifeLink.h"
#include "core/Timer.h"

namespace vorn::core {

// The owner of one timer as scripts see it: destroying the wrapper removes the
// timer with its subtree, copying it clones them under the same parent. A
// timer that native code destroyed with its parent is gone from the wrapper.
class CTimerWrapper {
public:
    // Takes the timer over and marks it owned; null is allowed.
    explicit CTimerWrapper(CTimer* timer);
    CTimerWrapper(const CTimerWrapper& other);
    CTimerWrapper& operator=(const CTimerWrapper& other);
    ~CTimerWrapper();

    CTimer* Get() { return m_Timer.Get(); }
    const CTimer* Get() const { return m_Timer.Get(); }

private:
    misc::CLifeLink<CTimer> m_Timer;
};

}  // namespace vorn::core
