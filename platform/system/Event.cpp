/*
 * Builds an event from a mutex-guarded flag and a condition variable. Set raises the flag and
 * wakes every waiter for manual reset, or one for automatic. A successful Wait on an automatic
 * event lowers the flag again under the same lock, so one waiter passes per Set.
 */
#include "platform/system/Event.h"

#include <chrono>

namespace platform {

Event::Event(bool manualReset, bool initialState) : m_ManualReset(manualReset), m_Signalled(initialState) {}

void Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Signalled = true;
    }
    if (m_ManualReset) m_Changed.notify_all();
    else m_Changed.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = false;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto signalled = [this] { return m_Signalled; };
    if (timeoutMs == kInfinite) m_Changed.wait(lock, signalled);
    else if (!m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled)) return false;
    if (!m_ManualReset) m_Signalled = false;
    return true;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Signalled;
}

}  // namespace platform
