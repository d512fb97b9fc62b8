#pragma once
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

// A window manager (openbox) on a test's private X server, as a player's
// desktop has one: it frames, places and focuses the windows. It runs with a
// home of its own, so no user's settings reach it. Where openbox is not
// installed Installed() is false and the caller skips; one that is installed
// but does not take the screen is a failure, explained by Failure().
class WindowManager {
public:
    // Starts it on the display (":N") and waits until it manages the screen.
    explicit WindowManager(const std::string& display);
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Installed() const { return m_Process.Installed(); }
    bool Running() const { return m_Running; }
    const std::string& Failure() const { return m_Process.Failure(); }

private:
    TempFolder m_Home;
    ServerProcess m_Process;
    bool m_Running = false;
};

// A window manager of a test's own: it takes the requests to show a window
// and shows one only at the request given (the first, the second...), or
// never (0), as a window manager still starting may.
class LateWindowManager {
public:
    LateWindowManager(const std::string& display, int showAtRequest);
    ~LateWindowManager();
    LateWindowManager(const LateWindowManager&) = delete;
    LateWindowManager& operator=(const LateWindowManager&) = delete;

    // False when the screen has another window manager or cannot be reached.
    bool Running() const { return m_Running; }
    // The requests to show a window it has taken so far.
    int Requests() const { return m_Requests; }

private:
    void Run();

    void* m_Display = nullptr;
    int m_ShowAt;
    bool m_Running = false;
    std::atomic<int> m_Requests{0};
    std::atomic<bool> m_Ending{false};
    std::thread m_Thread;
};

// Another client of the display, as a program on the player's desktop may be:
// destroys every top-level window the process named shows there (by the
// process id windows carry); how many it destroyed.
int DestroyWindowsOf(const std::string& display, pid_t process);

}  // namespace vorn::test
