#pragma once
#include <cstdint>

namespace platform {

// True while a process with this id exists.
bool IsProcessAlive(uint32_t processId);
uint32_t CurrentUserId();

}  // namespace platform
