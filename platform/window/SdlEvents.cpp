// SDL events into window messages.
#include <algorithm>

#include "platform/system/Text.h"
#include "platform/window/Input.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

// A key as Windows names it: virtual-key code, set-1 scan code, and whether
// its scan code comes with the E0 prefix (bit 24 of the key data).
struct WinKey {
    int virtualKey;
    int scanCode;
    bool extended;
};

constexpr WinKey kNoKey{0, 0, false};

WinKey LetterOrDigit(SDL_Scancode code)
{
    // Set-1 scan codes of A..Z and of 1..9, 0 in SDL's order.
    static const int letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        const int index = code - SDL_SCANCODE_A;
        return WinKey{'A' + index, letters[index], false};
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        const int index = code - SDL_SCANCODE_1;  // 1..9 then 0
        return WinKey{index == 9 ? '0' : '1' + index, 0x02 + index, false};
    }
    return kNoKey;
}

WinKey FunctionKey(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        const int index = code - SDL_SCANCODE_F1;
        return WinKey{VK_F1 + index, 0x3B + index, false};
    }
    if (code == SDL_SCANCODE_F11) return WinKey{VK_F11, 0x57, false};
    if (code == SDL_SCANCODE_F12) return WinKey{VK_F12, 0x58, false};
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) {
        const int index = code - SDL_SCANCODE_F13;
        return WinKey{VK_F13 + index, index == 11 ? 0x76 : 0x64 + index, false};
    }
    return kNoKey;
}

