#pragma once

namespace vorn::core {

class CTimer;

// The owner of one timer as scripts see it: destroying the wrapper removes the
// timer with its subtree, copying it clones them under the same parent.
class CTimerWrapper {
public:
    // Takes the timer over and marks it owned; null is allowed.
    explicit CTimerWrapper(CTimer* timer);
    CTimerWrapper(const CTimerWrapper& other);
    CTimerWrapper& operator=(const CTimerWrapper& other);
    ~CTimerWrapper();

    CTimer* Get() { return m_Timer; }
    const CTimer* Get() const { return m_Timer; }

private:
    CTimer* m_Timer;
};

}  // namespace vorn::core
