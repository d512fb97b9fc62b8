#include "platform/window/Signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/system/ShutdownBound.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/system/Threads.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PumpSource.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Ignored while installed: a write past the file-size limit or to a pipe whose
// reader has gone fails with its reason instead of ending the game.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};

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

// Held by the watcher while it works between its waits, and by a thread that
// forks for the fork: a child gets no allocator lock the watcher held then
// (a sanitizer's allocator does not see forks), which would hang its next
// allocation or its exit.
std::mutex g_WatcherBusy;

// Held by the watcher from the moment it ends the process, so that a parked
// main thread stays parked.
std::mutex g_ParkMutex;
int g_ParkDepth = 0;

bool MainThreadParked()
{
    std::lock_guard<std::mutex> lock(g_ParkMutex);
    return g_ParkDepth > 0;
}

// What a forked child puts back; written only while no signal is installed.
std::atomic<bool> g_Installed{false};
sigset_t g_Taken;  // those of kSignals taken as close requests
struct sigaction g_Previous[std::size(kSignals)];
struct sigaction g_PreviousIgnored[std::size(kIgnored)];
sigset_t g_Unblocked;  // those of g_Taken the installing thread had not blocked
pid_t g_Process = 0;
// Bound children write their ids here; the watcher ends them.
std::atomic<int> g_ChildEnd{-1};
std::atomic<int> g_ChildRead{-1};
thread_local int t_BindDepth = 0;

constexpr char kSignalled = 1;
constexpr char kStop = 0;
// How often a request waiting past kCloseCutMs looks for a call that keeps the main thread.
constexpr unsigned kLookAgainMs = 50;

// Only runs in a thread that does not block the signals: one made before the
// installation.
extern "C" void OnCloseSignal(int)
{
    const int savedErrno = errno;
    const int watchEnd = g_WatchEnd.load();
    if (watchEnd >= 0) (void)!write(watchEnd, &kSignalled, 1);
    errno = savedErrno;
}

// The handlers as before the installation (async-signal-safe).
void PutBackHandlers()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (sigismember(&g_Taken, kSignals[i])) sigaction(kSignals[i], &g_Previous[i], nullptr);
    for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &g_PreviousIgnored[i], nullptr);
}

extern "C" void OnForkedChild();

extern "C" void OnFork()
{
    g_WatcherBusy.lock();
}

