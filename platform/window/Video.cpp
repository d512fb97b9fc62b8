#include <cstring>
#include <string>

#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

bool g_Started = false;
std::string g_Failure;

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
    // The first connection to the server is made here: watched from its start.
    StartDisplayWatch();
    int status = -1;
    if (!CallServer([&] { status = SDL_InitSubSystem(SDL_INIT_VIDEO); }) || status != 0) {
        NoteWindowSystemFailure();
        return false;
    }
    TakeOverErrorHandler();
    g_Started = true;
    ResetTranslation();
    UseSdlClipboard(!IsHeadlessDriver(SDL_GetCurrentVideoDriver()));
    return true;
}

void NoteWindowSystemFailure()
{
    g_Failure = ServerReachable() ? SDL_GetError() : "the display was lost";
}

std::string WindowSystemFailure()
{
    return g_Failure;
}

bool HasWindowSystem()
{
    return EnsureVideo() && !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void ShutdownVideo()
{
    // The watch ends with the video it watched: its connection goes with it.
    EndDisplayWatch();
    // Closing would wait on the lost connection's server, which never answers.
    if (!g_Started || !ServerReachable()) return;
    UseSdlClipboard(false);
    CloseServerPointer();
    CallServer([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
    g_Started = false;
}

}  // namespace platform
