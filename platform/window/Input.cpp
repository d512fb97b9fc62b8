/*
 * Maps the Win32 keyboard, capture and cursor calls onto SDL. Key state covers only shift,
 * control, alt and three mouse buttons, read either from the state recorded with the last
 * retrieved message or from SDL right now. Capture is a single recorded handle, cleared lazily
 * once its window is gone. With a full-screen window, cursor coordinates go through WindowToClient
 * and ClientToWindow; otherwise they are plain screen coordinates. Requests that may reach the
 * server are wrapped in CallServer, so a lost display makes the call fail instead.
 */
#include "platform/window/Input.h"

#include <utility>

#include "platform/window/LastError.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

HWND g_Capture = nullptr;
PointerQueryHook g_PointerQuery;

SHORT KeyDown(bool down)
{
    // -0x8000 sets only bit 15, the Win32 "down" bit; the toggle bit (bit 0) is never reported.
    return down ? static_cast<SHORT>(-0x8000) : SHORT(0);
}

SHORT StateOf(int virtualKey, const InputState& state)
{
    switch (virtualKey) {
        case VK_SHIFT: return KeyDown(state.shift);
        case VK_CONTROL: return KeyDown(state.control);
        case VK_MENU: return KeyDown(state.alt);
        case VK_LBUTTON: return KeyDown(state.leftButton);
        case VK_RBUTTON: return KeyDown(state.rightButton);
        case VK_MBUTTON: return KeyDown(state.middleButton);
        default: return 0;
    }
}

}  // namespace

SHORT GetKeyState(int virtualKey)
{
    return StateOf(virtualKey, RetrievedInputState());
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Without video every key reads as up. EnsureVideo is not called here, so asking for key state
    // never starts the video.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    const SDL_Keymod modifiers = SDL_GetModState();
    Uint32 buttons = 0;
    if (!CallServer([&] { buttons = SDL_GetGlobalMouseState(nullptr, nullptr); })) return 0;
    InputState state;
    state.shift = (modifiers & KMOD_SHIFT) != 0;
    state.control = (modifiers & KMOD_CTRL) != 0;
    state.alt = (modifiers & KMOD_ALT) != 0;
    state.leftButton = (buttons & SDL_BUTTON_LMASK) != 0;
    state.rightButton = (buttons & SDL_BUTTON_RMASK) != 0;
    state.middleButton = (buttons & SDL_BUTTON_MMASK) != 0;
    return StateOf(virtualKey, state);
}

HWND SetCapture(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // This is read before the new capture is recorded, so the caller gets the earlier holder, or
    // nullptr if that window is gone.
    const HWND previous = GetCapture();
    // Refused without mouse focus or by the driver; the record still holds.
    if (!CallServer([] { SDL_CaptureMouse(SDL_TRUE); })) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    g_Capture = window;
    return previous;
}

BOOL ReleaseCapture()
{
    // The record is cleared even when SDL is not asked, so the call always returns 1.
    if (g_Capture && SDL_WasInit(SDL_INIT_VIDEO)) CallServer([] { SDL_CaptureMouse(SDL_FALSE); });
    g_Capture = nullptr;
    return 1;
}

