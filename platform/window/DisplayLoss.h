#pragma once
// A window system connection that goes away under the game (the X server
// ends or crashes) as a request to end the session: the X library would end
// the process from its error handler, unsaved. Instead the next message pump
// posts WM_ENDSESSION (wParam 1) to every window once, and the game answers
// it on the main thread. From then on no call of the window layer reaches the
// server (see ServerReachable in NativeWindow.h): each fails at once, a new
// window or a new start of the video included. The loss holds for the rest of
// the process: SDL cannot let go of a connection whose server went away (it
// would wait for ever for its windows to unmap), so the video is left as it is
// to the end of the process, and no other display is taken up meanwhile.
#include <string>

namespace platform {

// True once the connection of the game's windows was lost.
bool IsDisplayLost();
// The name of that display (":1"); empty while it runs.
std::string LostDisplayName();

}  // namespace platform
