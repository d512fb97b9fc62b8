#pragma once
// A window system connection that goes away under the game (the X server
// ends or crashes) as a request to end the session: the X library would end
// the process from its error handler, unsaved. Instead the next message pump
// posts WM_ENDSESSION (wParam 1) to every window once, and the game answers
// it on the main thread. Every later call on that connection does nothing.
#include <string>

namespace platform {

// True once the connection of the game's windows was lost.
bool IsDisplayLost();
// The name of that display (":1"); empty while it runs.
std::string LostDisplayName();

}  // namespace platform
