#pragma once
// A Win32-style event: manual or automatic reset, waited on with a time-out.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFF;

class Event {
public:
    explicit Event(bool manualReset = false, bool initialState = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within the time-out (milliseconds).
    // An automatic-reset event is reset by the wait that sees it.
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    const bool m_ManualReset;
    bool m_Signalled;
};

}  // namespace platform
