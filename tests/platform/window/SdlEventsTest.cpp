// SDL events pushed into the queue arrive at the window procedure as Win32 messages.
#include "platform/window/Input.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

class SdlEvents : public vorn::test::WindowFixture {};

// Builds a single left-button click for the given SDL window id at window point (x, y). Id 0 names
// no window.
SDL_Event LeftButton(uint32_t windowId, bool down, int x, int y)
{
    SDL_Event event{};
    event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// A move of the pointer; SDL's own report again of where it saw it last
// moves nothing (xrel and yrel 0).
SDL_Event Motion(uint32_t windowId, int x, int y, int xrel = 1)
{
    // Only xrel is set; yrel stays 0 from value-initialisation. Passing xrel 0 therefore gives a
    // motion with no relative movement.
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    return event;
}

// One SDL key event and the single key message it must become. keyData is the expected lParam.
struct KeyCase {
    const char* name;
    bool down;
    SDL_Scancode code;
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    UINT message;
    WPARAM virtualKey;
    uint32_t keyData;
};

TEST_F(SdlEvents, KeysBecomeKeyMessagesWithWindowsCodesAndKeyData)
{
    // Key data follows the Win32 layout. Bits 0-15 hold the repeat count (1 here) and bits 16-23
    // the scan code. Bit 24 marks an extended key, bit 29 alt held, bit 30 a key already down and
    // bit 31 a release. For example, "letter up" 0xC01E0001 has bits 31 and 30 set, scan code 0x1E
    // and count 1.
    const KeyCase cases[] = {
        {"letter down", true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x001E0001},
        {"letter repeat", true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true, WM_KEYDOWN, 'A', 0x401E0001},
        {"letter up", false, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, WM_KEYUP, 'A', 0xC01E0001},
        {"layout letter", true, SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x00100001},
        {"alt letter", true, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
        {"alt letter up", false, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, false, WM_SYSKEYUP, 'X', 0xE02D0001},
        {"alt itself", true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"alt released", false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, false, WM_SYSKEYUP, VK_MENU, 0xC0380001},
        {"altgr", true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT | KMOD_LCTRL, false, WM_KEYDOWN, VK_MENU, 0x21380001},
        {"right ctrl", true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, false, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {"left shift", true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false, WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {"right shift", true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false, WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {"digit 5", true, SDL_SCANCODE_5, SDLK_5, KMOD_NONE, false, WM_KEYDOWN, '5', 0x00060001},
        {"digit 0", true, SDL_SCANCODE_0, SDLK_0, KMOD_NONE, false, WM_KEYDOWN, '0', 0x000B0001},
        {"F1", true, SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, WM_KEYDOWN, VK_F1, 0x003B0001},
        {"F10", true, SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, false, WM_KEYDOWN, VK_F10, 0x00440001},
        {"F11", true, SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false, WM_KEYDOWN, VK_F11, 0x00570001},
        {"F13", true, SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, false, WM_KEYDOWN, VK_F13, 0x00640001},
        {"F24", true, SDL_SCANCODE_F24, SDLK_F24, KMOD_NONE, false, WM_KEYDOWN, VK_F24, 0x00760001},
        {"up arrow", true, SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, false, WM_KEYDOWN, VK_UP, 0x01480001},
        {"left arrow", true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, false, WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {"home", true, SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, false, WM_KEYDOWN, VK_HOME, 0x01470001},
        {"end", true, SDL_SCANCODE_END, SDLK_END, KMOD_NONE, false, WM_KEYDOWN, VK_END, 0x014F0001},
        {"page up", true, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, false, WM_KEYDOWN, VK_PRIOR, 0x01490001},
        {"page down", true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, false, WM_KEYDOWN, VK_NEXT, 0x01510001},
        {"insert", true, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, false, WM_KEYDOWN, VK_INSERT, 0x01520001},
        {"delete", true, SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, false, WM_KEYDOWN, VK_DELETE, 0x01530001},
        {"backspace", true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, false, WM_KEYDOWN, VK_BACK, 0x000E0001},
        {"tab", true, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, false, WM_KEYDOWN, VK_TAB, 0x000F0001},
        {"enter", true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false, WM_KEYDOWN, VK_RETURN, 0x001C0001},
        {"keypad enter", true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, false, WM_KEYDOWN, VK_RETURN,
         0x011C0001},
        {"escape", true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, false, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
        {"space", true, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, false, WM_KEYDOWN, VK_SPACE, 0x00390001},
        {"keypad 7 num", true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, false, WM_KEYDOWN, VK_NUMPAD7, 0x00470001},
        {"keypad 7 nav", true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, false, WM_KEYDOWN, VK_HOME, 0x00470001},
        {"keypad point", true, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, false, WM_KEYDOWN, VK_DECIMAL,
         0x00530001},
        {"keypad divide", true, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, false, WM_KEYDOWN, VK_DIVIDE,
         0x01350001},
        {"keypad plus", true, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, false, WM_KEYDOWN, VK_ADD, 0x004E0001},
        {"semicolon", true, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_1, 0x00270001},
        {"equals", true, SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_PLUS, 0x000D0001},
        {"comma", true, SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_COMMA, 0x00330001},
        {"minus", true, SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_MINUS, 0x000C0001},
        {"period", true, SDL_SCANCODE_PERIOD, SDLK_PERIOD, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_PERIOD, 0x00340001},
        {"slash", true, SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_2, 0x00350001},
        {"grave", true, SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_3, 0x00290001},
        {"left bracket", true, SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_4,
         0x001A0001},
        {"backslash", true, SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_5, 0x002B0001},
        {"right bracket", true, SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_6,
         0x001B0001},
        {"apostrophe", true, SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_7, 0x00280001},
        {"extra key", true, SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, KMOD_NONE, false, WM_KEYDOWN, VK_OEM_102,
         0x00560001},
    };
    // The virtual key follows the layout's keycode, while the scan code follows the physical key.
    // So "layout letter" (scancode Q, keycode a) gives 'A' with scan code 0x10. Left and right
    // shift share VK_SHIFT and differ only in scan code, and right ctrl adds the extended bit.
    const HWND window = Create();
    for (const KeyCase& c : cases) {
        // With alt held and no ctrl, keys become WM_SYS messages with bit 29 set. AltGr (right alt
        // with left ctrl) stays WM_KEYDOWN although bits 24 and 29 are set. Keypad 7 gives
        // VK_NUMPAD7 with num lock and VK_HOME without it. Both use scan code 0x47, without the
        // extended bit that the separate Home key (0x01470001) carries.
        PushKey(window, c.down, c.code, c.sym, c.mod, c.repeat);
        std::vector<Received> received;
        // Keys that also type a character may bring a WM_CHAR, so only the key message is checked
        // here.
        for (const Received& r : Take()) {
            if (r.message != WM_CHAR) received.push_back(r);
        }
        ASSERT_EQ(received.size(), 1u) << c.name;
        EXPECT_EQ(received[0].hwnd, window) << c.name;
        EXPECT_EQ(received[0].message, c.message) << c.name;
        EXPECT_EQ(received[0].wParam, c.virtualKey) << c.name;
        // keyData is unsigned 32-bit, so lParam is cut to the same width before comparing.
        EXPECT_EQ(static_cast<uint32_t>(received[0].lParam), c.keyData) << c.name;
    }
}

TEST_F(SdlEvents, KeysWithoutWindowsCodeOrWindowAreDropped)
{
    const HWND window = Create();
    // Mute has no Windows key code.
    PushKey(window, true, SDL_SCANCODE_MUTE, SDLK_MUTE, KMOD_NONE);
    SDL_Event stray{};
    stray.key.type = SDL_KEYDOWN;
    stray.key.windowID = 999;
    stray.key.keysym.scancode = SDL_SCANCODE_A;
    stray.key.keysym.sym = SDLK_a;
    Push(stray);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Mute, a key for window id 999 that matches no window, and SDL_QUIT all produce nothing at
    // the window procedure.
    EXPECT_TRUE(Take().empty());
}

TEST_F(SdlEvents, TextBecomesOneCharPerUtf16Unit)
{
    const HWND window = Create();
    // Three code points, the last above 16 bits, need 1 + 1 + 2 UTF-16 units: four WM_CHAR
    // messages, with the high surrogate first.
    PushText(window, "a\xC3\xA9\xF0\x9F\x98\x80");  // a, e acute, U+1F600
    const std::vector<Received> chars = Take(WM_CHAR);
    ASSERT_EQ(chars.size(), 4u);
    const WPARAM expected[] = {'a', 0xE9, 0xD83D, 0xDE00};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chars[i].wParam, expected[i]);
        // lParam 1 is a repeat count of one.
        EXPECT_EQ(chars[i].lParam, 1);
    }
}

TEST_F(SdlEvents, MotionCarriesClientPointAndKeyFlags)
{
    const HWND window = Create();
    // Shift is held through a key event, so the motion's key flags include MK_SHIFT.
    PushKey(window, true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId(window);
    event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    event.motion.x = 10;
    event.motion.y = -5;  // outside, while captured
    Push(event);
    const std::vector<Received> moves = Take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // wParam combines the buttons in the motion's state mask with the held shift.
    EXPECT_EQ(moves[0].wParam, MK_LBUTTON | MK_MBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 10);
    // GET_Y_LPARAM sign-extends, so a point above the window survives packing into lParam as -5.
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), -5);
}

// className picks which of the two test windows receives the event.
struct ButtonCase {
    const char* name;
    const wchar_t* className;
    Uint8 button;
    bool down;
    Uint8 clicks;
    UINT message;
    WPARAM keys;
};

TEST_F(SdlEvents, ButtonsAndDoubleClicks)
{
    // On a kClass window, SDL's click count decides the message: even counts give double-click
    // messages and odd counts plain presses, so 3 is a press and 4 a double-click. Releases are
    // plain whatever the count, and carry wParam 0 because no button is still down. kPlainClass
    // windows never get double-clicks.
    const ButtonCase cases[] = {
        {"left down", kClass, SDL_BUTTON_LEFT, true, 1, WM_LBUTTONDOWN, MK_LBUTTON},
        {"left up", kClass, SDL_BUTTON_LEFT, false, 1, WM_LBUTTONUP, 0},
        {"left second click", kClass, SDL_BUTTON_LEFT, true, 2, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {"left up after it", kClass, SDL_BUTTON_LEFT, false, 2, WM_LBUTTONUP, 0},
        {"left third click", kClass, SDL_BUTTON_LEFT, true, 3, WM_LBUTTONDOWN, MK_LBUTTON},
        {"left fourth click", kClass, SDL_BUTTON_LEFT, true, 4, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {"left up again", kClass, SDL_BUTTON_LEFT, false, 4, WM_LBUTTONUP, 0},
        {"right second click", kClass, SDL_BUTTON_RIGHT, true, 2, WM_RBUTTONDBLCLK, MK_RBUTTON},
        {"right up", kClass, SDL_BUTTON_RIGHT, false, 2, WM_RBUTTONUP, 0},
        {"middle down", kClass, SDL_BUTTON_MIDDLE, true, 1, WM_MBUTTONDOWN, MK_MBUTTON},
        {"middle up", kClass, SDL_BUTTON_MIDDLE, false, 1, WM_MBUTTONUP, 0},
        {"no double clicks", kPlainClass, SDL_BUTTON_LEFT, true, 2, WM_LBUTTONDOWN, MK_LBUTTON},
        {"no double clicks up", kPlainClass, SDL_BUTTON_LEFT, false, 2, WM_LBUTTONUP, 0},
    };
    const HWND windows[] = {Create(), Create(WS_POPUP, 0, 100, 50, 320, 240, kPlainClass)};
    for (const ButtonCase& c : cases) {
        const HWND window = c.className == kClass ? windows[0] : windows[1];
        SDL_Event event{};
        event.button.type = c.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SdlId(window);
        event.button.button = c.button;
        event.button.state = c.down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = c.clicks;
        event.button.x = 30;
        event.button.y = 40;
        Push(event);
        const std::vector<Received> received = Take();
        ASSERT_EQ(received.size(), 1u) << c.name;
        EXPECT_EQ(received[0].hwnd, window) << c.name;
        EXPECT_EQ(received[0].message, c.message) << c.name;
        EXPECT_EQ(received[0].wParam, c.keys) << c.name;
        // lParam packs the client point (30, 40) exactly as SDL gave it.
        EXPECT_EQ(received[0].lParam, MAKELPARAM(30, 40)) << c.name;
    }
}

TEST_F(SdlEvents, APressWithoutAMoveOverTheWindowGoesWhereThePointerIs)
{
    // The pointer rests at (130, 90) on the desktop, over the window at (100, 50):
    // client (30, 40). SDL, which saw no move there, places presses at (0, 0)
    // or names no window at all.
    const HWND window = Create();
    // This is the desktop point the hook reports. Changing it moves the pointer as the layer sees
    // it.
    POINT pointer{130, 90};
    // The hook answers the layer's query for the desktop pointer position: it fills the point and
    // returns true.
    SetPointerQueryHook([&](POINT& desktop) {
        desktop = pointer;
        return true;
    });
    const auto press = [&](uint32_t windowId, bool down, int x, int y) { Push(LeftButton(windowId, down, x, y)); };
    const auto point = [](const Received& r) { return std::make_pair(GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam)); };
    using Point = std::pair<int, int>;

    // A move to the pointer first, once; the click follows there.
    const std::vector<UINT> first = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP},
                            again = {WM_LBUTTONDOWN, WM_LBUTTONUP};
    // Both rounds press at SDL's (0, 0): the first names the window, the second names no window
    // (id 0). Either way the messages go to the window under the pointer, at client (130-100,
    // 90-50) = (30, 40).
    for (uint32_t id : {SdlId(window), 0u}) {
        press(id, true, 0, 0);
        press(id, false, 0, 0);
        std::vector<UINT> messages;
        for (const Received& r : Take()) {
            messages.push_back(r.message);
            EXPECT_EQ(r.hwnd, window);
            EXPECT_EQ(point(r), Point(30, 40));
        }
        // Only the first round is preceded by a move. Once the window has had its move to the
        // pointer, later presses go there without another.
        EXPECT_EQ(messages, id ? first : again);
    }
    // Once SDL reports the pointer over the window, its positions hold.
    Push(Motion(SdlId(window), 5, 6));
    Take();
    press(SdlId(window), true, 5, 6);
    std::vector<Received> got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(point(got[0]), Point(5, 6));
    // Until it leaves; a pointer off the window changes nothing.
    PushWindowEvent(window, SDL_WINDOWEVENT_LEAVE);
    pointer = POINT{10, 10};
    press(SdlId(window), false, 5, 6);
    got = Take(WM_LBUTTONUP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(point(got[0]), Point(5, 6));
    // A press that names no window now finds none under the pointer and is dropped.
    press(0, true, 5, 6);
    EXPECT_TRUE(Take().empty());
    // The hook captures the local pointer by reference, so it is cleared before the test ends.
    SetPointerQueryHook(nullptr);
}

// The window moved, or was hidden and shown again at a new size, while the
// pointer rested on its title bar: SDL keeps the last position it saw, and
// may see no move when the pointer comes back over the window.
TEST_F(SdlEvents, APressAfterTheWindowMovedOrCameBackGoesWhereThePointerIs)
{
    // The pointer is back at client (30, 40) of the window at (100, 50).
    const HWND window = Create();
    // The pointer rests at desktop (130, 90), which is client (30, 40) of the window at (100, 50).
    SetPointerQueryHook([](POINT& desktop) { return (desktop = POINT{130, 90}), true; });
    // Each round first has SDL see the pointer at (5, 6), then sends the window event. The later
    // press at SDL's (5, 6) must be placed at the pointer instead.
    for (const Uint8 kind : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}) {
        Push(Motion(SdlId(window), 5, 6));
        PushWindowEvent(window, kind);
        Take();
        Push(LeftButton(SdlId(window), true, 5, 6));
        // A window shown or moved has had its move to the pointer already.
        const std::vector<Received> got = Take();
        ASSERT_FALSE(got.empty()) << int(kind);
        EXPECT_EQ(got.back().message, WM_LBUTTONDOWN) << int(kind);
        // A move may come before the press, but every message carries (30, 40) and never SDL's (5,
        // 6).
        for (const Received& r : got) EXPECT_EQ(r.lParam, MAKELPARAM(30, 40)) << int(kind);
        Push(LeftButton(SdlId(window), false, 5, 6));
        // The release is drained so the next round starts with no button down.
        Take();
    }
    SetPointerQueryHook(nullptr);
}

// SDL sends no motion when a window appears or moves under a resting pointer,
// and keeps the position it saw before: the window gets a move to where the
// pointer is, and presses go there until SDL reports a move again.
TEST_F(SdlEvents, AWindowShownOrMovedUnderTheRestingPointerMeetsItThere)
{
    const HWND window = Create();
    // Drains whatever is queued before the hook is set, so taken() sees only this test's messages.
    Take();
    POINT pointer{130, 90};
    SetPointerQueryHook([&](POINT& desktop) {
        desktop = pointer;
        return true;
    });
    const auto motion = [&](int x, int y) { Push(Motion(SdlId(window), x, y)); };
    const auto press = [&](bool down, int x, int y) { Push(LeftButton(SdlId(window), down, x, y)); };
    using Point = std::pair<int, int>;
    // Keeps only mouse messages, WM_MOUSEMOVE through WM_MBUTTONDBLCLK, as (message, client point)
    // pairs. Focus, size and paint messages from the window events do not count.
    const auto taken = [&] {
        std::vector<std::pair<UINT, Point>> messages;
        for (const Received& r : Take())
            if (r.message >= WM_MOUSEMOVE && r.message <= WM_MBUTTONDBLCLK)
                messages.push_back({r.message, Point(GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam))});
        return messages;
    };
    using Messages = std::vector<std::pair<UINT, Point>>;

    // SDL saw the pointer at (5, 6) before the window was shown again.
    motion(5, 6);
    taken();
    PushWindowEvent(window, SDL_WINDOWEVENT_SHOWN);
    // SHOWN brings a move to the pointer, (130-100, 90-50) = (30, 40), although SDL last saw (5,
    // 6).
    EXPECT_EQ(taken(), (Messages{{WM_MOUSEMOVE, {30, 40}}}));
    press(true, 5, 6);
    EXPECT_EQ(taken(), (Messages{{WM_LBUTTONDOWN, {30, 40}}}));
    // Moved to (70, 30) under the pointer.
    SDL_SetWindowPosition(SDL_GetWindowFromID(SdlId(window)), 70, 30);
    PushWindowEvent(window, SDL_WINDOWEVENT_MOVED);
    EXPECT_EQ(taken(), (Messages{{WM_MOUSEMOVE, {60, 60}}}));
    press(false, 5, 6);
    EXPECT_EQ(taken(), (Messages{{WM_LBUTTONUP, {60, 60}}}));
    // A motion measured from the window's place of before (the window manager
    // placed it after SDL had) is not taken: the window knows where the
    // pointer is already.
    motion(5, 6);
    // The motion at SDL's old (5, 6) brings nothing; the window already had its move to (60, 60).
    EXPECT_EQ(taken(), Messages{});
    // Once SDL reports a move the pointer agrees with, its positions hold again.
    pointer = POINT{77, 38};
    // The pointer at (77, 38) minus the window at (70, 30) is (7, 8), matching SDL's motion. SDL's
    // positions count again, so the move and the press come at (7, 8).
    motion(7, 8);
    press(true, 7, 8);
    EXPECT_EQ(taken(), (Messages{{WM_MOUSEMOVE, {7, 8}}, {WM_LBUTTONDOWN, {7, 8}}}));
    press(false, 7, 8);
    taken();
    // A pointer off the client area (on the title bar) gets no move there.
    pointer = POINT{75, 20};
    // Desktop y 20 is above the window's top at 30, so the pointer is off the client area and
    // MOVED brings no move.
    PushWindowEvent(window, SDL_WINDOWEVENT_MOVED);
    EXPECT_EQ(taken(), Messages{});
    // SDL tells again where it saw the pointer last (after a change of size
    // or of full screen, in the window's place of that time): the move goes
    // where the pointer is, and none while it is off the client area.
    Push(Motion(SdlId(window), 7, 8, 0));
    // A repeat report (xrel 0) while the pointer is off the client area gives nothing.
    EXPECT_EQ(taken(), Messages{});
    pointer = POINT{130, 90};
    Push(Motion(SdlId(window), 7, 8, 0));
    // With the pointer back at (130, 90), the same repeat report gives a move at the pointer, (60,
    // 60), and the next press goes there too.
    EXPECT_EQ(taken(), (Messages{{WM_MOUSEMOVE, {60, 60}}}));
    press(true, 7, 8);
    EXPECT_EQ(taken(), (Messages{{WM_LBUTTONDOWN, {60, 60}}}));
    SetPointerQueryHook(nullptr);
}

TEST_F(SdlEvents, WheelGivesDeltaTimes120AndScreenPoint)
{
    const HWND window = Create(WS_POPUP, 0, 100, 50);
    struct {
        int y;
        Uint32 direction;
        int delta;
    } const cases[] = {
        {-1, SDL_MOUSEWHEEL_NORMAL, -120}, {2, SDL_MOUSEWHEEL_NORMAL, 240}, {2, SDL_MOUSEWHEEL_FLIPPED, -240}};
    // Delta is y times 120, negated when the wheel is flipped, so 2 flipped gives -240. lParam is
    // a screen point: window (100, 50) plus mouse (7, 8) = (107, 58). No keys or buttons are held,
    // so the key state is 0.
    for (const auto& c : cases) {
        SDL_Event event{};
        event.wheel.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SdlId(window);
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        event.wheel.mouseX = 7;
        event.wheel.mouseY = 8;
        Push(event);
        const std::vector<Received> wheels = Take(WM_MOUSEWHEEL);
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), c.delta);
        EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam), 0);
        EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 107);
        EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 58);
    }
    SDL_Event sideways{};
    sideways.wheel.type = SDL_MOUSEWHEEL;
    sideways.wheel.windowID = SdlId(window);
    sideways.wheel.x = 1;
    Push(sideways);
    // A purely sideways scroll (only x set) gives no WM_MOUSEWHEEL.
    EXPECT_TRUE(Take(WM_MOUSEWHEEL).empty());
}

