#pragma once
// An automatic-reset event shared with another process: a process-shared
// semaphore kept at 0 or 1 in a named mapped file (see NamedObjects.h).
// A wait that succeeds resets the event.
#include <cstdint>
#include <string>

#include "platform/SharedMemory.h"

namespace platform {

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool Create(const std::string& name, bool initialState);
    bool Open(const std::string& name);
    void Close();

    void Set();
    bool Wait(uint32_t timeoutMs);

private:
    SharedMemory m_Memory;
};

}  // namespace platform