// Keypad digits and point: numbers with Num Lock on, else the navigation keys
// they carry (without the extended bit, which tells them from the real ones).
WinKey KeypadKey(SDL_Scancode code, bool numLock)
{
    struct Pad {
        SDL_Scancode code;
        int number;
        int navigation;
        int scanCode;
    };
    static const Pad pads[] = {
        {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END, 0x4F},         {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN, 0x50},
        {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT, 0x51},        {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT, 0x4B},
        {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR, 0x4C},       {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT, 0x4D},
        {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME, 0x47},        {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP, 0x48},
        {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR, 0x49},       {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
    };
    for (const Pad& pad : pads) {
        if (pad.code == code) return WinKey{numLock ? pad.number : pad.navigation, pad.scanCode, false};
    }
    return kNoKey;
}

WinKey OtherKey(SDL_Scancode code)
{
    struct Entry {
        SDL_Scancode code;
        WinKey key;
    };
    static const Entry entries[] = {
        {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
        {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
        {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
        {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
        {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
        {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
        {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, false}},
        {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, false}},
        {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, false}},
        {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, false}},
        {SDL_SCANCODE_NONUSHASH, {VK_OEM_5, 0x2B, false}},
        {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, false}},
        {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, false}},
        {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, false}},
        {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
        {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
        {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
        {SDL_SCANCODE_NONUSBACKSLASH, {VK_OEM_102, 0x56, false}},
        {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
        {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, true}},
        {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, false}},
        {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, false}},
        {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
        {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
        {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
        {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
        {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
        {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
        {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
        {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
        {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
        {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
        {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, true}},
        {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, true}},
        {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
        {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
        {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
        {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
        {SDL_SCANCODE_APPLICATION, {VK_APPS, 0x5D, true}},
        {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, false}},
        {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, true}},
        {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, false}},
        {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, false}},
        {SDL_SCANCODE_LALT, {VK_MENU, 0x38, false}},
        {SDL_SCANCODE_RALT, {VK_MENU, 0x38, true}},
        {SDL_SCANCODE_LGUI, {VK_LWIN, 0x5B, true}},
        {SDL_SCANCODE_RGUI, {VK_RWIN, 0x5C, true}},
    };
    for (const Entry& entry : entries) {
        if (entry.code == code) return entry.key;
    }
    return kNoKey;
}

WinKey KeyOf(const SDL_Keysym& keysym)
{
    WinKey key = LetterOrDigit(keysym.scancode);
    if (!key.virtualKey) key = FunctionKey(keysym.scancode);
    if (!key.virtualKey) key = KeypadKey(keysym.scancode, (keysym.mod & KMOD_NUM) != 0);
    if (!key.virtualKey) key = OtherKey(keysym.scancode);
    // Letter codes follow the keyboard layout, as on Windows; the scan code stays physical.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) key.virtualKey = 'A' + (keysym.sym - SDLK_a);
    return key;
}

// The key and button state as the events so far have left it.
InputState g_State;
// The window in which SDL last reported the pointer moving, until the pointer
// leaves it: there SDL's own position of a press can be trusted.
HWND g_PointerWindow = nullptr;
// The window pixel of SDL's last report of it there.
POINT g_PointerPixel{};
// A window that moved or changed size under the pointer, until a motion SDL
// reports there agrees with where the pointer is.
HWND g_MovedWindow = nullptr;
// Where the last press or release that SDL could not place was placed.
HWND g_PlacedWindow = nullptr;
POINT g_PlacedPixel{};

WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (g_State.leftButton) flags |= MK_LBUTTON;
    if (g_State.rightButton) flags |= MK_RBUTTON;
    if (g_State.middleButton) flags |= MK_MBUTTON;
    if (g_State.shift) flags |= MK_SHIFT;
    if (g_State.control) flags |= MK_CONTROL;
    return flags;
}

void SetButtons(Uint32 mask)
{
    g_State.leftButton = (mask & SDL_BUTTON_LMASK) != 0;
    g_State.rightButton = (mask & SDL_BUTTON_RMASK) != 0;
    g_State.middleButton = (mask & SDL_BUTTON_MMASK) != 0;
}

// Client coordinates of a mouse event, also remembered as the messages' cursor point.
POINT MousePoint(HWND window, int x, int y)
{
    const POINT client = WindowToClient(window, x, y);
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetMessagePoint(screen);
    return client;
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    const HWND window = WindowOfSdlId(event.windowID);
    if (!window) return;
    const Uint16 mod = event.keysym.mod;
    g_State.shift = (mod & KMOD_SHIFT) != 0;
    g_State.control = (mod & KMOD_CTRL) != 0;
    g_State.alt = (mod & KMOD_ALT) != 0;
    const WinKey key = KeyOf(event.keysym);
    if (!key.virtualKey) return;
    const bool down = event.type == SDL_KEYDOWN;
    // Alt makes system keys, unless Ctrl is also down (AltGr); the Alt key itself is one.
    const bool system = (g_State.alt || key.virtualKey == VK_MENU) && !g_State.control;
    uint32_t data = 1 | uint32_t(key.scanCode) << 16;
    if (key.extended) data |= 1u << 24;
    if (g_State.alt) data |= 1u << 29;
    if (!down || event.repeat) data |= 1u << 30;
    if (!down) data |= 1u << 31;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostInputMessage(window, message, WPARAM(key.virtualKey), LPARAM(data), g_State);
}

void TranslateText(const SDL_TextInputEvent& event)
{
    const HWND window = WindowOfSdlId(event.windowID);
    if (!window) return;
    for (const char16_t unit : WideToUtf16(Utf8ToWide(event.text))) {
        PostInputMessage(window, WM_CHAR, WPARAM(unit), 1, g_State);
    }
}

// The window pixel under the desktop point, when it lies in that window's client area.
bool ClientPixel(HWND window, POINT desktop, POINT& pixel)
{
    SDL_Window* const sdl = SdlWindowOf(window);
    if (!sdl) return false;
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    pixel = POINT{desktop.x - left, desktop.y - top};
    const POINT client = WindowToClient(window, pixel.x, pixel.y);
    RECT area{};
    return GetClientRect(window, &area) && client.x >= area.left && client.x < area.right && client.y >= area.top &&
           client.y < area.bottom;
}

// A move to the window pixel where the pointer was found, once per place.
void PlacePointer(HWND window, POINT pixel)
{
    if (window == g_PlacedWindow && pixel.x == g_PlacedPixel.x && pixel.y == g_PlacedPixel.y) return;
    g_PlacedWindow = window;
    g_PlacedPixel = pixel;
    const POINT client = MousePoint(window, pixel.x, pixel.y);
    PostInputMessage(window, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(client.x, client.y), g_State);
}

// A press SDL places by the last motion it saw. When the pointer has not
// moved over the window since it appeared or came back (it rested on the
// title bar, say), that position is stale, SDL may even name no window: the
// press is placed where the pointer really is, and a move there comes first,
// so the drawn cursor and what lies under it follow.
void PlaceButton(HWND& window, int& x, int& y)
{
    if (window && window == g_PointerWindow) return;
    POINT desktop{};
    if (!QueryPointer(desktop)) return;
    POINT pixel{};
    const HWND under = window && ClientPixel(window, desktop, pixel) ? window : nullptr;
    HWND found = under;
    if (!found && !window) {
        for (const HWND candidate : TopLevelWindows())
            if (ClientPixel(candidate, desktop, pixel)) {
                found = candidate;
                break;
            }
    }
    if (!found || (found == window && pixel.x == x && pixel.y == y)) return;
    window = found;
    x = pixel.x;
    y = pixel.y;
    PlacePointer(found, pixel);
}

// A window that appears or moves under a resting pointer gets no motion from
// SDL, and the position SDL keeps for it was taken where the window was
// before: from now on presses are placed by the pointer itself (until SDL
// reports a move again), and a move tells the window where the pointer is,
// so what lies under it and the cursor's shape follow at once.
void PointerUnderMovedWindow(HWND window)
{
    if (g_PointerWindow == window) g_PointerWindow = nullptr;
    g_MovedWindow = window;
    POINT desktop{};
    POINT pixel{};
    if (QueryPointer(desktop) && ClientPixel(window, desktop, pixel)) PlacePointer(window, pixel);
}

void TranslateMotion(const SDL_MouseMotionEvent& event)
{
    const HWND window = WindowOfSdlId(event.windowID);
    if (!window) return;
    SetButtons(event.state);
    // A motion that moves nothing is SDL telling again where it last saw the
    // pointer, in window pixels of the window's place and size at that time:
    // after a change of size or of full screen they no longer hold, and the
    // window is treated as one that moved under a resting pointer.
    POINT desktop{};
    if (event.xrel == 0 && event.yrel == 0 && QueryPointer(desktop)) {
        PointerUnderMovedWindow(window);
        return;
    }
    // A motion that does move may still be measured from the window's place
    // of before, when the window manager placed it after SDL had: until one
    // agrees with the pointer, the pointer itself tells where it is.
    if (window == g_MovedWindow) {
        POINT pixel{};
        if (QueryPointer(desktop) && ClientPixel(window, desktop, pixel) &&
            (pixel.x != event.x || pixel.y != event.y)) {
            PointerUnderMovedWindow(window);
            return;
        }
        g_MovedWindow = nullptr;
    }
    g_PointerWindow = window;
    g_PointerPixel = POINT{event.x, event.y};
    g_PlacedWindow = nullptr;
    const POINT client = MousePoint(window, event.x, event.y);
    PostInputMessage(window, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(client.x, client.y), g_State);
}

// Moves over a window while another one has the focus reach it, but what
// the window made of them is unknown: one that gets the focus back is told
// where the pointer is, so the drawn cursor and what lies under it are right
// before the pointer moves again.
void PointerAtFocus(HWND window)
{
    if (window == g_PointerWindow) {
        const POINT client = MousePoint(window, g_PointerPixel.x, g_PointerPixel.y);
        PostInputMessage(window, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(client.x, client.y), g_State);
        return;
    }
    POINT desktop{};
    POINT pixel{};
    if (!QueryPointer(desktop) || !ClientPixel(window, desktop, pixel)) return;
    g_PlacedWindow = nullptr;
    PlacePointer(window, pixel);
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    HWND window = WindowOfSdlId(event.windowID);
    int x = event.x;
    int y = event.y;
    PlaceButton(window, x, y);
    if (!window) return;
    UINT downMessage = 0;
    bool* held = nullptr;
    switch (event.button) {
        case SDL_BUTTON_LEFT:
            downMessage = WM_LBUTTONDOWN;
            held = &g_State.leftButton;
            break;
        case SDL_BUTTON_RIGHT:
            downMessage = WM_RBUTTONDOWN;
            held = &g_State.rightButton;
            break;
        case SDL_BUTTON_MIDDLE:
            downMessage = WM_MBUTTONDOWN;
            held = &g_State.middleButton;
            break;
        default: return;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    *held = down;
    UINT message = downMessage + 1;  // ...UP follows ...DOWN, then ...DBLCLK
    if (down) {
        // Every second click of a run is a double click, as Windows counts them.
        const bool second = event.clicks >= 2 && event.clicks % 2 == 0;
        message = second && (ClassStyleOf(window) & CS_DBLCLKS) ? downMessage + 2 : downMessage;
    }
    const POINT client = MousePoint(window, x, y);
    PostInputMessage(window, message, MouseKeyFlags(), MAKELPARAM(client.x, client.y), g_State);
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    const HWND window = WindowOfSdlId(event.windowID);
    if (!window || event.y == 0) return;
    int delta = event.y * WHEEL_DELTA;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
    delta = std::clamp(delta, -32768, 32767);
    POINT screen = MousePoint(window, event.mouseX, event.mouseY);
    ClientToScreen(window, &screen);
    PostInputMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(int(MouseKeyFlags()), delta), MAKELPARAM(screen.x, screen.y),
                     g_State);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    const HWND window = WindowOfSdlId(event.windowID);
    if (!window) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED: ApplySizeChange(window, SizeChange::Minimized); break;
        case SDL_WINDOWEVENT_MAXIMIZED: ApplySizeChange(window, SizeChange::Maximized); break;
        case SDL_WINDOWEVENT_RESTORED: ApplySizeChange(window, SizeChange::Restored); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            ApplySizeChange(window, SizeChange::Resized, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessage(window, WM_ACTIVATEAPP, 1, 0);
            PointerAtFocus(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: PostMessage(window, WM_ACTIVATEAPP, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: PostPaintMessage(window); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MOVED: PointerUnderMovedWindow(window); break;
        // A hidden window may come back at a new size with the pointer
        // elsewhere and no leave: the next press looks where it really is.
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_LEAVE:
            if (g_PointerWindow == window) g_PointerWindow = nullptr;
            break;
        case SDL_WINDOWEVENT_CLOSE: PostMessage(window, WM_CLOSE, 0, 0); break;
        default: break;
    }
}

}  // namespace

void TranslateSdlEvent(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTINPUT: TranslateText(event.text); break;
        case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
        case SDL_MOUSEWHEEL: TranslateWheel(event.wheel); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        default:
            // SDL_QUIT among them: the close button arrives as the window's own event.
            break;
    }
}

void ResetTranslation()
{
    g_State = InputState();
    g_PointerWindow = nullptr;
    g_MovedWindow = nullptr;
    g_PlacedWindow = nullptr;
}

}  // namespace platform