extern "C" void OnForkedParent()
{
    g_WatcherBusy.unlock();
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
    std::string reason;
    const bool started = StartDetachedThread(
        [handler, parked, finished, done] {
            if (handler) handler(parked);
            FlushStandardStreams();
            std::lock_guard<std::mutex> lock(finished->first);
            *done = true;
            finished->second.notify_one();
        },
        reason);
    if (!started) {
        RemovePendingTemporaries();
        EndProcessNow();
    }
    // One that does not return in time is not waited for: the process ends under it.
    std::unique_lock<std::mutex> lock(finished->first);
    finished->second.wait_for(lock, std::chrono::milliseconds(g_HandlerMs.load()), [&] { return *done; });
    lock.unlock();
    // An end decided already is bounded already: its bound ends the process
    // within its time of the decision, with that end's exit code and its line
    // naming what did not finish.
    if (ShutdownBound::HasBegun())
        for (;;) pause();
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
        std::call_once(registered, [] { pthread_atfork(OnFork, OnForkedParent, OnForkedChild); });
        // A hang-up ignored already (a game started to outlive its terminal) stays ignored.
        sigset_t signals;
        sigemptyset(&signals);
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            if (sigaction(kSignals[i], nullptr, &g_Previous[i]) != 0) return false;
            if (kSignals[i] != SIGHUP || g_Previous[i].sa_handler != SIG_IGN) sigaddset(&signals, kSignals[i]);
        }
        for (size_t i = 0; i < std::size(kIgnored); ++i)
            if (sigaction(kIgnored[i], nullptr, &g_PreviousIgnored[i]) != 0) return false;
        sigset_t before;
        if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return false;
        g_Taken = signals;
        sigemptyset(&g_Unblocked);
        m_CloseBits = 0;
        for (int signal : kSignals) {
            if (!sigismember(&signals, signal)) continue;
            m_CloseBits |= 1ul << (signal - 1);
            if (!sigismember(&before, signal)) sigaddset(&g_Unblocked, signal);
        }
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
        m_MainThread = gettid();
        try {
            m_Started = false;
            m_Watcher = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            CloseAll();
            return false;
        }
        // The new thread's start allocates outside the busy lock: a fork
        // right after this call must find it waiting.
        {
            std::unique_lock<std::mutex> lock(m_StartMutex);
            m_StartChanged.wait(lock, [this] { return m_Started; });
        }
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        bool set = true;
        for (int signal : kIgnored) set = set && sigaction(signal, &ignore, nullptr) == 0;
        for (int signal : kSignals)
            if (set && sigismember(&signals, signal)) set = sigaction(signal, &action, nullptr) == 0;
        if (!set) {
            PutBackHandlers();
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
        PutBackHandlers();
        StopWatcher();
        CloseAll();
        m_Count = 0;
    }

    void Pump() override
    {
        // What the watcher passed on is taken before anything is handed to
        // it below, which is then answered at the next pump, never at this
        // one: how the threads happen to run does not decide whether a box
        // the main thread opens next keeps the request.
        char bytes[64];
        ssize_t count;
        while ((count = read(m_PumpRead, bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                Post();
                g_Answered.fetch_add(1);
            }
        }
        // A signal sent to this very thread waits for it alone, and one sent
        // to the process may be read here before the watcher sees it. Only
        // the game's own raise is posted at once: any other goes to the
        // watcher, which times its answer as it does for those it reads (a
        // box the main thread opens next would otherwise keep it for ever).
        signalfd_siginfo info[8];
        while ((count = read(m_SignalFd, info, sizeof info)) > 0) {
            for (ssize_t i = 0; i < count / ssize_t(sizeof info[0]); ++i) {
                const bool raised = info[i].ssi_code == SI_TKILL && pid_t(info[i].ssi_pid) == g_Process;
                const int watchEnd = g_WatchEnd.load();
                if (raised || watchEnd < 0 || write(watchEnd, &kSignalled, 1) != 1) Post();
            }
        }
    }

    // In a forked child: the descriptors and the watching thread are the
    // parent's, which this process must neither stop nor signal.
    void ForgetParent()
    {
        g_Installed = false;
        CloseDescriptors();
        m_Count = 0;
        // No such thread runs here: a fresh object takes the place of the
        // parent's without joining it.
        new (&m_Watcher) std::thread();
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
        std::unique_lock<std::mutex> busy(g_WatcherBusy);
        {
            std::lock_guard<std::mutex> lock(m_StartMutex);
            m_Started = true;
        }
        m_StartChanged.notify_one();
        UseAllowedProcessors();
        m_WatchThread = gettid();
        m_Arrivals.clear();
        m_Passed = 0;
        Clock::time_point nextLook = Clock::now();
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= nextLook) {
                PassOnThreadSignals();
                nextLook = now + std::chrono::milliseconds(kThreadLookMs);
            }
            const unsigned answered = g_Answered.load();
            while (m_Arrivals.size() > m_Passed - answered) m_Arrivals.pop_front();
            int timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextLook - now).count());
            if (m_Arrivals.empty()) m_ServerGivenUp = false;
            if (!m_Arrivals.empty()) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - m_Arrivals.front()).count();
                const unsigned answerMs = g_AnswerMs.load();
                if (waited >= answerMs) {
                    // A handler that forks must not wait for this thread.
                    busy.unlock();
                    EndUnanswered();
                }
                timeoutMs = std::min(timeoutMs, static_cast<int>(answerMs - waited));
                // A main thread kept by a server that does not answer is let go
                // while there is time left for it to answer.
                if (!m_ServerGivenUp && waited >= kCloseCutMs && !MainThreadParked())
                    m_ServerGivenUp = GiveUpStuckServerCall(kStuckCallMs);
                if (!m_ServerGivenUp)
                    timeoutMs = std::min(timeoutMs, waited < kCloseCutMs ? static_cast<int>(kCloseCutMs - waited)
                                                                         : static_cast<int>(kLookAgainMs));
            }
            pollfd entries[2] = {{m_SignalFd, POLLIN, 0}, {m_WatchRead, POLLIN, 0}};
            busy.unlock();
            const int ready = poll(entries, 2, timeoutMs);
            busy.lock();
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            signalfd_siginfo info[8];
            ssize_t count;
            while ((count = read(m_SignalFd, info, sizeof info)) > 0)
                for (ssize_t i = 0; i < count / ssize_t(sizeof info[0]); ++i) PassOn();
            char bytes[64];
            while ((count = read(m_WatchRead, bytes, sizeof bytes)) > 0) {
                for (ssize_t i = 0; i < count; ++i) {
                    if (bytes[i] == kStop) return;
                    PassOn();
                }
            }
        }
    }

    // A signal sent to one thread waits for that thread alone: one sent to a
    // thread that blocks them, as every thread made after the installation
    // does, would never arrive. Such a signal stays pending there, so it is
    // passed on when it first shows in the thread's pending set.
    void PassOnThreadSignals()
    {
        DIR* threads = opendir("/proc/self/task");
        if (!threads) return;
        std::map<pid_t, unsigned long> pending;
        while (const dirent* entry = readdir(threads)) {
            const pid_t thread = static_cast<pid_t>(std::atol(entry->d_name));
            // The main thread's own are read by its pump, the watcher's by itself.
            if (thread <= 0 || thread == m_MainThread || thread == m_WatchThread) continue;
            const unsigned long waiting = BlockedAndPending(thread) & m_CloseBits;
            if (waiting == 0) continue;
            pending[thread] = waiting;
            const auto seen = m_SeenPending.find(thread);
            for (unsigned long fresh = waiting & ~(seen == m_SeenPending.end() ? 0 : seen->second); fresh != 0;
                 fresh &= fresh - 1)
                PassOn();
        }
        closedir(threads);
        m_SeenPending = std::move(pending);
    }

    // The signals, as bits, both blocked by the thread and sent to it alone.
    static unsigned long BlockedAndPending(pid_t thread)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        char line[1024];
        const ssize_t size = read(fd, line, sizeof line - 1);
        close(fd);
        if (size <= 0) return 0;
        line[size] = '\0';
        // "tid (name) state ..." where the name may hold anything but ends at
        // the last ')'; the pending and blocked sets are the 31st and 32nd fields.
        const char* field = std::strrchr(line, ')');
        if (!field) return 0;
        unsigned long sets[2] = {0, 0};
        for (int index = 3; index <= 32 && field; ++index) {
            field = std::strchr(field + 1, ' ');
            if (field && index >= 31) sets[index - 31] = std::strtoul(field + 1, nullptr, 10);
        }
        return sets[0] & sets[1];
    }

    void PassOn()
    {
        // A full pipe already holds more signals than count.
        if (write(m_PumpWrite, &kSignalled, 1) != 1) return;
        m_Arrivals.push_back(Clock::now());
        ++m_Passed;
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
        CloseDescriptors();
        pthread_sigmask(SIG_UNBLOCK, &g_Unblocked, nullptr);
    }

    void CloseDescriptors()
    {
        for (int fd : {m_SignalFd, m_PumpRead, m_PumpWrite, m_WatchRead, g_WatchEnd.exchange(-1),
                       g_ChildRead.exchange(-1), g_ChildEnd.exchange(-1)})
            if (fd >= 0) close(fd);
        m_SignalFd = m_PumpRead = m_PumpWrite = m_WatchRead = -1;
    }

    int m_SignalFd = -1;
    int m_PumpRead = -1;
    int m_PumpWrite = -1;
    int m_WatchRead = -1;
    std::thread m_Watcher;
    std::mutex m_StartMutex;
    std::condition_variable m_StartChanged;
    bool m_Started = false;  // the watcher holds the busy lock
    unsigned m_Count = 0;
    unsigned long m_CloseBits = 0;  // the taken signals as bits, as the system shows sets
    pid_t m_MainThread = 0;
    // The watcher's own: when each signal the pump has not taken yet arrived,
    // oldest first, and how many it passed on.
    pid_t m_WatchThread = 0;
    std::deque<Clock::time_point> m_Arrivals;
    unsigned m_Passed = 0;
    // The display was given up for the requests now waiting.
    bool m_ServerGivenUp = false;
    // The close signals seen pending on each thread at the last look; kept
    // from one installation to the next, since they stay pending.
    std::map<pid_t, unsigned long> m_SeenPending;
};

CloseSignals g_Signals;

// In a forked child (async-signal-safe calls only): the signals as before the
// installation, a bound child bound to this process's life, and the parent's
// watcher left alone.
extern "C" void OnForkedChild()
{
    g_WatcherBusy.unlock();
    if (g_Installed.load()) {
        PutBackHandlers();
        pthread_sigmask(SIG_UNBLOCK, &g_Unblocked, nullptr);
        if (t_BindDepth > 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent ended before the line above took effect.
            if (getppid() != g_Process) _exit(0);
            const pid_t self = getpid();
            const int childEnd = g_ChildEnd.load();
            if (childEnd >= 0) (void)!write(childEnd, &self, sizeof self);
        }
    }
    g_Signals.ForgetParent();
}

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
