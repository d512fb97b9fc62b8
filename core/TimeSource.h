#pragma once
#include <atomic>

namespace vorn::core {

// The process-wide clock of the timer tree. On this platform the 1 ms
// multimedia timer is the monotonic clock itself and is always available, so
// it is always the one chosen.
class CTimeSource {
public:
    static CTimeSource& Instance();

    // Takes the start of time and logs the choice; every timer manager's
    // construction runs it again.
    void Init();
    // Milliseconds of the chosen clock.
    double Now() const;
    // Milliseconds since the last Init.
    double Elapsed() const;

private:
    CTimeSource() = default;

    std::atomic<double> m_Start{0};
};

}  // namespace vorn::core
