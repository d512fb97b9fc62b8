#include "platform/window/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system/TemporaryFiles.h"
#include "platform/system/Threads.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PumpSource.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end of the watcher's pipe, for the fallback handler.
std::atomic<int> g_WatchEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");
// Signals the pump has turned into messages.
std::atomic<unsigned> g_Answered{0};
std::atomic<bool> g_Ending{false};
std::atomic<unsigned> g_AnswerMs{kCloseAnswerMs};
std::atomic<unsigned> g_HandlerMs{kCloseHandlerMs};

std::mutex g_HandlerMutex;
std::function<void(bool)> g_Handler;

// Held by the watcher from the moment it ends the process, so that a parked
// main thread stays parked.
std::mutex g_ParkMutex;
int g_ParkDepth = 0;

// What a forked child puts back; written only while no signal is installed.
std::atomic<bool> g_Installed{false};
struct sigaction g_Previous[std::size(kSignals)];
sigset_t g_Unblocked;  // those of kSignals the installing thread had not blocked
pid_t g_Process = 0;
// Bound children write their ids here; the watcher ends them.
std::atomic<int> g_ChildEnd{-1};
std::atomic<int> g_ChildRead{-1};
thread_local int t_BindDepth = 0;

constexpr char kSignalled = 1;
constexpr char kStop = 0;

// Only runs in a thread that does not block the signals: one made before the
// installation.
extern "C" void OnCloseSignal(int)
{
    const int savedErrno = errno;
    const int watchEnd = g_WatchEnd.load();
    if (watchEnd >= 0) (void)!write(watchEnd, &kSignalled, 1);
    errno = savedErrno;
}

// In a forked child (async-signal-safe calls only): the signals as before the
// installation, and a bound child bound to this process's life.
extern "C" void OnForkedChild()
{
    if (!g_Installed.load()) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_Previous[i], nullptr);
    pthread_sigmask(SIG_UNBLOCK, &g_Unblocked, nullptr);
    if (t_BindDepth == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent ended before the line above took effect.
    if (getppid() != g_Process) _exit(0);
    const pid_t self = getpid();
    const int childEnd = g_ChildEnd.load();
    if (childEnd >= 0) (void)!write(childEnd, &self, sizeof self);
}

// Ends the bound children of now and waits for them, so that nothing they
// hold (a lock file, a window on screen) outlives the process.
void EndBoundChildren()
{
    const int childRead = g_ChildRead.load();
    if (childRead < 0) return;
    pid_t child;
    while (read(childRead, &child, sizeof child) == sizeof child) {
        // Only a child not yet waited for: its id cannot have been reused.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) continue;
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

// Ends the process with exit code 0 by the system call itself: a sanitizer's
// _exit first flushes the standard streams, waiting on their locks.
[[noreturn]] void EndProcessNow()
{
    syscall(SYS_exit_group, 0);
    _exit(0);
}

// Flushes standard output and error when no other thread holds them: a main
// thread stuck writing to a full pipe holds its stream's lock for good.
void FlushStandardStreams()
{
    for (FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) != 0) continue;
        fflush_unlocked(stream);
        funlockfile(stream);
    }
}

[[noreturn]] void EndUnanswered()
{
    g_Ending = true;
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> lock(g_HandlerMutex);
        handler = g_Handler;
    }
    std::unique_lock<std::mutex> park(g_ParkMutex);
    const bool parked = g_ParkDepth > 0;
    EndBoundChildren();
    // The handler and the flush run on a thread of their own, which the
    // process does not wait for beyond the handler's time: either may block
    // on what the main thread holds.
    auto finished = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    std::thread worker;
    try {
        worker = std::thread([handler, parked, finished, done] {
            UseAllowedProcessors();
            if (handler) handler(parked);
            FlushStandardStreams();
            std::lock_guard<std::mutex> lock(finished->first);
            *done = true;
            finished->second.notify_one();
        });
    } catch (const std::system_error&) {
        RemovePendingTemporaries();
        EndProcessNow();
    }
    std::unique_lock<std::mutex> lock(finished->first);
    const bool returned =
        finished->second.wait_for(lock, std::chrono::milliseconds(g_HandlerMs.load()), [&] { return *done; });
    lock.unlock();
    // One that did not return in time is not waited for: the process ends under it.
    if (returned) worker.join();
    else worker.detach();
    RemovePendingTemporaries();
    EndProcessNow();
}

