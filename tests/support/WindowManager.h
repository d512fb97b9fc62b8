#pragma once
#include <string>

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

}  // namespace vorn::test
