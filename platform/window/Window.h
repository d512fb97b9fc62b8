#pragma once
// Top-level windows in the shape of their Win32 models, on SDL2. Main thread
// only (PostMessage and IsWindow may be called from any thread).
//
// - A window is a real SDL window, created hidden and shown by WS_VISIBLE or
//   ShowWindow. Its style decides the frame: WS_CAPTION (or WS_BORDER /
//   WS_DLGFRAME) gives a bordered window, WS_THICKFRAME a resizable one, a
//   WS_POPUP without either is borderless.
// - Full screen is chosen by style, as an exclusive-mode window looks on
//   Windows: WS_POPUP without frame plus WS_EX_TOPMOST. Such a window is SDL's
//   desktop full screen; its client area keeps the size it was given (the
//   display mode asked for) and appears scaled into the desktop with its aspect
//   kept. Client and screen coordinates of that window are the same, as after
//   a display-mode change with the window at (0, 0): GetCursorPos and
//   SetCursorPos work in that space while the window is shown.
// - Frames have fixed sizes (AdjustWindowRect): 8 pixels for WS_THICKFRAME, 3
//   for WS_DLGFRAME, 1 for WS_BORDER alone, and a 23-pixel caption for
//   WS_CAPTION. The window manager draws its own frame; these sizes only keep
//   outer and client rectangles consistent, so the client area is always
//   exactly what was asked for. Leaving full screen returns the window to
//   where it stood before.
// - Messages caused by these calls (WM_SIZE) are posted, never sent: the window
//   procedure sees them from the message loop.
// - Window classes and instances: classes are process-wide; the instance
//   handle is accepted and not used. There are no child windows and no menus.
#include <functional>
#include <string>

#include "platform/window/WinTypes.h"

namespace platform {

struct WNDCLASS {
    UINT style = 0;  // CS_DBLCLKS makes the second click of a pair a double click
    WNDPROC lpfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    HCURSOR hCursor = nullptr;
    const wchar_t* lpszClassName = nullptr;
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;  // SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;  // outer rectangle in screen coordinates
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0;
    RECT rcPaint;
};

// The program's own module handle for a null name; nullptr for any other name.
HINSTANCE GetModuleHandle(const wchar_t* moduleName);

// Class names compare without case. 0 when the name or procedure is missing
// (ERROR_INVALID_PARAMETER) or the class exists (ERROR_CLASS_ALREADY_EXISTS).
ATOM RegisterClass(const WNDCLASS* windowClass);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS).
BOOL UnregisterClass(const wchar_t* className, HINSTANCE instance);

// x, y, width and height give the outer rectangle. nullptr with the last error:
// ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_PARAMETER (a parent or menu given),
// ERROR_NOT_SUPPORTED (no video driver or SDL refused the window).
HWND CreateWindowEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// GWL_STYLE and GWL_EXSTYLE; the result is the previous value (0 with
// ERROR_INVALID_INDEX or ERROR_INVALID_WINDOW_HANDLE on failure). As on
// Windows, WS_EX_WINDOWEDGE follows a style with WS_DLGFRAME or WS_THICKFRAME.
// The new frame and full-screen state apply at once; the outer rectangle is
// kept until the next SetWindowPos.
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
// Outer size and position, honouring SWP_NOSIZE, SWP_NOMOVE, SWP_SHOWWINDOW and
// SWP_HIDEWINDOW; z-order and activation flags change nothing.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL SetWindowText(HWND window, const wchar_t* text);
// SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_MINIMIZE, SW_SHOWMINIMIZED;
// the result tells whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsIconic(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
// Raises the window and asks for the input focus.
BOOL SetForegroundWindow(HWND window);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// Grows a client rectangle into the outer rectangle of a window of that style
// (frame sizes above). There are no menus: hasMenu must be 0.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu);
// SPI_GETWORKAREA only: the usable bounds of the primary display into a RECT.
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT winIni);
// While set, SPI_GETWORKAREA asks the hook instead (tests give the dummy
// display the desktop of a screen of their choice); an empty hook restores it.
using WorkAreaHook = std::function<bool(RECT& work)>;
void SetWorkAreaHook(WorkAreaHook hook);

// Painting needs no device context here: BeginPaint reports the client area.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Destroys every window, frees the cursors and closes SDL's video when this
// layer started it. Classes and registered messages stay.
void ShutdownWindowSystem();

// Why the last window could not be made or the video could not start, as
// the window system said it; empty when nothing failed.
std::string WindowSystemFailure();

}  // namespace platform
