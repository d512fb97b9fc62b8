#pragma once
#include <cstdint>

namespace platform {

// True while a process with this id exists.
bool IsProcessAlive(uint32_t processId);
// When this process started, in nanoseconds of the wall clock since the
// epoch (comparable with file modification times).
int64_t ProcessStartTimeNs();
uint32_t CurrentUserId();
// Ends the process at once with this exit code, as exit() does but running
// no destructors of statics, which threads still running may use: the C
// streams are flushed and the temporary files being written are removed.
[[noreturn]] void EndProcess(int code);

}  // namespace platform
