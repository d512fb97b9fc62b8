#include "platform/window/DisplayLoss.h"

#include <poll.h>

#include <atomic>
#include <mutex>

#include "platform/window/WindowInternal.h"

// Last: the X headers define names such as None and Bool as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

std::atomic<Display*> g_Watched{nullptr};
// A connection of the window layer's own to the same server.
std::atomic<Display*> g_Own{nullptr};
std::atomic<bool> g_Lost{false};
std::atomic<bool> g_Posted{false};
XIOErrorHandler g_PreviousHandler = nullptr;
std::mutex g_NameMutex;
std::string g_Name;

// The X library's own handler prints a line and ends the process; for the
// window layer's connections the exit handlers below decide instead.
int OnIOError(Display* display)
{
    if (display != g_Watched.load() && display != g_Own.load() && g_PreviousHandler) return g_PreviousHandler(display);
    return 0;
}

void SetHandlerOnce()
{
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { g_PreviousHandler = XSetIOErrorHandler(OnIOError); });
}

// Returning makes every later call on the connection do nothing.
void OnConnectionLost(Display*, void*)
{
    g_Lost = true;
}

// The loss is told by the windows' connection; this one only goes quiet.
void OnOwnConnectionLost(Display*, void*) {}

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
    SetHandlerOnce();
    XSetIOErrorExitHandler(display, OnConnectionLost, nullptr);
}

void KeepOwnConnectionLossQuiet(void* connection)
{
    Display* const display = static_cast<Display*>(connection);
    g_Own = display;
    SetHandlerOnce();
    XSetIOErrorExitHandler(display, OnOwnConnectionLost, nullptr);
}

bool TakeDisplayLoss()
{
    return g_Lost.load() && !g_Posted.exchange(true);
}

bool IsDisplayLost()
{
    return g_Lost.load();
}

bool ServerReachable()
{
    if (g_Lost.load()) return false;
    // A server that went away has hung up its end of the connection: seen
    // here, the loss is taken before a request is made. Xlib only sees it in
    // a request, and the requests that follow inside the same SDL call write
    // through the null request Xlib then gives (a crash in libX11).
    Display* const display = g_Watched.load();
    if (!display) return true;
    pollfd connection{ConnectionNumber(display), POLLRDHUP, 0};
    if (poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR))) g_Lost = true;
    return !g_Lost.load();
}

std::string LostDisplayName()
{
    if (!g_Lost.load()) return {};
    std::lock_guard<std::mutex> lock(g_NameMutex);
    return g_Name;
}

}  // namespace platform
