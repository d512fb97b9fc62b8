// The pointer as the X server has it, over a connection of the window
// layer's own: SDL's is reached only through a window, and the callers may
// hold the windows' lock.
#include <cstring>

#include "platform/window/WindowInternal.h"

// Xlib's macros last: they clash with names above.
#include <X11/Xlib.h>

namespace platform {
namespace {

Display* g_Server = nullptr;

struct PointerReply {
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned buttons = 0;
    bool answered = false;
};

}  // namespace

bool QueryServerPointer(POINT& desktop)
{
    if (!ServerReachable()) return false;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    PointerReply reply;
    const bool reached = CallServer([&] {
        // The server SDL opened, named the same way.
        if (!g_Server) {
            g_Server = XOpenDisplay(nullptr);
            if (!g_Server) return;
            KeepOwnConnectionLossQuiet(g_Server, kPointerConnection);
        }
        reply.answered = XQueryPointer(g_Server, DefaultRootWindow(g_Server), &reply.root, &reply.child,
                                       &reply.rootX, &reply.rootY, &reply.windowX, &reply.windowY, &reply.buttons);
    });
    if (!reached || !reply.answered) return false;
    desktop = POINT{reply.rootX, reply.rootY};
    return true;
}

void CloseServerPointer()
{
    // A lost server's connection is left to the end of the process.
    if (!g_Server || !CallServer([] { XCloseDisplay(g_Server); })) return;
    g_Server = nullptr;
    KeepOwnConnectionLossQuiet(nullptr, kPointerConnection);
}

}  // namespace platform
