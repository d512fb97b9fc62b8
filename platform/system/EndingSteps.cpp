/*
 * Runs end-of-process steps on detached threads and counts the ones still running in a shared
 * atomic. Wait polls that count every millisecond until it reaches zero or the deadline fixed at
 * construction passes.
 */
#include "platform/system/EndingSteps.h"

#include <time.h>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Threads.h"

namespace platform {

EndingSteps::EndingSteps(unsigned allowedMs) : m_DeadlineNs(SystemMonotonicNs() + int64_t{allowedMs} * 1000000) {}

bool EndingSteps::Start(std::function<void()> step)
{
    // Counted before the thread starts, so a Wait right after Start cannot miss a step that has
    // not begun.
    m_Running->fetch_add(1);
    // Never joined: the process ends under a step that does not return.
    std::string reason;
    if (!StartDetachedThread(
            [running = m_Running, step = std::move(step)] {
                step();
                running->fetch_sub(1);
            },
            reason)) {
        m_Running->fetch_sub(1);
        return false;
    }
    return true;
}

bool EndingSteps::Expired() const
{
    return SystemMonotonicNs() >= m_DeadlineNs;
}

bool EndingSteps::Wait() const
{
    const timespec pause{0, 1000000};
    while (m_Running->load() > 0) {
        if (Expired()) return false;
        nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace platform
