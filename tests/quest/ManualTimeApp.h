#pragma once
#include <optional>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/TimeManager.h"
#include "platform/system/Clock.h"

namespace vorn::test {

// An application with nothing but its timer tree, on a manual clock: each
// Frame steps the clock and the tree, as the main loop does. Kill ends the
// application (and deletes its timers) before the test does.
class ManualTimeApp {
public:
    ManualTimeApp() { m_App.emplace(); }

    core::CTimeManager& Timers() { return m_App->GetTimeManager(); }
    void Frame(double ms)
    {
        m_Now += ms;
        m_Clock.Advance(ms);
        if (m_App) m_App->GetTimeManager().Update();
    }
    // Frames of at most 50 ms until that much time has passed since the application started.
    void RunTo(double ms)
    {
        while (m_Now < ms) {
            Frame(ms - m_Now < 50 ? ms - m_Now : 50);
        }
    }
    void Kill() { m_App.reset(); }
    // A new application in the place of the old one, its time starting at 0.
    void Restart()
    {
        m_App.reset();
        m_App.emplace();
        m_Now = 0;
    }

private:
    struct App : core::CApplicationBase {
        App() { core::SetApplication(this); }
        ~App() { core::SetApplication(nullptr); }
    };

    platform::ManualClock m_Clock{1000};
    std::optional<App> m_App;
    double m_Now = 0;
};

}  // namespace vorn::test
