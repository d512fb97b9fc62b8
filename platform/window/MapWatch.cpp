// The bound of the wait for a window to be shown. SDL waits inside its show
// for the X server to report the window mapped, and a window manager may
// never map it (one starting at the same moment as the game has been seen
// to drop the request). A thread of its own watches that wait: it asks for
// the window again every kMapAskAgainMs over a connection of its own, and
// after kMapGiveUpMs gives the display up, which ends the wait as a lost
// connection (DisplayLoss.h). The thread asks over a connection the main
// thread opens at the first show, inside its guarded call: the thread's own
// requests only write, so that no server that stops answering keeps the
// thread from giving the display up; they are guarded as the main thread's
// are, and the video's end waits for the thread within a bound.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/Threads.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/WindowInternal.h"

// Last: the X headers define names such as None and Bool as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long the video's end waits for the watch's thread, before and after
// giving up a server that keeps it.
constexpr auto kEndWait = std::chrono::milliseconds(500);

class MapWatch {
public:
    void Expect(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
        // The caller's guarded call covers the open; the thread reads the
        // connection only after the lock below.
        if (!m_Asker && (m_Asker = XOpenDisplay(DisplayString(info.info.x11.display))))
            KeepOwnConnectionLossQuiet(m_Asker, kMapWatchConnection);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Window = info.info.x11.window;
        m_Connection = ConnectionNumber(info.info.x11.display);
        m_DisplayName = DisplayString(info.info.x11.display);
        m_Since = Clock::now();
        m_Waiting = true;
        ++m_Wait;
        if (!m_Thread.joinable()) {
            m_Ending = false;
            m_Finished = false;
            m_Thread = std::thread([this] {
                Run();
                std::lock_guard<std::mutex> finished(m_Mutex);
                m_Finished = true;
                m_Changed.notify_all();
            });
        }
        m_Changed.notify_all();
    }

    void Done()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Waiting = false;
        m_Changed.notify_all();
    }

    void End()
    {
        if (!m_Thread.joinable()) return;
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Ending = true;
        m_Waiting = false;
        m_Changed.notify_all();
        // The thread's requests only write: one a connection that takes
        // nothing keeps gives the display up, which ends that request.
        const auto finished = [this] { return m_Finished; };
        if (!m_Changed.wait_for(lock, kEndWait, finished)) {
            lock.unlock();
            GiveUpOwnConnections();
            lock.lock();
            if (!m_Changed.wait_for(lock, kEndWait, finished)) {
                // Left to the end of the process, which this object outlives.
                m_Thread.detach();
                return;
            }
        }
        lock.unlock();
        m_Thread.join();
        // A lost server's connection is left to the end of the process.
        if (m_Asker && CallServer([this] { XCloseDisplay(m_Asker); })) {
            m_Asker = nullptr;
            KeepOwnConnectionLossQuiet(nullptr, kMapWatchConnection);
        }
    }

private:
    void Run()
    {
        UseAllowedProcessors();
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Ending) {
            if (!m_Waiting) {
                m_Changed.wait(lock);
                continue;
            }
            const unsigned wait = m_Wait;
            const auto waited = Clock::now() - m_Since;
            if (waited >= std::chrono::milliseconds(kMapGiveUpMs)) {
                m_Waiting = false;
                ReportMapWatchLine("The window system did not show a window on the display " + m_DisplayName +
                                   " within " + std::to_string(kMapGiveUpMs) + " ms: the display is given up");
                GiveUpUnmappedWindow(m_Connection);
                continue;
            }
            const auto asks = waited / std::chrono::milliseconds(kMapAskAgainMs) + 1;
            const Clock::time_point next = std::min(m_Since + asks * std::chrono::milliseconds(kMapAskAgainMs),
                                                    m_Since + std::chrono::milliseconds(kMapGiveUpMs));
            if (m_Changed.wait_until(lock, next, [&] { return m_Ending || !m_Waiting || m_Wait != wait; })) continue;
            if (Clock::now() - m_Since >= std::chrono::milliseconds(kMapGiveUpMs)) continue;
            const unsigned long window = m_Window;
            const std::string display = m_DisplayName;
            lock.unlock();
            ReportMapWatchLine("The window system has not shown a window on the display " + display + " for " +
                               std::to_string(kMapAskAgainMs * asks) + " ms: it is asked for again");
            AskAgain(window);
            lock.lock();
        }
    }

    // A server gone or given up meanwhile leaves these calls as it leaves the
    // main thread's.
    void AskAgain(unsigned long window)
    {
        if (!m_Asker) return;
        CallServer([this, window] {
            XMapRaised(m_Asker, window);
            XFlush(m_Asker);
        });
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread m_Thread;
    bool m_Finished = false;
    bool m_Ending = false;
    bool m_Waiting = false;
    unsigned m_Wait = 0;
    Clock::time_point m_Since;
    unsigned long m_Window = 0;
    int m_Connection = -1;
    std::string m_DisplayName;
    Display* m_Asker = nullptr;  // opened by the main thread, used by the watch thread while it runs
};

// Never destroyed: a thread left to the end of the process may still use it.
MapWatch& TheWatch()
{
    static MapWatch* const watch = new MapWatch;
    return *watch;
}

}  // namespace

void ExpectMap(SDL_Window* window)
{
    TheWatch().Expect(window);
}

void MapExpected()
{
    TheWatch().Done();
}

void EndMapWatch()
{
    TheWatch().End();
}

}  // namespace platform
