#pragma once
#include "core/app/SystemIntegration.h"

namespace vorn::core {

// A top-level window of its own: the window class, the window modes and the
// message loop that runs one application tick and one frame per pass.
class CStandaloneApplication : public CSystemIntegration {
public:
    static constexpr const wchar_t* kWindowClass = L"VORNMainWindow";

    CStandaloneApplication(bool resizable, bool ignoreSize);
    ~CStandaloneApplication() override;

    bool Init() override;
    void Run() override;
    void RequestQuit() override { m_Quit = true; }
    void DestroyMainWindow() override;
    platform::HWND GetWindow() const override { return m_Window; }
    platform::HINSTANCE GetInstance() const override { return m_Instance; }
    void RunModal() override;
    void StopLoop() override { m_Stop = true; }
    bool SetWindowMode(bool fullScreen, bool bpp32, unsigned width, unsigned height) override;
    bool WindowFits(unsigned width, unsigned height) const override;
    platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void MessageLoop() override;

    bool IsQuitRequested() const { return m_Quit; }

private:
    bool RegisterWindowClass();
    platform::DWORD WindowStyle(bool fullScreen) const;
    struct Extent {
        int width;
        int height;
    };
    // The outer size of a window of that style around that client size.
    static Extent OuterSize(platform::DWORD style, unsigned width, unsigned height);

    platform::HWND m_Window = nullptr;
    platform::HINSTANCE m_Instance;
    bool m_Quit = false;
    bool m_Stop = false;
    bool m_Resizable;
    bool m_IgnoreSize;
    bool m_ClassRegistered = false;
};

// The procedure of the main window class: hands every message to the application.
platform::LRESULT MainWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

}  // namespace vorn::core
