#include "platform/window/DisplayLoss.h"

#include <dirent.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// The display the video's start names (DISPLAY), for a loss met before any
// connection is known.
std::string g_Named;

// Where the server named takes its connections, for the cut: a local
// display's socket path (reached by its path or its abstract name), or the
// TCP port of a display on another host.
std::mutex g_AddressMutex;
std::string g_ServerPath;
int g_ServerPort = -1;

// The thread that started the video (the main thread), and since when
// (monotonic milliseconds) it waits inside a guarded call; 0: it does not.
thread_local bool t_Main = false;
std::atomic<int64_t> g_MainCallSince{0};

// Taken by the map watch around each of its lines, and by the pump as it
// takes the loss: no line of the watch comes after the loss's.
std::mutex g_MapLineMutex;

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

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the display's name as the X library does ("[host]:N[.S]"): a local
// display's socket, or the TCP port of one on another host.
void NameServer(const char* display)
{
    std::lock_guard<std::mutex> lock(g_AddressMutex);
    g_ServerPath.clear();
    g_ServerPort = -1;
    const std::string name = display ? display : "";
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return;
    const int number = std::atoi(name.c_str() + colon + 1);
    std::string host = name.substr(0, colon);
    if (!host.empty() && host.back() == ':') host.pop_back();  // DECnet's "host::N"
    if (host.empty() || host == "unix" || host.compare(0, 5, "unix/") == 0)
        g_ServerPath = "/tmp/.X11-unix/X" + std::to_string(number);
    else
        g_ServerPort = 6000 + number;
}

// Whether the socket is connected to the server named.
bool ConnectedToServer(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    if (peer.ss_family == AF_UNIX) {
        if (g_ServerPath.empty()) return false;
        const sockaddr_un& local = reinterpret_cast<const sockaddr_un&>(peer);
        const size_t size = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        std::string path(local.sun_path, (std::min)(size, sizeof local.sun_path));
        // An abstract name begins with a NUL; a path ends with one.
        if (!path.empty() && path[0] == '\0') path.erase(0, 1);
        path = path.substr(0, path.find('\0'));
        return path == g_ServerPath;
    }
    if (g_ServerPort < 0) return false;
    if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) == g_ServerPort;
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port) == g_ServerPort;
    return false;
}

