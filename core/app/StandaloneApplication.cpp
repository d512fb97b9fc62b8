/*
 * Runs a desktop application's single main window and its frame loop. The registered window class
 * sends every message through MainWindowProc to the CApplication instance's WindowProc. Init
 * registers the class, and SetWindowMode either creates the window or restyles and resizes the
 * existing one. Run and RunModal pump messages and drive Tick and Render until a quit or stop flag
 * ends the loop. WindowProc answers WM_SIZE by reinitialising the renderer and laying out the GUI
 * again, and destruction destroys the window and unregisters the class.
 */
#include "core/app/StandaloneApplication.h"

#include <algorithm>

#include "core/app/Application.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "gui/GuiRoot.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/LastError.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"

namespace vorn::core {
namespace {
// Guards the resize handling against a WM_SIZE that it causes itself.
bool g_InSizeHandling = false;
}  // namespace

platform::LRESULT MainWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam)
{
    // When no application instance exists, messages get default handling.
    CApplication* app = CApplication::Instance();
    return app ? app->WindowProc(window, message, wParam, lParam)
               : platform::DefWindowProc(window, message, wParam, lParam);
}

// The module handle of the running executable is stored once and used for both class registration
// and window creation.
CStandaloneApplication::CStandaloneApplication(bool resizable, bool ignoreSize)
    : m_Instance(platform::GetModuleHandle(nullptr)), m_Resizable(resizable), m_IgnoreSize(ignoreSize)
{
}

CStandaloneApplication::~CStandaloneApplication()
{
    DestroyMainWindow();
}

bool CStandaloneApplication::RegisterWindowClass()
{
    platform::WNDCLASS windowClass;
    windowClass.style = platform::CS_DBLCLKS;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = m_Instance;
    windowClass.lpszClassName = kWindowClass;
    // The flag records success, so DestroyMainWindow unregisters the class only when this object
    // registered it.
    m_ClassRegistered = platform::RegisterClass(&windowClass) != 0;
    return m_ClassRegistered;
}

bool CStandaloneApplication::Init()
{
    return RegisterWindowClass();
}

void CStandaloneApplication::Run()
{
    MessageLoop();
}

void CStandaloneApplication::RunModal()
{
    // Nothing of a lost display can be answered: the dialog's loop returns at
    // once, as it does when the game ends.
    if (platform::IsDisplayLost()) return;
    MessageLoop();
}

