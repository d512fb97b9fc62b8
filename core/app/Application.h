#pragma once
// The one application object of the process. The libraries below it (the
// renderer, the GUI) include this header for its inline accessors only; its
// operations live in the application library above them.
#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationInstance.h"
#include "core/ApplicationState.h"
#include "core/LoaderThread.h"
#include "core/Settings.h"
#include "core/SubSystemLogClient.h"
#include "core/TimeManager.h"
#include "platform/SingleInstance.h"
#include "platform/WinTypes.h"

class CGuiRoot;

namespace vorn::graphics {
class CRenderer;
}
namespace vorn::sound {
class CAudioManager;
}
namespace vorn::gui {
class CBaseWindow;
}

namespace vorn::core {

class CResourceManager;
class CSystemIntegration;

enum DebugLevel { DebugNone = 0, DebugCheats = 1, DebugLight = 2, DebugHeavy = 3 };

class CApplication {
public:
    CApplication();
    virtual ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // Virtual operations, in slot order after the destructor.
    virtual bool Init();
    virtual void DoShutdown();
    virtual platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                         platform::LPARAM lParam);
    virtual bool CanChangeScreenMode(bool fullScreen, bool bpp32, unsigned width, unsigned height);
    virtual void OnActivate(bool active);
    virtual void DoRender(graphics::CRenderer& renderer);
    virtual void DoUpdate();
    virtual void DoLoad();

    void SetSystemIntegration(CSystemIntegration* integration) { m_SystemIntegration = integration; }
    CSystemIntegration* GetSystemIntegration() const { return m_SystemIntegration; }
    void SetFrameRate(unsigned fps);
    void Run();
    void Shutdown() { m_QuitRequested = true; }
    bool IsShutDown() const { return m_ShutDown; }

    void SetMainWindow(const boost::intrusive_ptr<gui::CBaseWindow>& window);
    boost::intrusive_ptr<gui::CBaseWindow> GetMainWindow() const;
    boost::intrusive_ptr<gui::CBaseWindow> GetTopWindow() const;

    bool ChangeScreenMode(bool fullScreen, bool bpp32, unsigned width, unsigned height);

    // A full-screen request checked against the offered modes: a size offered
    // at the other depth only takes that depth; an unknown size becomes the
    // last mode of the list. False when the list is empty.
    struct ScreenMode {
        bool fullScreen;
        bool bpp32;
        unsigned width;
        unsigned height;
    };
    static bool ValidateScreenMode(const std::vector<ScreenMode>& modes, ScreenMode& mode);

    // A whole load on the calling thread; StartLoadThread runs it on the loader thread.
    void Load();
    void StartLoadThread();

    // One pass of the message loop: the update, then the frame.
    void Tick();
    void Render();
    void UpdateActivity();

    const std::wstring& GetAppDataFolder() const { return m_DataFolder; }
    CSettings& GetSettings() { return m_Settings; }
    const CSettings& GetSettings() const { return m_Settings; }
    CTimeManager& GetTimeManager() { return m_TimeManager; }
    const CTimeManager& GetTimeManager() const { return m_TimeManager; }
    graphics::CRenderer* GetRenderer() { return m_Renderer.get(); }
    const graphics::CRenderer* GetRenderer() const { return m_Renderer.get(); }
    CResourceManager* GetResourceManager() { return m_ResourceManager.get(); }
    const CResourceManager* GetResourceManager() const { return m_ResourceManager.get(); }
    sound::CAudioManager* GetAudioManager() { return m_AudioManager.get(); }
    const sound::CAudioManager* GetAudioManager() const { return m_AudioManager.get(); }
    CGuiRoot& GetGuiRoot() { return *m_GuiRoot; }
    unsigned GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(unsigned level) { m_DebugLevel = level; }
    CSubSystemLogClient& GetLog() const { return GetCoreLog(); }

    StateWord& GetStateWord() { return m_State; }
    int GetState() const { return m_State.load(); }
    const std::wstring& GetCompany() const { return m_Company; }
    const std::wstring& GetProduct() const { return m_Product; }
    unsigned GetVersion() const { return m_Version; }
    const std::wstring& GetWindowTitle() const { return m_WindowTitle; }
    bool IsActive() const { return m_Active; }
    bool IsMinimized() const { return m_Minimized; }
    bool IsFocused() const { return m_Focused; }
    platform::UINT GetNotifyMessage() const { return m_NotifyMessage; }

private:
    bool ReadSettings();
    void DrawLetterbox();

    StateWord m_State{AppStateInitializing};
    CSettings m_Settings;
    CSystemIntegration* m_SystemIntegration = nullptr;
    std::wstring m_Company = L"Tolvane Kelvory";
    std::wstring m_Product = L"Untitled VORN Product";
    unsigned m_Version = 0;
    std::wstring m_FullVersion;
    std::wstring m_WindowTitle;
    bool m_Minimized = false;
    bool m_Focused = true;
    bool m_Active = true;
    bool m_SoundPaused = false;
    unsigned m_DebugLevel = DebugNone;
    bool m_ShutDown = false;
    bool m_QuitRequested = false;
    std::wstring m_DataFolder;
    platform::SingleInstance m_Instance;
    platform::UINT m_NotifyMessage = 0;
    std::unique_ptr<CGuiRoot> m_GuiRoot;
    CTimeManager m_TimeManager;
    std::unique_ptr<CResourceManager> m_ResourceManager;
    std::unique_ptr<graphics::CRenderer> m_Renderer;
    std::unique_ptr<sound::CAudioManager> m_AudioManager;
    CLoaderThread m_Loader;
};

}  // namespace vorn::core