// Shuts down every connection of this process to the server named: a call
// waiting in one fails as one the server hung up. A connection still being
// made has no record yet, so each socket is asked for its peer.
void ShutDownServerConnections()
{
    std::lock_guard<std::mutex> lock(g_AddressMutex);
    if (Display* const watched = g_Watched.load()) shutdown(ConnectionNumber(watched), SHUT_RDWR);
    for (const std::atomic<Display*>& own : g_Own)
        if (Display* const display = own.load()) shutdown(ConnectionNumber(display), SHUT_RDWR);
    DIR* const descriptors = opendir("/proc/self/fd");
    if (!descriptors) return;
    const int listing = dirfd(descriptors);
    while (const dirent* entry = readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || fd == listing) continue;
        if (ConnectedToServer(static_cast<int>(fd))) shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(descriptors);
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
// live stack would have. The copies go to blocks made with the watch, since
// the jump may leave a fault handler, which must not allocate. The copy reads
// the stack word by word, redzones of checked frames included, so it is not
// checked itself.
constexpr size_t kAbandonedSlots = 4;
constexpr size_t kAbandonedSlotBytes = size_t(1) << 20;
uintptr_t* g_AbandonedFrames = nullptr;
std::atomic<size_t> g_AbandonedTaken{0};

void MakeAbandonedFrameSlots()
{
    void* const slots = mmap(nullptr, kAbandonedSlots * kAbandonedSlotBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (slots == MAP_FAILED) return;
    __lsan_register_root_region(slots, kAbandonedSlots * kAbandonedSlotBytes);
    g_AbandonedFrames = static_cast<uintptr_t*>(slots);
}

__attribute__((no_sanitize_address, noinline)) const char* StackBelow()
{
    return static_cast<const char*>(__builtin_frame_address(0));
}

__attribute__((no_sanitize_address, noinline)) void KeepAbandonedFrames(const char* to)
{
    // The registers the abandoned frames still hold go onto the stack first.
    __builtin_unwind_init();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(StackBelow()) & ~uintptr_t(sizeof(void*) - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (!g_AbandonedFrames || end <= begin) return;
    const size_t slot = g_AbandonedTaken.fetch_add(1);
    if (slot >= kAbandonedSlots) return;
    uintptr_t* const copy = g_AbandonedFrames + slot * (kAbandonedSlotBytes / sizeof(uintptr_t));
    const size_t words = (std::min)((end - begin) / sizeof(void*), kAbandonedSlotBytes / sizeof(uintptr_t));
    for (size_t i = 0; i < words; ++i) copy[i] = reinterpret_cast<const volatile uintptr_t*>(begin)[i];
}
#endif

// Leaves the guarded call of this thread, the display lost.
[[noreturn]] void LeaveGuardedCall(sigjmp_buf* jump)
{
    t_Jump = nullptr;
    if (t_Main) g_MainCallSince = 0;
#ifdef VORN_KEEP_ABANDONED_FRAMES
    KeepAbandonedFrames(reinterpret_cast<const char*>(jump));
#endif
    siglongjmp(*jump, 1);
}

struct sigaction g_PreviousFault;

// The game's own code: the program (the engine is linked into it) and the
// language's and sanitizers' run-time libraries it calls, as address ranges
// taken when the watch starts. A library loaded later (a GL driver) is not
// among them.
struct CodeRange {
    uintptr_t begin;
    uintptr_t end;
};
constexpr size_t kMaxOwnRanges = 64;
CodeRange g_OwnCode[kMaxOwnRanges];
size_t g_OwnCodeCount = 0;

bool IsRunTimeLibrary(const char* path)
{
    const char* const slash = std::strrchr(path, '/');
    const char* const name = slash ? slash + 1 : path;
    for (const char* prefix : {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libpthread.so", "libdl.so",
                               "librt.so", "ld-linux", "linux-vdso.so", "libasan.so", "libubsan.so", "liblsan.so",
                               "libtsan.so"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

int AddOwnCode(dl_phdr_info* info, size_t, void* first)
{
    bool& program = *static_cast<bool*>(first);
    const bool own = program || IsRunTimeLibrary(info->dlpi_name ? info->dlpi_name : "");
    program = false;
    if (!own) return 0;
    for (int i = 0; i < info->dlpi_phnum && g_OwnCodeCount < kMaxOwnRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        g_OwnCode[g_OwnCodeCount++] = CodeRange{begin, begin + segment.p_memsz};
    }
    return 0;
}

void FindOwnCode()
{
    bool first = true;  // the program comes first
    dl_iterate_phdr(AddOwnCode, &first);
}

// Safe in a signal handler.
bool InOwnCode(const void* context)
{
    if (!context) return true;
    const uintptr_t instruction =
        static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    for (size_t i = 0; i < g_OwnCodeCount; ++i)
        if (instruction >= g_OwnCode[i].begin && instruction < g_OwnCode[i].end) return true;
    return false;
}

// A library that talks to the server past the X library (the GL driver's own
// requests) takes a lost connection's empty answer for a reply and faults on
// it. Inside a guarded call, once the server has hung up, a fault in such a
// library is the loss and leaves the call as the X library's handler does;
// any other fault (the game's own code faults the same inside a guarded call)
// goes on to whatever handled it before, as if this handler were not there.
// Allocates nothing.
void OnFault(int signal, siginfo_t* info, void* context)
{
    sigjmp_buf* const jump = t_Jump;
    if (jump && getpid() == g_Process && !InOwnCode(context) && (g_Lost.load() || WatchedConnectionHungUp())) {
        MarkLost(DisplayLossCause::ConnectionLost);
        LeaveGuardedCall(jump);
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
    // A child a library forked (the message box's) leaves quietly with its
    // display: the game says what there is to say.
    if (getpid() != g_Process) _exit(1);
    if (sigjmp_buf* const jump = t_Jump) {
        NoteLoss(display, DisplayLossCause::ConnectionLost);
        LeaveGuardedCall(jump);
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
    if (t_Main) g_MainCallSince = NowMs();
}

void EndServerCall()
{
    t_Jump = nullptr;
    if (t_Main) g_MainCallSince = 0;
}

}  // namespace detail

void StartDisplayWatch()
{
    t_Main = true;
    const char* const display = std::getenv("DISPLAY");
    NameServer(display);
    {
        std::lock_guard<std::mutex> lock(g_NameMutex);
        g_Named = display ? display : "";
    }
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] {
        g_Process = getpid();
        FindOwnCode();
#ifdef VORN_KEEP_ABANDONED_FRAMES
        MakeAbandonedFrameSlots();
#endif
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
    if (!g_Lost.load()) return false;
    // A line of the map watch on its way is told before the loss is taken.
    std::lock_guard<std::mutex> lock(g_MapLineMutex);
    return !g_Posted.exchange(true);
}

void ReportMapWatchLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_MapLineMutex);
    if (!g_Lost.load()) ReportDisplayEvent(line);
}

void GiveUpUnansweredStart()
{
    if (g_Lost.load()) return;
    MarkLost(DisplayLossCause::NeverAnswered);
    ShutDownServerConnections();
}

bool GiveUpStuckServerCall(unsigned stuckMs)
{
    const int64_t since = g_MainCallSince.load();
    if (since == 0 || NowMs() - since < static_cast<int64_t>(stuckMs) || g_Lost.load()) return false;
    MarkLost(DisplayLossCause::StoppedAnswering);
    ShutDownServerConnections();
    return true;
}

void GiveUpOwnConnections()
{
    MarkLost(DisplayLossCause::StoppedAnswering);
    ShutDownServerConnections();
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
    return g_Name.empty() ? g_Named : g_Name;
}

std::string NamedDisplay()
{
    std::lock_guard<std::mutex> lock(g_NameMutex);
    return g_Named;
}

void SetDisplayErrorReport(DisplayErrorReport report)
{
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    g_Report = std::move(report);
}

}  // namespace platform