class CloseSignals : public PumpSource {
public:
    ~CloseSignals() override { Restore(); }

    bool Install()
    {
        if (m_PumpRead >= 0) return true;
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, OnForkedChild); });
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : kSignals) sigaddset(&signals, signal);
        sigset_t before;
        if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return false;
        sigemptyset(&g_Unblocked);
        for (int signal : kSignals)
            if (!sigismember(&before, signal)) sigaddset(&g_Unblocked, signal);
        int pumpFds[2] = {-1, -1}, watchFds[2] = {-1, -1}, childFds[2] = {-1, -1};
        const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
        if (signalFd < 0 || pipe2(pumpFds, O_NONBLOCK | O_CLOEXEC) != 0 ||
            pipe2(watchFds, O_NONBLOCK | O_CLOEXEC) != 0 || pipe2(childFds, O_NONBLOCK | O_CLOEXEC) != 0) {
            for (int fd : {signalFd, pumpFds[0], pumpFds[1], watchFds[0], watchFds[1], childFds[0], childFds[1]})
                if (fd >= 0) close(fd);
            pthread_sigmask(SIG_UNBLOCK, &g_Unblocked, nullptr);
            return false;
        }
        g_Answered = 0;
        m_Count = 0;
        m_SignalFd = signalFd;
        m_PumpRead = pumpFds[0];
        m_PumpWrite = pumpFds[1];
        m_WatchRead = watchFds[0];
        g_WatchEnd.store(watchFds[1]);
        g_ChildRead.store(childFds[0]);
        g_ChildEnd.store(childFds[1]);
        g_Process = getpid();
        try {
            m_Watcher = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            CloseAll();
            return false;
        }
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            if (sigaction(kSignals[i], &action, &g_Previous[i]) == 0) continue;
            while (i-- > 0) sigaction(kSignals[i], &g_Previous[i], nullptr);
            StopWatcher();
            CloseAll();
            return false;
        }
        g_Installed = true;
        AddPumpSource(this);
        return true;
    }

    void Restore()
    {
        if (m_PumpRead < 0) return;
        RemovePumpSource(this);
        g_Installed = false;
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_Previous[i], nullptr);
        StopWatcher();
        CloseAll();
        m_Count = 0;
    }

    void Pump() override
    {
        // A signal sent to this very thread waits for it alone, and one sent
        // to the process may be read here before the watcher sees it. Only
        // the game's own raise is posted at once: any other goes to the
        // watcher, which times its answer as it does for those it reads (a
        // box the main thread opens next would otherwise keep it for ever).
        signalfd_siginfo info[8];
        ssize_t count;
        while ((count = read(m_SignalFd, info, sizeof info)) > 0) {
            for (ssize_t i = 0; i < count / ssize_t(sizeof info[0]); ++i) {
                const bool raised = info[i].ssi_code == SI_TKILL && pid_t(info[i].ssi_pid) == g_Process;
                const int watchEnd = g_WatchEnd.load();
                if (raised || watchEnd < 0 || write(watchEnd, &kSignalled, 1) != 1) Post();
            }
        }
        char bytes[64];
        while ((count = read(m_PumpRead, bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                Post();
                g_Answered.fetch_add(1);
            }
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    void Post()
    {
        ++m_Count;
        if (m_Count == 1) {
            PostMessage(HWND_BROADCAST, WM_CLOSE, 0, 0);
        } else {
            PostMessage(HWND_BROADCAST, WM_ENDSESSION, 1, 0);
        }
    }

    // The watching thread: takes the signals, passes each on to the pump and
    // ends the process when the pump has not taken one within the answer
    // time of its arrival.
    void Watch()
    {
        UseAllowedProcessors();
        // When each signal the pump has not taken yet arrived, oldest first.
        std::deque<Clock::time_point> arrivals;
        unsigned passed = 0;  // signals passed on to the pump
        for (;;) {
            const unsigned answered = g_Answered.load();
            while (arrivals.size() > passed - answered) arrivals.pop_front();
            int timeoutMs = -1;
            if (!arrivals.empty()) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - arrivals.front()).count();
                const unsigned answerMs = g_AnswerMs.load();
                if (waited >= answerMs) EndUnanswered();
                timeoutMs = static_cast<int>(answerMs - waited);
            }
            pollfd entries[2] = {{m_SignalFd, POLLIN, 0}, {m_WatchRead, POLLIN, 0}};
            const int ready = poll(entries, 2, timeoutMs);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            signalfd_siginfo info[8];
            ssize_t count;
            while ((count = read(m_SignalFd, info, sizeof info)) > 0)
                for (ssize_t i = 0; i < count / ssize_t(sizeof info[0]); ++i) PassOn(arrivals, passed);
            char bytes[64];
            while ((count = read(m_WatchRead, bytes, sizeof bytes)) > 0) {
                for (ssize_t i = 0; i < count; ++i) {
                    if (bytes[i] == kStop) return;
                    PassOn(arrivals, passed);
                }
            }
        }
    }

    void PassOn(std::deque<Clock::time_point>& arrivals, unsigned& passed)
    {
        // A full pipe already holds more signals than count.
        if (write(m_PumpWrite, &kSignalled, 1) != 1) return;
        arrivals.push_back(Clock::now());
        ++passed;
    }

    void StopWatcher()
    {
        if (!m_Watcher.joinable()) return;
        const int watchEnd = g_WatchEnd.load();
        // The watcher drains the pipe while it runs, so there is room for this.
        if (watchEnd >= 0) (void)!write(watchEnd, &kStop, 1);
        m_Watcher.join();
    }

    void CloseAll()
    {
        for (int fd : {m_SignalFd, m_PumpRead, m_PumpWrite, m_WatchRead, g_WatchEnd.exchange(-1),
                       g_ChildRead.exchange(-1), g_ChildEnd.exchange(-1)})
            if (fd >= 0) close(fd);
        m_SignalFd = m_PumpRead = m_PumpWrite = m_WatchRead = -1;
        pthread_sigmask(SIG_UNBLOCK, &g_Unblocked, nullptr);
    }

    int m_SignalFd = -1;
    int m_PumpRead = -1;
    int m_PumpWrite = -1;
    int m_WatchRead = -1;
    std::thread m_Watcher;
    unsigned m_Count = 0;
};

