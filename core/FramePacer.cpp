#include "core/FramePacer.h"

#include "platform/system/Clock.h"
#include "platform/system/Threads.h"

namespace vorn::core {

FramePacer& FramePacer::Instance()
{
    static FramePacer pacer;
    return pacer;
}

FramePacer::~FramePacer()
{
    SetFrameRate(0);
}

void FramePacer::SetFrameRate(uint32_t fps)
{
    const uint32_t interval = fps ? 1000 / fps : 0;
    m_Interval.store(interval);
    if (interval) {
        if (!m_Thread.joinable()) {
            // A frame left over from an earlier run must not count for this one.
            m_Event.Reset();
            m_Thread = std::thread(&FramePacer::FramePacingThreadProc, this);
        }
    } else if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

bool FramePacer::WaitForFrame(uint32_t timeoutMs)
{
    if (!IsPacing()) return false;
    return m_Event.Wait(timeoutMs);
}

void FramePacer::Wake()
{
    // Harmless when not pacing: starting resets the event.
    m_Event.Set();
}

// Runs at normal priority: the platform offers no cheap way to raise a thread's
// priority without privileges, and a sleeping thread wakes in time anyway.
void FramePacer::FramePacingThreadProc()
{
    platform::UseAllowedProcessors();
    for (uint32_t interval = m_Interval.load(); interval; interval = m_Interval.load()) {
        platform::SleepMs(interval);
        m_Event.Set();
    }
}

}  // namespace vorn::core
