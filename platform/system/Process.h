#pragma once
#include <signal.h>

#include <cstdint>

#include "platform/system/EndingSteps.h"
#include "platform/system/TemporaryFiles.h"

namespace platform {

// True while a process with this id exists.
bool IsProcessAlive(uint32_t processId);
// When this process started, in nanoseconds of the wall clock since the
// epoch (comparable with file modification times).
int64_t ProcessStartTimeNs();
uint32_t CurrentUserId();
// How long EndProcess gives the flush of the C streams and the removal of
// the temporary files being written, all together.
constexpr unsigned kEndStepsMs = 400;
static_assert(kSweepWaitMs <= kEndStepsMs, "the removals end within the end's steps");

// Ends the process at once with this exit code, as exit() does but running
// no destructors of statics, which threads still running may use: the C
// streams are flushed and the temporary files being written are removed,
// within kEndStepsMs whatever either does (a stream into a pipe nobody reads
// or a file on a hung network mount is left as it is).
[[noreturn]] void EndProcess(int code);
// The last steps of EndProcess beside the caller's, already started: the C
// streams flushed and the pending temporary files removed, the steps waited
// for until their deadline.
void FlushStreamsAndRemoveTemporaries(EndingSteps& steps);

// From this call on, a child this process forks (a library's helper, such as
// the window system's message box) never runs this process's exit handlers,
// whatever ends it: an exit() in the child, its own or a library's default
// error handler's, ends it as _exit() does, with the same code. The game and
// the window layer's start of the video call it; a program that means its
// forked children to run its exit handlers (a test's death tests) does not.
void EndForkedChildrenAtOnce();

// For a fault handler that found the fault is not its own: hands it on to
// the handler it replaced, or, where that was the default, ends the process
// by the signal's default action.
void PassFaultOn(const struct sigaction& previous, int signal, siginfo_t* info, void* context);

}  // namespace platform