CloseSignals g_Signals;

}  // namespace

bool InstallCloseSignals()
{
    return g_Signals.Install();
}

void RestoreCloseSignals()
{
    g_Signals.Restore();
}

void SetUnansweredCloseHandler(std::function<void(bool parked)> handler)
{
    std::lock_guard<std::mutex> lock(g_HandlerMutex);
    g_Handler = std::move(handler);
}

bool IsEndingUnanswered()
{
    return g_Ending.load();
}

void SetCloseWaits(unsigned answerMs, unsigned handlerMs)
{
    g_AnswerMs = answerMs ? answerMs : kCloseAnswerMs;
    g_HandlerMs = handlerMs ? handlerMs : kCloseHandlerMs;
}

ChildrenEndWithProcess::ChildrenEndWithProcess()
{
    ++t_BindDepth;
}

ChildrenEndWithProcess::~ChildrenEndWithProcess()
{
    --t_BindDepth;
    if (t_BindDepth > 0) return;
    // The children of this scope have been waited for: their ids go.
    const int childRead = g_ChildRead.load();
    pid_t child;
    if (childRead >= 0)
        while (read(childRead, &child, sizeof child) == sizeof child) {}
}

ParkedMainThread::ParkedMainThread()
{
    std::lock_guard<std::mutex> lock(g_ParkMutex);
    ++g_ParkDepth;
}

ParkedMainThread::~ParkedMainThread()
{
    std::lock_guard<std::mutex> lock(g_ParkMutex);
    --g_ParkDepth;
}

}  // namespace platform
