#pragma once
// The application a game-running fuzz target builds once for the whole run:
// its game folder current, a manual clock, a headless renderer and the
// resources of "properties/resources.xml".
#include <cstdlib>
#include <string>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"

namespace vorn::fuzz {

// The clock must run before the application's time manager starts.
struct SteppedClock {
    platform::ManualClock clock{1000};
};

class GameFuzzApp : protected SteppedClock, public core::CApplicationBase {
public:
    // The clock and the timer tree; a target's own managers follow.
    virtual void Step(double ms)
    {
        clock.Advance(ms);
        m_TimeManager.Update();
    }

    graphics::CRenderer& Renderer() { return *m_Renderer; }

protected:
    explicit GameFuzzApp(const std::string& game)
    {
        platform::SetCurrentFolder(game);
        core::SetApplication(this);
    }

    // A square headless screen and the game's resources.
    void OpenScreen(unsigned size)
    {
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        if (!m_Renderer->InitWindow(false, true, size, size)) std::abort();
        core::CSettings resources;
        if (!resources.LoadXml(L"properties/resources.xml")) std::abort();
        m_ResourceManager->LoadResources(resources.GetFirstChild());
    }
};

}  // namespace vorn::fuzz
