#pragma once
// An automatic-reset event shared with another process: a 32-bit word kept at
// 0 or 1 in a named mapped file (see NamedObjects.h), waited on with a futex.
// A wait that succeeds resets the event.
//
// The process that opens an event its peer created maps it guarded (see
// SharedMemory.h): when the peer cuts the file short the event breaks (waits
// fail, sets do nothing) instead of faulting, and IsBroken() tells.
#include <cstdint>
#include <string>

#include "platform/system/SharedMemory.h"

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
    bool IsBroken() const { return m_Memory.IsBroken(); }

private:
    SharedMemory m_Memory;
};

}  // namespace platform
