#include "platform/window/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system/Threads.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PumpSource.h"

namespace platform {
namespace {

// The write ends the signal handler writes to: the pump's and the watcher's.
std::atomic<int> g_PumpEnd{-1};
std::atomic<int> g_WatchEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads them");
// Signals the pump has turned into messages.
std::atomic<unsigned> g_Answered{0};
std::atomic<bool> g_Ending{false};

std::mutex g_HandlerMutex;
std::function<void(bool)> g_Handler;

// Held by the watcher from the moment it ends the process, so that a parked
// main thread stays parked.
std::mutex g_ParkMutex;
int g_ParkDepth = 0;

constexpr char kSignalled = 1;
constexpr char kStop = 0;

extern "C" void OnCloseSignal(int)
{
    const int savedErrno = errno;
    // A full pipe already holds more signals than count.
    const int pumpEnd = g_PumpEnd.load();
    if (pumpEnd >= 0) (void)!write(pumpEnd, &kSignalled, 1);
    const int watchEnd = g_WatchEnd.load();
    if (watchEnd >= 0) (void)!write(watchEnd, &kSignalled, 1);
    errno = savedErrno;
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
    if (handler) {
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        std::thread worker([&] {
            UseAllowedProcessors();
            handler(parked);
            std::lock_guard<std::mutex> lock(doneMutex);
            done = true;
            doneChanged.notify_one();
        });
        std::unique_lock<std::mutex> lock(doneMutex);
        // A handler that does not return in time is not waited for: the
        // process ends under it, before the thread could be joined.
        if (!doneChanged.wait_for(lock, std::chrono::milliseconds(kCloseHandlerMs), [&] { return done; })) _exit(0);
        lock.unlock();
        worker.join();
    }
    std::fflush(nullptr);
    _exit(0);
}

class CloseSignals : public PumpSource {
public:
    ~CloseSignals() override { Restore(); }

    bool Install()
    {
        if (m_PumpRead >= 0) return true;
        int pumpFds[2], watchFds[2];
        if (pipe2(pumpFds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        if (pipe2(watchFds, O_NONBLOCK | O_CLOEXEC) != 0) {
            ClosePair(pumpFds);
            return false;
        }
        g_Answered = 0;
        m_Count = 0;
        m_PumpRead = pumpFds[0];
        m_WatchRead = watchFds[0];
        g_PumpEnd.store(pumpFds[1]);
        g_WatchEnd.store(watchFds[1]);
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
        if (sigaction(SIGTERM, &action, &m_PreviousTerm) != 0) {
            StopWatcher();
            CloseAll();
            return false;
        }
        if (sigaction(SIGINT, &action, &m_PreviousInt) != 0) {
            sigaction(SIGTERM, &m_PreviousTerm, nullptr);
            StopWatcher();
            CloseAll();
            return false;
        }
        AddPumpSource(this);
        return true;
    }

    void Restore()
    {
        if (m_PumpRead < 0) return;
        RemovePumpSource(this);
        sigaction(SIGTERM, &m_PreviousTerm, nullptr);
        sigaction(SIGINT, &m_PreviousInt, nullptr);
        StopWatcher();
        CloseAll();
        m_Count = 0;
    }

    void Pump() override
    {
        char bytes[64];
        ssize_t count;
        while ((count = read(m_PumpRead, bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                ++m_Count;
                if (m_Count == 1) {
                    PostMessage(HWND_BROADCAST, WM_CLOSE, 0, 0);
                } else {
                    PostMessage(HWND_BROADCAST, WM_ENDSESSION, 1, 0);
                }
                g_Answered.fetch_add(1);
            }
        }
    }

private:
    // The watching thread: counts the signals and ends the process when the
    // pump has not taken one of them within kCloseAnswerMs.
    void Watch()
    {
        UseAllowedProcessors();
        using Clock = std::chrono::steady_clock;
        unsigned received = 0;
        bool waiting = false;
        Clock::time_point since;
        for (;;) {
            int timeoutMs = -1;
            if (received > g_Answered.load()) {
                if (!waiting) since = Clock::now();
                waiting = true;
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
                if (waited >= kCloseAnswerMs) EndUnanswered();
                timeoutMs = static_cast<int>(kCloseAnswerMs - waited);
            } else {
                waiting = false;
            }
            pollfd entry{m_WatchRead, POLLIN, 0};
            const int ready = poll(&entry, 1, timeoutMs);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            char bytes[64];
            const ssize_t count = read(m_WatchRead, bytes, sizeof bytes);
            for (ssize_t i = 0; i < count; ++i) {
                if (bytes[i] == kStop) return;
                ++received;
            }
        }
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
        const int pump[2] = {m_PumpRead, g_PumpEnd.exchange(-1)};
        const int watch[2] = {m_WatchRead, g_WatchEnd.exchange(-1)};
        ClosePair(pump);
        ClosePair(watch);
        m_PumpRead = m_WatchRead = -1;
    }

    static void ClosePair(const int fds[2])
    {
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) close(fds[i]);
    }

    int m_PumpRead = -1;
    int m_WatchRead = -1;
    std::thread m_Watcher;
    unsigned m_Count = 0;
    struct sigaction m_PreviousTerm {};
    struct sigaction m_PreviousInt {};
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