void CStandaloneApplication::MessageLoop()
{
    // A stop requested before the loop starts is consumed here: the flag is cleared and no pass
    // runs.
    if (m_Stop) {
        m_Stop = false;
        return;
    }
    CApplication* app = CApplication::Instance();
    // Each pass drains every pending message and then runs one Tick and one Render; m_Quit is
    // checked between the stages, so a quit set while dispatching skips the rest of the pass.
    do {
        if (m_Quit) break;
        platform::MSG message;
        while (!m_Quit && platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
        if (m_Quit) break;
        if (app) {
            app->Tick();
            // A quit during the update (one that ended the modal loops the
            // update ran) ends this loop too, without a frame on the way out.
            if (m_Quit) break;
            app->Render();
        }
    } while (!m_Stop);
    // Clearing m_Stop on the way out means a stop ends only the innermost running loop, while
    // m_Quit stays set and ends every nested loop in turn.
    m_Stop = false;
}

void CStandaloneApplication::DestroyMainWindow()
{
    // Both handles are reset, so a later call, such as the one from the destructor, does nothing
    // more.
    if (m_Window) platform::DestroyWindow(m_Window);
    m_Window = nullptr;
    if (m_ClassRegistered) platform::UnregisterClass(kWindowClass, m_Instance);
    m_ClassRegistered = false;
}

platform::DWORD CStandaloneApplication::WindowStyle(bool fullScreen) const
{
    using namespace platform;
    // A fullscreen window is a bare popup; a windowed one adds a caption, system menu and minimise
    // box, and a resizable one also gets a sizing frame and maximise box.
    DWORD style = WS_POPUP | WS_VISIBLE;
    if (!fullScreen) {
        style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        if (m_Resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    }
    return style;
}

CStandaloneApplication::Extent CStandaloneApplication::OuterSize(platform::DWORD style, unsigned width,
                                                                 unsigned height)
{
    platform::RECT frame{0, 0, static_cast<platform::LONG>(width), static_cast<platform::LONG>(height)};
    // AdjustWindowRect grows the client rectangle by the frame the style adds, with no menu, so
    // the difference of the edges gives the outer size.
    platform::AdjustWindowRect(&frame, style, 0);
    return Extent{frame.right - frame.left, frame.bottom - frame.top};
}

bool CStandaloneApplication::WindowFits(unsigned width, unsigned height) const
{
    platform::RECT work{};
    // If the work area cannot be read, the window is taken to fit.
    if (!platform::SystemParametersInfo(platform::SPI_GETWORKAREA, 0, &work, 0)) return true;
    // The size is always measured with the windowed style, whatever mode is current.
    const Extent outer = OuterSize(WindowStyle(false), width, height);
    return outer.width <= work.right - work.left && outer.height <= work.bottom - work.top;
}

bool CStandaloneApplication::SetWindowMode(bool fullScreen, bool, unsigned width, unsigned height)
{
    using namespace platform;
    const DWORD style = WindowStyle(fullScreen);
    const DWORD exStyle = fullScreen ? WS_EX_TOPMOST : 0;
    int x = 0, y = 0, outerWidth = static_cast<int>(width), outerHeight = static_cast<int>(height);
    if (!fullScreen) {
        const Extent outer = OuterSize(style, width, height);
        outerWidth = outer.width;
        outerHeight = outer.height;
        // Centred on the work area, also when an existing window changes its
        // size; one larger than the area starts at its top-left corner, so
        // that its title bar stays within reach.
        RECT work{};
        if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
            // Example: for a work area of 1920x1040 at the origin and an outer size of 1296x759, x
            // = (1920 - 1296) / 2 = 312 and y = (1040 - 759) / 2 = 140. An outer width of 2000
            // gives max(0, -40) = 0, so x equals work.left.
            x = work.left + std::max(0, (work.right - work.left - outerWidth) / 2);
            y = work.top + std::max(0, (work.bottom - work.top - outerHeight) / 2);
        }
    }
    if (m_Window) {
        // A window that keeps its size stays where the player put it.
        RECT client{};
        // sameWindow holds only for a framed window whose client area already has the requested
        // size; then SWP_NOMOVE keeps its current position.
        const bool sameWindow = (static_cast<DWORD>(GetWindowLong(m_Window, GWL_STYLE)) & WS_CAPTION) &&
                                GetClientRect(m_Window, &client) && client.right - client.left == LONG(width) &&
                                client.bottom - client.top == LONG(height);
        // SetWindowLong returns the previous value, which may legitimately be zero; clearing the
        // last error first lets a zero with an error code of 0 count as success.
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLong(m_Window, GWL_EXSTYLE, static_cast<LONG>(exStyle)) == 0 && GetLastError() != 0) return false;
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLong(m_Window, GWL_STYLE, static_cast<LONG>(style)) == 0 && GetLastError() != 0) return false;
        const UINT keep = SWP_NOACTIVATE | SWP_NOZORDER | (fullScreen || sameWindow ? SWP_NOMOVE : 0);
        return SetWindowPos(m_Window, nullptr, x, y, outerWidth, outerHeight, keep) != 0;
    }
    // A fullscreen window starts at 0,0 with the requested size as its outer size; a windowed one
    // uses the centred position and framed size computed above.
    const HWND window = CreateWindowEx(exStyle, kWindowClass, L"", style, x, y, outerWidth, outerHeight, nullptr,
                                       nullptr, m_Instance, nullptr);
    if (!window) return false;
    CApplication* app = CApplication::Instance();
    // The title comes from the application, or is empty if no application exists yet.
    SetWindowText(window, app ? app->GetWindowTitle().c_str() : L"");
    ShowWindow(window, SW_SHOW);
    m_Window = window;
    return true;
}

platform::LRESULT CStandaloneApplication::WindowProc(platform::HWND window, platform::UINT message,
                                                     platform::WPARAM wParam, platform::LPARAM lParam)
{
    CApplication* app = CApplication::Instance();
    graphics::CRenderer* renderer = app ? app->GetRenderer() : nullptr;
    // Only a WM_SIZE reaches the code below, and only on a resizable window that follows its size,
    // with a renderer in windowed mode and no resize handling under way; every other message gets
    // default handling.
    if (!m_Resizable || m_IgnoreSize || g_InSizeHandling || message != platform::WM_SIZE || !renderer ||
        renderer->IsFullscreen())
        return platform::DefWindowProc(window, message, wParam, lParam);

    g_InSizeHandling = true;
    platform::RECT client{};
    platform::GetClientRect(m_Window, &client);
    const unsigned width = static_cast<unsigned>(client.right - client.left);
    const unsigned height = static_cast<unsigned>(client.bottom - client.top);
    // The new client size becomes both the renderer's window size and its source resolution. The
    // GUI root and the main window then read the renderer's active rectangle, scale, width and
    // height after it has been reinitialised.
    renderer->InitWindow(renderer->IsFullscreen(), renderer->Is32BPP(), width, height);
    renderer->SetSourceResolution(width, height);
    app->GetGuiRoot().SetScreenArea(renderer->GetActiveRect(), renderer->GetScale());
    if (const gui::BaseWindowPtr main = app->GetMainWindow()) {
        main->SetSize(static_cast<float>(renderer->GetWidth()), static_cast<float>(renderer->GetHeight()));
        main->UpdateLayout();
    }
    g_InSizeHandling = false;
    // Returning 0 reports WM_SIZE as handled, without default processing.
    return 0;
}

}  // namespace vorn::core
