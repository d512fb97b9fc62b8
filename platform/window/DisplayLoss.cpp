#include "platform/window/DisplayLoss.h"

#include <atomic>
#include <mutex>

#include "platform/window/WindowInternal.h"

// Last: the X headers define names such as None and Bool as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

std::atomic<Display*> g_Watched{nullptr};
std::atomic<bool> g_Lost{false};
std::atomic<bool> g_Posted{false};
XIOErrorHandler g_PreviousHandler = nullptr;
std::mutex g_NameMutex;
std::string g_Name;

// The X library's own handler prints a line and ends the process; for the
// watched connection the exit handler below decides instead.
int OnIOError(Display* display)
{
    if (display != g_Watched.load() && g_PreviousHandler) return g_PreviousHandler(display);
    return 0;
}

// Returning makes every later call on the connection do nothing.
void OnConnectionLost(Display*, void*)
{
    g_Lost = true;
}

}  // namespace

void WatchDisplayLoss(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* const display = info.info.x11.display;
    if (!display || g_Watched.exchange(display) == display) return;
    {
        std::lock_guard<std::mutex> lock(g_NameMutex);
        g_Name = DisplayString(display);
    }
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { g_PreviousHandler = XSetIOErrorHandler(OnIOError); });
    XSetIOErrorExitHandler(display, OnConnectionLost, nullptr);
}

bool TakeDisplayLoss()
{
    return g_Lost.load() && !g_Posted.exchange(true);
}

bool IsDisplayLost()
{
    return g_Lost.load();
}

std::string LostDisplayName()
{
    if (!g_Lost.load()) return {};
    std::lock_guard<std::mutex> lock(g_NameMutex);
    return g_Name;
}

}  // namespace platform
