#include "core/app/StandaloneApplication.h"

#include "core/app/Application.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "gui/GuiRoot.h"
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
    CApplication* app = CApplication::Instance();
    return app ? app->WindowProc(window, message, wParam, lParam)
               : platform::DefWindowProc(window, message, wParam, lParam);
}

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
    MessageLoop();
}

void CStandaloneApplication::MessageLoop()
{
    if (m_Stop) {
        m_Stop = false;
        return;
    }
    CApplication* app = CApplication::Instance();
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
            app->Render();
        }
    } while (!m_Stop);
    m_Stop = false;
}

void CStandaloneApplication::DestroyMainWindow()
{
    if (m_Window) platform::DestroyWindow(m_Window);
    m_Window = nullptr;
    if (m_ClassRegistered) platform::UnregisterClass(kWindowClass, m_Instance);
    m_ClassRegistered = false;
}

bool CStandaloneApplication::SetWindowMode(bool fullScreen, bool, unsigned width, unsigned height)
{
    using namespace platform;
    DWORD style = WS_POPUP | WS_VISIBLE;
    DWORD exStyle = 0;
    if (fullScreen) {
        exStyle = WS_EX_TOPMOST;
    } else {
        style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        if (m_Resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    }
    int x = 0, y = 0, outerWidth = static_cast<int>(width), outerHeight = static_cast<int>(height);
    if (!fullScreen) {
        RECT frame{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        AdjustWindowRect(&frame, style, 0);
        outerWidth = frame.right - frame.left;
        outerHeight = frame.bottom - frame.top;
        RECT work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        x = (work.right - work.left) / 2 - outerWidth / 2;
        y = (work.bottom - work.top) / 2 - outerHeight / 2;
    }
    if (m_Window) {
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLong(m_Window, GWL_EXSTYLE, static_cast<LONG>(exStyle)) == 0 && GetLastError() != 0) return false;
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLong(m_Window, GWL_STYLE, static_cast<LONG>(style)) == 0 && GetLastError() != 0) return false;
        return SetWindowPos(m_Window, nullptr, 0, 0, outerWidth, outerHeight,
                            SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE) != 0;
    }
    const HWND window = CreateWindowEx(exStyle, kWindowClass, L"", style, x, y, outerWidth, outerHeight, nullptr,
                                       nullptr, m_Instance, nullptr);
    if (!window) return false;
    CApplication* app = CApplication::Instance();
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
    if (!m_Resizable || m_IgnoreSize || g_InSizeHandling || message != platform::WM_SIZE || !renderer ||
        renderer->IsFullscreen())
        return platform::DefWindowProc(window, message, wParam, lParam);

    g_InSizeHandling = true;
    platform::RECT client{};
    platform::GetClientRect(m_Window, &client);
    const unsigned width = static_cast<unsigned>(client.right - client.left);
    const unsigned height = static_cast<unsigned>(client.bottom - client.top);
    renderer->InitWindow(renderer->IsFullscreen(), renderer->Is32BPP(), width, height);
    renderer->SetSourceResolution(width, height);
    app->GetGuiRoot().SetScreenArea(renderer->GetActiveRect(), renderer->GetScale());
    if (const gui::BaseWindowPtr main = app->GetMainWindow()) {
        main->SetSize(static_cast<float>(renderer->GetWidth()), static_cast<float>(renderer->GetHeight()));
        main->UpdateLayout();
    }
    g_InSizeHandling = false;
    return 0;
}

}  // namespace vorn::core
