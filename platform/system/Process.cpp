#include "platform/system/Process.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace platform {

bool IsProcessAlive(uint32_t processId)
{
    if (processId == 0) return false;
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

uint32_t CurrentUserId()
{
    return static_cast<uint32_t>(getuid());
}

}  // namespace platform
