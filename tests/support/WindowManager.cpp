#include "tests/support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace vorn::test {
namespace {

// A window manager names its check window on the root window once it has
// taken the screen's window management over.
bool Manages(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    return named;
}

}  // namespace

WindowManager::WindowManager(const std::string& display)
{
    const std::string home = m_Home.Path();
    if (!m_Process.Start("openbox", {"openbox", "--sm-disable"},
                         {"DISPLAY=" + display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                          "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
                          "XDG_STATE_HOME=" + home + "/.local/state"}))
        return;
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) {
        m_Process.GiveUp("no connection to the X server " + display);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!(m_Running = Manages(connection)) && !m_Process.Ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(connection);
    if (!m_Running) m_Process.GiveUp("it took no charge of the screen within a minute");
}

}  // namespace vorn::test
