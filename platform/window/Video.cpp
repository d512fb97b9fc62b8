#include <cstring>

#include "platform/system/Process.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

bool g_Started = false;

bool IsHeadlessDriver(const char* driver)
{
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

}  // namespace

bool EnsureVideo()
{
    if (!ServerReachable()) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // SDL shows a message box under X from a child process.
    EndForkedChildrenAtOnce();
    // Close signals are ours (Signals.h): SDL must not turn them into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings a window back to the front is a click too, as on
    // Windows; SDL would drop it on X11.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_Started = true;
    ResetTranslation();
    UseSdlClipboard(!IsHeadlessDriver(SDL_GetCurrentVideoDriver()));
    return true;
}

bool HasWindowSystem()
{
    return EnsureVideo() && !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void ShutdownVideo()
{
    // Closing would wait on the lost connection's server, which never answers.
    if (!g_Started || !ServerReachable()) return;
    UseSdlClipboard(false);
    CloseServerPointer();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_Started = false;
}

}  // namespace platform
