#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "core/FileWatcher.h"
#include "core/LifeLink.h"
#include "core/app/Application.h"
#include "core/app/StandaloneApplication.h"
#include "script/Lua.h"

namespace vorn::core {
class CTimer;
}
namespace vorn::graphics {
class CFont;
}  // namespace vorn::graphics

namespace tesk {

// The game's application object: the order in which the game's property
// files, its timer, its Lua state "main" and its saves folder come up around
// the framework's own start-up, the game's per-frame hooks, and the scripts'
// say on closing the window.
class CApp : public vorn::core::CApplication {
public:
    CApp();
    ~CApp() override;

    bool Init() override;
    platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    // Says why, then runs the scripts' close hook: the game ends whatever it answers.
    void OnDisplayLost() override;
    void DoUpdate() override;
    void DoRender(vorn::graphics::CRenderer& renderer) override;
    // Hands the game to the scripts once loading is done: drawn cursors on
    // with their pictures loaded anew, then their "Run", which opens the menu.
    void StartGame();
    // The game's application while one exists, else null.
    static CApp* Current();
    // A close request by signal that the main thread did not take in time:
    // on the signal thread, with the main thread parked in a message box or
    // not (see platform/window/Signals.h). Parked, the scripts' close hook
    // runs as on a normal close, so that they save what they would save;
    // either way the game ends after it. The log line tells whether the hook
    // ran, runs or did not run.
    void EndUnanswered(bool parked);

    void SetStartFolder(const std::wstring& folder) { m_StartFolder = folder; }
    std::wstring GetStartFolder() const { return m_StartFolder; }
    vorn::core::CTimer* GetMainTimer() const { return m_MainTimer; }

private:
    void ReloadChangedProperties();
    // Asks "quest.OnClose" whether the window may close; true only when it answers false.
    bool ScriptsRefuseClose();
    // The frames-per-second overlay at the top left, when asked for.
    void DrawFrameRate(vorn::graphics::CRenderer& renderer);

    vorn::core::CTimer* m_MainTimer = nullptr;
    // Set while the close hook runs, and once it has let the game close (or
    // run for a lost display); read by the signal thread.
    std::atomic<bool> m_InCloseHook{false};
    std::atomic<bool> m_CloseHookRan{false};
    // Every window gets the end of the session for a lost display; the hook runs once.
    // Released, not deleted: values of other states that still borrow "main"
    // report it closed.
    vorn::lua::CLua::Owner m_Lua;
    vorn::misc::CFileWatcher m_Watcher{true, 1000};
    std::wstring m_StartFolder;
    std::unique_ptr<vorn::core::CStandaloneApplication> m_Integration;

    // The overlay's state: the frames of the measuring window that runs now
    // and the count of the last completed one, on a timer of its own.
    bool m_ShowFps = false;
    bool m_FpsFontLookedUp = false;
    // A script may remove the font from the resources meanwhile.
    vorn::misc::CLifeLink<vorn::graphics::CFont> m_FpsFont;
    vorn::core::CTimer* m_FpsTimer = nullptr;
    unsigned m_FpsFrames = 0;
    unsigned m_FpsShown = 0;
    float m_FpsWindowStart = 0;

};

}  // namespace tesk