HWND GetCapture()
{
    if (g_Capture && !IsWindow(g_Capture)) g_Capture = nullptr;
    return g_Capture;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point || !EnsureVideo()) return 0;
    const HWND fullScreen = FullScreenWindow();
    SDL_Window* const fullScreenSdl = SdlWindowOf(fullScreen);
    int x = 0;
    int y = 0;
    // Over one of our windows SDL knows the position exactly, whatever the driver.
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        SDL_GetMouseState(&x, &y);
        // x and y are relative to the focus window. For the full-screen window they go straight to
        // client coordinates; for any other window its position is added to make them screen
        // coordinates.
        if (focus == fullScreenSdl) {
            *point = WindowToClient(fullScreen, x, y);
            return 1;
        }
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(focus, &left, &top);
        x += left;
        y += top;
    } else if (!CallServer([&] { SDL_GetGlobalMouseState(&x, &y); })) {
        return 0;
    }
    // The screen position is made relative to the full-screen window before mapping, so both
    // branches give the caller the same coordinate space.
    if (fullScreen) {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(fullScreenSdl, &left, &top);
        *point = WindowToClient(fullScreen, x - left, y - top);
    } else {
        *point = POINT{x, y};
    }
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    if (!EnsureVideo()) return 0;
    if (const HWND fullScreen = FullScreenWindow()) {
        const POINT target = ClientToWindow(fullScreen, POINT{x, y});
        SDL_Window* const sdl = SdlWindowOf(fullScreen);
        return CallServer([&] { SDL_WarpMouseInWindow(sdl, target.x, target.y); }) ? 1 : 0;
    }
    int status = -1;
    if (!CallServer([&] { status = SDL_WarpMouseGlobal(x, y); })) return 0;
    // SDL_WarpMouseGlobal returns 0 on success; any other status falls back to warping inside a
    // window.
    if (status == 0) return 1;
    // Drivers without global warping can still warp inside one of our windows.
    for (const HWND window : TopLevelWindows()) {
        SDL_Window* const sdl = SdlWindowOf(window);
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        SDL_GetWindowPosition(sdl, &left, &top);
        SDL_GetWindowSize(sdl, &width, &height);
        // The first top-level window containing the point takes the warp, with the point made
        // window-relative. A point outside every window returns 0.
        if (x >= left && x < left + width && y >= top && y < top + height)
            return CallServer([&] { SDL_WarpMouseInWindow(sdl, x - left, y - top); }) ? 1 : 0;
    }
    return 0;
}

BOOL ClipCursor(const RECT* rect)
{
    // A lost display fails with ERROR_NOT_SUPPORTED before any window is touched.
    if (!ServerReachable()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!rect) {
        for (const HWND window : TopLevelWindows()) {
            SDL_Window* const sdl = SdlWindowOf(window);
            // The loop stops at the first window that fails, and windows already freed stay freed.
            if (!CallServer([sdl] { SDL_SetWindowMouseRect(sdl, nullptr); })) return 0;
        }
        return 1;
    }
    // The window with keyboard focus is the target. Without video or focus the first top-level
    // window is used, and with no windows the call fails.
    HWND target = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetKeyboardFocus()
                      ? WindowOfSdlId(SDL_GetWindowID(SDL_GetKeyboardFocus()))
                      : nullptr;
    if (!target) {
        const std::vector<HWND> windows = TopLevelWindows();
        if (windows.empty()) return 0;
        target = windows.front();
    }
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(target, &topLeft);
    ScreenToClient(target, &bottomRight);
    topLeft = ClientToWindow(target, topLeft);
    bottomRight = ClientToWindow(target, bottomRight);
    // Width and height are the differences between the converted corners. A RECT's right and
    // bottom are therefore exclusive: (100,100)-(300,200) gives a 200 by 100 area.
    const SDL_Rect area{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    SDL_Window* const sdl = SdlWindowOf(target);
    int status = -1;
    return CallServer([&] { status = SDL_SetWindowMouseRect(sdl, &area); }) && status == 0;
}

bool QueryPointer(POINT& desktop)
{
    // A set hook replaces the server query entirely, and its answer is returned as it stands.
    if (g_PointerQuery) return g_PointerQuery(desktop);
    // Only the X server answers with the pointer itself; other drivers would
    // give the last position their events reported, which is what is in
    // doubt. SDL's own answer on X is kept from the last move of a device, so
    // it misses a pointer a program warped.
    return QueryServerPointer(desktop);
}

void SetPointerQueryHook(PointerQueryHook hook)
{
    g_PointerQuery = std::move(hook);
}

}  // namespace platform
