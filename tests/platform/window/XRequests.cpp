/*
 * Reads the X display behind an SDL window through SDL_GetWindowWMInfo, so that tests can count
 * requests, find the connection's socket, or fault inside Xlib.
 */
#include "tests/platform/window/XRequests.h"

#include <sys/mman.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace vorn::test {

unsigned long NextXRequest(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in first. Without it the call fails and 0 is
    // returned.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return XNextRequest(info.info.x11.display);
}

int XConnectionOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

void FaultInTheXLibrary()
{
    void* const page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // XFlush is handed the inaccessible page as its Display, so the fault happens inside Xlib. If
    // mmap fails, nothing happens.
    if (page != MAP_FAILED) XFlush(static_cast<Display*>(page));
}

}  // namespace vorn::test
