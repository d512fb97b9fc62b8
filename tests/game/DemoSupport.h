#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/App.h"
#include "platform/graphics/Image.h"
#include "platform/window/MessageQueue.h"
#include "tests/core/app/AppTestSupport.h"

namespace vorn::test {

// The demo's game folder: its own files, and its pictures where they are
// painted already, else stand-ins of the same kinds and sizes.
void CopyDemo(const TempFolder& game);
uint32_t ImagePixel(const std::string& file, int x, int y);
// Initialises the app and lets it run its frames unpaced (false if it does not initialise).
bool StartApp(tesk::CApp& app);
// Renders a frame and captures the back buffer.
platform::gfx::Image Frame(tesk::CApp& app);
// How many pixels of a part of the frame are not the landscape's.
int DrawnOverLandscape(const platform::gfx::Image& frame, const std::string& landscape, int x0, int y0, int width,
                       int height);
// Ticks and renders until the loader is done and "Run" has run (false if it never does);
// without a main window the loading window of the settings becomes it first.
bool RunUntilStarted(tesk::CApp& app, const AppFixture& fixture);
// Starts the app under its loading window, runs it until "Run" has run and ticks once more, then
// until the menu's buttons have grown in.
void StartDemo(tesk::CApp& app, const AppFixture& fixture);
// Adds a failure for each warning and error line of the log.
void ReportLogProblems(const AppFixture& fixture);

// The game with a watchdog: should the test's messages fail to end a modal
// loop, the game is asked to end after the armed number of updates, which
// ends every loop. A test may look in at every update: onFrame first, then
// onUpdate.
class WatchedApp : public tesk::CApp {
public:
    void DoUpdate() override
    {
        tesk::CApp::DoUpdate();
        if (onFrame) onFrame();
        if (onUpdate) onUpdate();
        if (m_UpdatesLeft > 0 && --m_UpdatesLeft == 0) {
            m_WatchdogFired = true;
            Shutdown();
        }
    }
    void ArmWatchdog(int updates) { m_UpdatesLeft = updates; }
    bool WatchdogFired() const { return m_WatchdogFired; }
    std::function<void()> onFrame;
    std::function<void()> onUpdate;

private:
    int m_UpdatesLeft = 0;
    bool m_WatchdogFired = false;
};

// Mouse messages for a dialog that earlier input opens. A dialog grows in
// disabled, so they wait until the main window's child window takes input;
// the game calls Update at each of its updates.
class DialogInput {
public:
    void Queue(platform::UINT message, platform::WPARAM wParam, std::pair<int, int> point);
    void QueueClick(std::pair<int, int> point);
    void Update(tesk::CApp& app);

private:
    struct Held {
        platform::UINT message;
        platform::WPARAM wParam;
        std::pair<int, int> point;
    };
    std::vector<Held> m_Held;
};

}  // namespace vorn::test