TEST_F(SdlEvents, WindowEventsBecomeSizeFocusPaintAndClose)
{
    const HWND window = Create();
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    const std::vector<Received> received = Take();
    // Focus gained and lost give WM_ACTIVATEAPP with 1 and 0. Both exposures, pushed before one
    // Take, give a single WM_PAINT, and CLOSE gives WM_CLOSE: four messages in all.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(received[0].wParam, 1u);
    EXPECT_EQ(received[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(received[1].wParam, 0u);
    EXPECT_EQ(received[2].message, WM_PAINT);  // one paint for both exposures
    EXPECT_EQ(received[3].message, WM_CLOSE);
    // WM_CLOSE only delivers the message; the window still exists afterwards.
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(SdlEvents, MinimiseRestoreResizeBecomeSizeMessages)
{
    const HWND window = Create();
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    std::vector<Received> sizes = Take(WM_SIZE);
    // A second minimise while already minimised adds no WM_SIZE.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    // A minimised size message carries no size.
    EXPECT_EQ(sizes[0].lParam, 0);
    // IsIconic and the placement's showCmd follow the minimise.
    EXPECT_TRUE(IsIconic(window));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));

    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    PushWindowEvent(window, SDL_WINDOWEVENT_MAXIMIZED);
    sizes = Take(WM_SIZE);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    // RESTORED reports the window's size at that moment, 320x240 here. SIZE_CHANGED then reports
    // 640x480, again as SIZE_RESTORED.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(320, 240));
    EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[1].lParam, MAKELPARAM(640, 480));
    EXPECT_EQ(sizes[2].wParam, SIZE_MAXIMIZED);
    EXPECT_FALSE(IsIconic(window));
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // Maximising clears the iconic state, and the placement shows SW_SHOWMAXIMIZED.
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
}

TEST_F(SdlEvents, KeyStateFollowsTheMessagesTakenFromTheQueue)
{
    const HWND window = Create();
    PushKey(window, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(window, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL | KMOD_LALT);
    SDL_Event press{};
    press.button.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SdlId(window);
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.clicks = 1;
    Push(press);
    // Removing the messages from the queue updates the key state. A negative GetKeyState means
    // down, so ctrl, alt and the right button read as held.
    Take();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);

    // The ctrl release carries only alt in its modifiers.
    PushKey(window, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LALT);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Peeking with PM_NOREMOVE does not update the state; removing the message does, while alt
    // stays down.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);  // not taken yet
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_MENU), 0);
}

}  // namespace
