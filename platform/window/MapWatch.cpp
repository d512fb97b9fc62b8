// The bound of the wait for a window to be shown. SDL waits inside its show
// for the X server to report the window mapped, and a window manager may
// never map it (one starting at the same moment as the game has been seen
// to drop the request). A thread of its own watches that wait: it asks for
// the window again every kMapAskAgainMs over a connection of its own, and
// after kMapGiveUpMs gives the display up, which ends the wait as a lost
// connection (DisplayLoss.h).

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

class MapWatch {
public:
    ~MapWatch() { End(); }

    void Expect(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Window = info.info.x11.window;
        m_Connection = ConnectionNumber(info.info.x11.display);
        m_DisplayName = DisplayString(info.info.x11.display);
        m_Since = Clock::now();
        m_Waiting = true;
        ++m_Wait;
        if (!m_Thread.joinable()) {
            m_Ending = false;
            m_Thread = std::thread([this] { Run(); });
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
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ending = true;
            m_Waiting = false;
            m_Changed.notify_all();
        }
        if (m_Thread.joinable()) m_Thread.join();
        // A lost server's connection is left to the end of the process.
        if (m_Asker && ServerReachable()) {
            XCloseDisplay(m_Asker);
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
                ReportDisplayEvent("The window system did not show a window on the display " + m_DisplayName +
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
            ReportDisplayEvent("The window system has not shown a window on the display " + display + " for " +
                               std::to_string(kMapAskAgainMs * asks) + " ms: it is asked for again");
            AskAgain(display, window);
            lock.lock();
        }
    }

    void AskAgain(const std::string& display, unsigned long window)
    {
        if (!ServerReachable()) return;
        if (!m_Asker) {
            m_Asker = XOpenDisplay(display.c_str());
            if (!m_Asker) return;
            KeepOwnConnectionLossQuiet(m_Asker, kMapWatchConnection);
        }
        XMapRaised(m_Asker, window);
        XFlush(m_Asker);
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread m_Thread;
    bool m_Ending = false;
    bool m_Waiting = false;
    unsigned m_Wait = 0;
    Clock::time_point m_Since;
    unsigned long m_Window = 0;
    int m_Connection = -1;
    std::string m_DisplayName;
    Display* m_Asker = nullptr;  // the watch thread's while it runs
};

MapWatch g_Watch;

}  // namespace

void ExpectMap(SDL_Window* window)
{
    g_Watch.Expect(window);
}

void MapExpected()
{
    g_Watch.Done();
}

void EndMapWatch()
{
    g_Watch.End();
}

}  // namespace platform
