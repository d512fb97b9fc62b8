#pragma once
// The process clock: CLOCK_MONOTONIC in milliseconds. Tests replace it with a
// ManualClock so time-driven code can be stepped exactly.
#include <atomic>
#include <cstdint>

namespace platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual double NowMs() const = 0;
};

// Milliseconds as a double, never going backwards on the real clock.
double MonotonicMs();
// timeGetTime / GetTickCount: the same clock as 32-bit milliseconds (wraps).
uint32_t TickCount();

void SleepMs(uint32_t ms);

// The system's monotonic clock in nanoseconds, whatever clock a test
// installs: for the deadlines of the process's end.
int64_t SystemMonotonicNs();

// Installs a clock for the whole process while it lives (tests only).
class ManualClock : public ClockSource {
public:
    explicit ManualClock(double startMs = 0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double NowMs() const override;
    void Advance(double ms);
    void Set(double ms);

private:
    std::atomic<double> m_Now;
    const ClockSource* m_Previous;
};

}  // namespace platform
