/*
 * Gives process time in milliseconds from CLOCK_MONOTONIC, unless a ManualClock is installed in
 * the process-wide atomic pointer that each read checks first. A ManualClock saves the clock it
 * displaced and restores it when destroyed, so nested ones must end in reverse order.
 */
#include "platform/system/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<const ClockSource*> g_Override{nullptr};

}  // namespace

double MonotonicMs()
{
    const ClockSource* clock = g_Override.load(std::memory_order_acquire);
    return clock ? clock->NowMs() : static_cast<double>(SystemMonotonicNs()) / 1e6;
}

uint32_t TickCount()
{
    // Truncates toward zero, then keeps the low 32 bits: 4294967301.7 ms becomes 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicMs()));
}

int64_t SystemMonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepMs(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {}
}

ManualClock::ManualClock(double startMs) : m_Now(startMs), m_Previous(g_Override.exchange(this)) {}

ManualClock::~ManualClock()
{
    g_Override.store(m_Previous);
}

double ManualClock::NowMs() const
{
    return m_Now.load();
}

void ManualClock::Advance(double ms)
{
    Set(NowMs() + ms);
}

void ManualClock::Set(double ms)
{
    m_Now.store(ms);
}

}  // namespace platform
