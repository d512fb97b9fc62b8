#include "platform/window/DisplayLoss.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/system/Process.h"
#include "platform/window/WindowInternal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VORN_KEEP_ABANDONED_FRAMES 1
#endif

// Last: the X headers define names such as None and Bool as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace platform {
namespace {

// The connection of the game's windows, once the first window shows it.
std::atomic<Display*> g_Watched{nullptr};
// Connections of the window layer's own to the same server (the pointer's,
// the map watch's): their loss is told by the windows' connection.
std::atomic<Display*> g_Own[2] = {{nullptr}, {nullptr}};
std::atomic<bool> g_Lost{false};
std::atomic<DisplayLossCause> g_Cause{DisplayLossCause::NotLost};
std::atomic<bool> g_Posted{false};
std::mutex g_NameMutex;
std::string g_Name;

// The process that set the handlers: a child it forks (SDL's message box
// under X) has a copy of the guarded call it was forked in, to which it must
// never return.
pid_t g_Process = 0;
XIOErrorHandler g_PreviousIOHandler = nullptr;
// Where the loss inside a guarded call of this thread goes back to.
thread_local sigjmp_buf* t_Jump = nullptr;

std::mutex g_ReportMutex;
DisplayErrorReport g_Report;
std::set<std::tuple<int, int, int>> g_Reported;

}  // namespace

