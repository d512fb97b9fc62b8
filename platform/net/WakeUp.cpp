/*
 * An eventfd counter: Set adds one, Reset reads it back to zero, and IsSet polls without waiting.
 */
#include "platform/net/WakeUp.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cstdint>

namespace platform::net {

// If eventfd fails, m_Fd is -1: Set and Reset do nothing and IsSet is false.
WakeUp::WakeUp() : m_Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp()
{
    if (m_Fd >= 0) close(m_Fd);
}

void WakeUp::Set()
{
    const uint64_t one = 1;
    if (m_Fd >= 0) (void)!write(m_Fd, &one, sizeof one);
}

void WakeUp::Reset()
{
    uint64_t count;
    if (m_Fd >= 0) (void)!read(m_Fd, &count, sizeof count);
}

bool WakeUp::IsSet() const
{
    pollfd fd{m_Fd, POLLIN, 0};
    return m_Fd >= 0 && poll(&fd, 1, 0) == 1;
}

}  // namespace platform::net
