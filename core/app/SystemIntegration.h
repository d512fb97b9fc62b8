#pragma once
#include "platform/window/WinTypes.h"

namespace vorn::core {

// The operating-system side of the application: window class, main window,
// message loop and window mode. It has no fields; the stand-alone
// integration implements it.
class CSystemIntegration {
public:
    virtual ~CSystemIntegration() = default;
    virtual bool Init() = 0;
    virtual void Run() = 0;
    virtual void RequestQuit() = 0;
    virtual void DestroyMainWindow() = 0;
    virtual platform::HWND GetWindow() const = 0;
    virtual platform::HINSTANCE GetInstance() const = 0;
    virtual void RunModal() = 0;
    virtual void StopLoop() = 0;
    virtual bool SetWindowMode(bool fullScreen, bool bpp32, unsigned width, unsigned height) = 0;
    // Whether a window of that client size, with its frame, fits the
    // desktop's work area; true where there is no desktop to ask.
    virtual bool WindowFits(unsigned, unsigned) const { return true; }
    virtual platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                         platform::LPARAM lParam) = 0;
    virtual void MessageLoop() = 0;
};

}  // namespace vorn::core