void ReportDisplayEvent(const std::string& line)
{
    DisplayErrorReport report;
    {
        std::lock_guard<std::mutex> lock(g_ReportMutex);
        report = g_Report;
    }
    if (report) {
        report(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

namespace {

// Safe in a signal handler.
void MarkLost(DisplayLossCause cause)
{
    DisplayLossCause notLost = DisplayLossCause::NotLost;
    g_Cause.compare_exchange_strong(notLost, cause);
    g_Lost = true;
}

// The display a loss will name: the windows' (replace), else the one met first.
void NameDisplay(Display* display, bool replace)
{
    std::lock_guard<std::mutex> lock(g_NameMutex);
    if (g_Lost.load()) return;
    if (replace || g_Name.empty()) g_Name = display ? DisplayString(display) : "";
}

void NoteLoss(Display* display, DisplayLossCause cause)
{
    NameDisplay(display, false);
    MarkLost(cause);
}

// Whether the server has hung up the windows' connection; safe in a signal handler.
bool WatchedConnectionHungUp()
{
    Display* const display = g_Watched.load();
    if (!display) return false;
    pollfd connection{ConnectionNumber(display), POLLRDHUP, 0};
    return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

#ifdef VORN_KEEP_ABANDONED_FRAMES
// What the calls a loss leaves hold (SDL's and the X library's records of the
// lost display, made half-way) is kept to the end of the process, as the rest
// of that display is: their frames, copied, count for the leak check as the
// live stack would have. The copy reads the stack word by word, redzones of
// checked frames included, so it is not checked itself.
const void* g_AbandonedFrames[4] = {};

__attribute__((no_sanitize_address, noinline)) void KeepAbandonedFrames(const char* from, const char* to)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(sizeof(void*) - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (end <= begin || end - begin > (uintptr_t(8) << 20)) return;
    for (const void*& slot : g_AbandonedFrames) {
        if (slot) continue;
        const size_t words = (end - begin) / sizeof(void*);
        uintptr_t* const copy = new uintptr_t[words];
        for (size_t i = 0; i < words; ++i) copy[i] = reinterpret_cast<const volatile uintptr_t*>(begin)[i];
        slot = copy;
        __lsan_register_root_region(copy, words * sizeof(void*));
        return;
    }
}
#endif

// Leaves the guarded call of this thread, the display lost.
[[noreturn]] void LeaveGuardedCall(sigjmp_buf* jump, const void* frame)
{
    t_Jump = nullptr;
#ifdef VORN_KEEP_ABANDONED_FRAMES
    KeepAbandonedFrames(static_cast<const char*>(frame), reinterpret_cast<const char*>(jump));
#else
    (void)frame;
#endif
    siglongjmp(*jump, 1);
}

struct sigaction g_PreviousFault;

// A library that talks to the server past the X library (the GL driver's own
// requests) takes a lost connection's empty answer for a reply and faults on
// it. Inside a guarded call, once the server has hung up, that is the loss and
// leaves the call as the X library's handler does; any other fault goes on to
// whatever handled it before, as if this handler were not there.
void OnFault(int signal, siginfo_t* info, void* context)
{
    sigjmp_buf* const jump = t_Jump;
    if (jump && getpid() == g_Process && (g_Lost.load() || WatchedConnectionHungUp())) {
        MarkLost(DisplayLossCause::ConnectionLost);
        LeaveGuardedCall(jump, __builtin_frame_address(0));
    }
    PassFaultOn(g_PreviousFault, signal, info, context);
}

bool IsOwn(Display* display)
{
    return display && (display == g_Own[0].load() || display == g_Own[1].load());
}

// Returning makes every later call on the connection do nothing.
void GoQuiet(Display*, void*) {}

// The X library calls this when a connection fails, and would end the
// process from the exit handler it calls next. A connection lost inside a
// guarded call leaves that call here and now: once this handler returned,
// the X library and SDL would go on inside it, waiting for replies that
// never come or writing through the null request the X library then hands
// out. The jump leaves the X library's record of this thread on the lost
// connection behind, which is sound only because nothing uses that
// connection again: every call after the loss fails before reaching it.
int OnIOError(Display* display)
{
    if (getpid() != g_Process) return g_PreviousIOHandler ? g_PreviousIOHandler(display) : 0;
    if (sigjmp_buf* const jump = t_Jump) {
        NoteLoss(display, DisplayLossCause::ConnectionLost);
        LeaveGuardedCall(jump, __builtin_frame_address(0));
    }
    const bool watched = display == g_Watched.load();
    if (!watched && !IsOwn(display)) return g_PreviousIOHandler ? g_PreviousIOHandler(display) : 0;
    XSetIOErrorExitHandler(display, GoQuiet, nullptr);
    if (watched) {
        NoteLoss(display, DisplayLossCause::ConnectionLost);
        ReportDisplayEvent(std::string("The connection to the display ") + DisplayString(display) +
                           " was lost outside every guarded call: the X library goes on in that call");
    }
    return 0;
}

// The name the X error database gives a request, as the X library's own
// handler finds it; else its numbers.
std::string RequestName(Display* display, const XErrorEvent& error)
{
    char name[256] = "";
    std::string key = std::to_string(error.request_code);
    if (error.request_code >= 128) {
        key += "." + std::to_string(error.minor_code);
        for (const _XExtension* extension = display->ext_procs; extension; extension = extension->next) {
            if (extension->codes.major_opcode == error.request_code && extension->name) {
                key = std::string(extension->name) + "." + std::to_string(error.minor_code);
                break;
            }
        }
    }
    XGetErrorDatabaseText(display, "XRequest", key.c_str(), "", name, sizeof name);
    return name[0] ? std::string(name) + " (" + key + ")" : "request " + key;
}

// The X library's own handler prints the error and ends the process. An
// error the server sends fails only the request that caused it: told once
// for each kind, and the call goes on to its failure.
int OnProtocolError(Display* display, XErrorEvent* error)
{
    if (getpid() != g_Process || !error) return 0;
    {
        std::lock_guard<std::mutex> lock(g_ReportMutex);
        if (!g_Reported.emplace(error->error_code, error->request_code, error->minor_code).second) return 0;
    }
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    ReportDisplayEvent(std::string("The display ") + DisplayString(display) + " refused a request: " + text + ", in " +
                       RequestName(display, *error) + "; that call fails and the game goes on");
    return 0;
}

}  // namespace

namespace detail {

bool InServerCall()
{
    return t_Jump != nullptr;
}

void BeginServerCall(sigjmp_buf* jump)
{
    t_Jump = jump;
}

void EndServerCall()
{
    t_Jump = nullptr;
}

}  // namespace detail

void StartDisplayWatch()
{
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] {
        g_Process = getpid();
        g_PreviousIOHandler = XSetIOErrorHandler(OnIOError);
        struct sigaction action {};
        action.sa_sigaction = OnFault;
        // Not held blocked once the handler jumps out of it.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &g_PreviousFault);
    });
    TakeOverErrorHandler();
}

void TakeOverErrorHandler()
{
    XSetErrorHandler(OnProtocolError);
}

void EndDisplayWatch()
{
    EndMapWatch();
    g_Watched = nullptr;
    NameDisplay(nullptr, true);
}

void WatchDisplayLoss(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* const display = info.info.x11.display;
    if (!display || g_Watched.exchange(display) == display) return;
    NameDisplay(display, true);
    XSetIOErrorExitHandler(display, GoQuiet, nullptr);
}

void KeepOwnConnectionLossQuiet(void* connection, int slot)
{
    Display* const display = static_cast<Display*>(connection);
    g_Own[slot] = display;
    if (display) XSetIOErrorExitHandler(display, GoQuiet, nullptr);
}

void GiveUpUnmappedWindow(int connection)
{
    if (g_Lost.load()) return;
    DisplayLossCause none = DisplayLossCause::NotLost;
    g_Cause.compare_exchange_strong(none, DisplayLossCause::WindowNeverMapped);
    // The main thread's wait then ends as a lost connection does.
    shutdown(connection, SHUT_RDWR);
}

bool TakeDisplayLoss()
{
    return g_Lost.load() && !g_Posted.exchange(true);
}

bool IsDisplayLost()
{
    return g_Lost.load();
}

DisplayLossCause GetDisplayLossCause()
{
    return g_Lost.load() ? g_Cause.load() : DisplayLossCause::NotLost;
}

bool ServerReachable()
{
    if (g_Lost.load()) return false;
    // A server that went away has hung up its end of the connection: seen
    // here, the call that would meet it is not made at all.
    if (WatchedConnectionHungUp()) MarkLost(DisplayLossCause::ConnectionLost);
    return !g_Lost.load();
}

std::string LostDisplayName()
{
    if (!g_Lost.load()) return {};
    std::lock_guard<std::mutex> lock(g_NameMutex);
    return g_Name;
}

void SetDisplayErrorReport(DisplayErrorReport report)
{
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    g_Report = std::move(report);
}

}  // namespace platform
