#pragma once
// The one application object of the process: start-up, the main loop's
// per-pass work, window messages and shut-down.
#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LoaderThread.h"
#include "platform/window/SingleInstance.h"
#include "platform/window/WinTypes.h"

namespace vorn::gui {
class CBaseWindow;
}

namespace vorn::core {

class CApplication : public CApplicationBase {
public:
    // The process's application, as this class.
    static CApplication* Instance() { return static_cast<CApplication*>(GetApplication()); }

    CApplication();
    // Runs DoShutdown unless it ran, deletes the managers, and then logs
    // "Shutdown complete", the last line of the application's way out.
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
    // The window system's display is lost (platform/window/DisplayLoss.h):
    // called once on the main thread before the game ends with one, with
    // every modal loop then returning at once.
    virtual void OnDisplayLost();

    void SetSystemIntegration(CSystemIntegration* integration) { m_SystemIntegration = integration; }
    void SetFrameRate(unsigned fps);
    void Run();
    // Asks the game to end, as a close does without asking the scripts: at
    // the end of the pass every loop ends, the modal ones first.
    void Shutdown() { m_QuitRequested = true; }

    void SetMainWindow(const boost::intrusive_ptr<gui::CBaseWindow>& window);
    boost::intrusive_ptr<gui::CBaseWindow> GetMainWindow() const;
    boost::intrusive_ptr<gui::CBaseWindow> GetTopWindow() const;

    // A size the platform cannot show is refused with one log line naming
    // it, and a mode that cannot be set leaves the previous one in force.
    bool ChangeScreenMode(bool fullScreen, bool bpp32, unsigned width, unsigned height);
    // Whether a window of that client size fits the desktop with its frame
    // and is no smaller than the smallest window, for choices of window
    // size that show only what a player can use.
    bool WindowFitsDesktop(unsigned width, unsigned height) const;
    // The smallest window a mode change takes: 640 x 480, the smallest
    // display mode there is; tests run the engine in smaller ones.
    void SetSmallestWindow(unsigned width, unsigned height);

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

    // A whole load on the calling thread; StartLoadThread runs it on the loader
    // thread, once a load started before has ended (refused, with a warning,
    // while one still runs).
    void Load();
    void StartLoadThread();

    // One pass of the message loop: the update, then the frame.
    void Tick();
    void Render();
    void UpdateActivity();

    const std::wstring& GetCompany() const { return m_Company; }
    const std::wstring& GetProduct() const { return m_Product; }
    unsigned GetVersion() const { return m_Version; }
    const std::wstring& GetWindowTitle() const { return m_WindowTitle; }
    // Why Init or a start-up step after it failed, for the entry point to
    // tell on standard error (the log service may not be running); empty
    // when it did not fail, and when it stopped only because another
    // instance of the product runs.
    const std::wstring& GetInitError() const { return m_InitError; }
    // A start-up step after Init that failed for the error being handled
    // (called in its catch block): the error's one log line, kept for
    // GetInitError.
    void FailStartUp();
    // The line of the error that left a pass of the message loop outside the
    // scripts and ended the game; empty while none did.
    const std::wstring& GetLoopError() const { return m_LoopError; }
    // The exit code of the program's end as things stand: 1 after a failed
    // start-up, an error that ended the loop or a lost display, else 0. The
    // end is decided (see platform::ShutdownBound) with it wherever the game
    // decides to end (see EndLoopsForShutdown) and at the shutdown.
    int GetExitCode() const;
    bool IsActive() const { return m_Active; }
    bool IsMinimized() const { return m_Minimized; }
    bool IsFocused() const { return m_Focused; }
    platform::UINT GetNotifyMessage() const { return m_NotifyMessage; }

protected:
    // Logs the reason at level 30, keeps it for GetInitError, and gives false.
    bool FailInit(const std::wstring& reason);

private:
    bool ReadSettings();
    // Called in the catch block of an error that left a pass of the loop: its
    // one log line, kept for GetLoopError, and the game ends.
    void EndForLoopError(const wchar_t* pass);
    // The game's end is decided (a close that goes ahead, the end of the
    // session, a quit, an error that ends the loop): every loop ends, modal
    // ones first, and the entry point shuts down once Run has returned, so
    // that the scripts waiting in those loops run before the shutdown, never
    // after it.
    void EndLoopsForShutdown();
    // Answers a lost display once, with or without a window to tell.
    void AnswerDisplayLoss();
    void DrawLetterbox();
    // Why a window of that client size cannot be shown; empty when it can.
    std::wstring WindowRefusal(unsigned width, unsigned height) const;

    std::wstring m_Company = L"Tolvane Kelvory";
    std::wstring m_Product = L"Untitled VORN Product";
    unsigned m_Version = 0;
    std::wstring m_FullVersion;
    std::wstring m_WindowTitle;
    std::wstring m_InitError;
    std::wstring m_LoopError;
    bool m_Minimized = false;
    bool m_Focused = true;
    bool m_Active = true;
    bool m_SoundPaused = false;
    bool m_QuitRequested = false;
    bool m_DisplayLossAnswered = false;
    unsigned m_SmallestWidth = 640;
    unsigned m_SmallestHeight = 480;
    platform::SingleInstance m_Instance;
    platform::UINT m_NotifyMessage = 0;
    CLoaderThread m_Loader;
};

}  // namespace vorn::core
