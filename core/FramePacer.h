#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/system/Event.h"

namespace vorn::core {

// Sets an event every 1000 / fps milliseconds from a thread of its own; each
// pass of the main loop waits for it, so the loop runs at most at that rate.
// A pass slower than the interval finds the event set and runs on: the event
// remembers one frame, not how many were missed. A pacer is driven from one
// thread (the main loop's).
class FramePacer {
public:
    // The process's pacer, the one the application drives.
    static FramePacer& Instance();

    FramePacer() = default;
    // Stops pacing, waiting for the thread.
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // 0, or a rate whose interval rounds down to 0 (above 1000), stops pacing
    // and waits for the thread to end; otherwise starts the thread when it is
    // not running. A running thread takes a new interval after its current sleep.
    void SetFrameRate(uint32_t fps);

    bool IsPacing() const { return m_Thread.joinable(); }
    // Milliseconds between two frames; 0 when pacing is off.
    uint32_t GetInterval() const { return m_Interval.load(); }
    // True when a frame was signalled within the time-out; false at once when
    // pacing is off.
    bool WaitForFrame(uint32_t timeoutMs = platform::kInfinite);
    // Lets the next wait for a frame end at once, from any thread: work that
    // ended (a load) wants its frame now, not at the next tick.
    void Wake();

private:
    void FramePacingThreadProc();

    std::atomic<uint32_t> m_Interval{0};
    platform::Event m_Event;
    std::thread m_Thread;
};

}  // namespace vorn::core
