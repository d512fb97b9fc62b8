#pragma once
// SIGTERM and SIGINT as window messages, so that a game asked to stop from
// outside closes the way its close button does: the first signal posts WM_CLOSE
// to every window, each further one WM_ENDSESSION (wParam 1), which also stops a
// game whose close handling said no. The handler only writes to a pipe that the
// message pump reads.
namespace platform {

// False when the pipe or the handlers cannot be set up (nothing is changed then).
// Installing twice changes nothing.
bool InstallCloseSignals();
// Puts back the handlers that were there before and forgets the signal count.
void RestoreCloseSignals();

}  // namespace platform
