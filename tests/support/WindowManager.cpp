/*
 * Brings window managers up on a test's X display and acts on it as other clients would.
 * WindowManager starts openbox through ServerProcess with every settings folder inside its own
 * TempFolder. It then polls the root window until openbox manages the screen, exits or a minute
 * passes. LateWindowManager claims redirection of the root's children itself, and a background
 * thread maps windows only from a chosen request on. DestroyWindowsOf opens a short connection,
 * destroys the root's children whose _NET_WM_PID matches, and closes it.
 */
#include "tests/support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace vorn::test {
namespace {

// A window manager names its check window on the root window once it has
// taken the screen's window management over.
bool Manages(Display* display)
{
    // Reads at most one item of type WINDOW; exactly one returned item means the property is set.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    // Xlib may allocate data even when the property does not match, so it is freed whatever the
    // result.
    if (data) XFree(data);
    return named;
}

// Set by NoteRefusal while it is the error handler; it is cleared before each attempt to claim the
// root.
bool g_Refused = false;

// Records any X error instead of letting Xlib's default handler end the test program.
int NoteRefusal(Display*, XErrorEvent*)
{
    g_Refused = true;
    return 0;
}

}  // namespace

WindowManager::WindowManager(const std::string& display)
{
    // HOME and all the XDG folders point into m_Home, so openbox's files stay in the temporary
    // folder. m_Home is declared before m_Process, so openbox is stopped before that folder is
    // removed.
    const std::string home = m_Home.Path();
    // Start has already recorded why when it returns false, whether openbox is missing or could
    // not be started.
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
    // Ended() with no wait only checks the process. An openbox that exits ends the loop at once,
    // so GiveUp can report its exit status instead of waiting out the minute.
    while (!(m_Running = Manages(connection)) && !m_Process.Ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(connection);
    // GiveUp lets an exiting process report how it ended, or else ends it and gives this reason.
    if (!m_Running) m_Process.GiveUp("it took no charge of the screen within a minute");
}

LateWindowManager::LateWindowManager(const std::string& display, int showAtRequest) : m_ShowAt(showAtRequest)
{
    // On a display that cannot be opened, m_Running stays false and no thread is started.
    Display* const connection = XOpenDisplay(display.c_str());
    if (!connection) return;
    m_Display = connection;
    // Only one client may redirect the root window's children: another window manager refuses it.
    XSync(connection, False);
    // The earlier XSync drains errors from before, so only the selection's refusal (BadAccess) can
    // set the flag. The XSync after it waits for the server's answer while NoteRefusal is still
    // installed.
    g_Refused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteRefusal);
    XSelectInput(connection, DefaultRootWindow(connection), SubstructureRedirectMask);
    XSync(connection, False);
    XSetErrorHandler(previous);
    m_Running = !g_Refused;
    // The thread starts only when the redirection was granted; from then on it is the only user of
    // the connection.
    if (m_Running) m_Thread = std::thread([this] { Run(); });
}

LateWindowManager::~LateWindowManager()
{
    // Run checks m_Ending on each turn and polls for at most 20 ms, so the join returns soon
    // after.
    m_Ending = true;
    if (m_Thread.joinable()) m_Thread.join();
    // Closed only after the join, because the thread uses the connection until then.
    if (m_Display) XCloseDisplay(static_cast<Display*>(m_Display));
}

void LateWindowManager::Run()
{
    Display* const connection = static_cast<Display*>(m_Display);
    while (!m_Ending) {
        pollfd wait{ConnectionNumber(connection), POLLIN, 0};
        // Events Xlib has already buffered would not wake poll, so XPending is asked first; the 20
        // ms timeout lets m_Ending be seen.
        if (XPending(connection) == 0 && poll(&wait, 1, 20) <= 0) continue;
        while (XPending(connection) > 0) {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type != MapRequest) continue;
            // Counts from 1. With m_ShowAt 2 the first request is dropped and the second and later
            // ones are mapped; 0 maps none.
            const int request = ++m_Requests;
            // The server maps nothing itself while the root is redirected, so a request not passed
            // on leaves its window unmapped.
            if (m_ShowAt > 0 && request >= m_ShowAt) XMapWindow(connection, event.xmaprequest.window);
        }
        XFlush(connection);
    }
}

int DestroyWindowsOf(const std::string& display, pid_t process)
{
    Display* const connection = XOpenDisplay(display.c_str());
    if (!connection) return 0;
    const Atom pidAtom = XInternAtom(connection, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    int destroyed = 0;
    // Only the root's direct children are examined.
    if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Xlib returns format-32 items as longs, which is why the value is read as unsigned
            // long.
            const bool hasPid = XGetWindowProperty(connection, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                                   &format, &items, &after, &data) == Success &&
                                items == 1 && format == 32;
            if (hasPid && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == process) {
                XDestroyWindow(connection, children[i]);
                ++destroyed;
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    // Waits until the server has handled the destroy requests before the count is returned.
    XSync(connection, False);
    XCloseDisplay(connection);
    return destroyed;
}

}  // namespace vorn::test
