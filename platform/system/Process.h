#pragma once
#include <cstdint>

namespace platform {

// True while a process with this id exists.
bool IsProcessAlive(uint32_t processId);
// When this process started, in nanoseconds of the wall clock since the
// epoch (comparable with file modification times).
int64_t ProcessStartTimeNs();
uint32_t CurrentUserId();

}  // namespace platform
