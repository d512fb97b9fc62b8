/*
 * Gives each test two registered window classes that share one recording procedure, and collects
 * everything that procedure receives. SetUp registers the classes and clears the record. Create,
 * Take and Pump drive the message loop, and Take hands back what has been recorded since its last
 * call. TearDown shuts the window system down before unregistering the classes, then drains the
 * queue. The Push helpers build SDL events addressed to a window's SDL id, for the window layer to
 * turn into messages.
 */
#include "tests/platform/window/WindowFixture.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

using namespace platform;

namespace vorn::test {
namespace {

// One record for every window of both classes. SetUp clears it and Take empties it.
std::vector<Received> g_Received;

LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_Received.push_back(Received{hwnd, message, wParam, lParam});
    // Every message is answered with 0, with no default processing.
    return 0;
}

}  // namespace

void WindowFixture::SetUp()
{
    WNDCLASS windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = Record;
    windowClass.lpszClassName = kClass;
    ASSERT_NE(RegisterClass(&windowClass), 0);
    // The second class reuses the same procedure and differs only in not having CS_DBLCLKS.
    windowClass.style = 0;
    windowClass.lpszClassName = kPlainClass;
    ASSERT_NE(RegisterClass(&windowClass), 0);
    // Drops anything left over from an earlier test in the same process.
    g_Received.clear();
}

void WindowFixture::TearDown()
{
    // Destroys the remaining windows first, since a class that still has windows cannot be
    // unregistered.
    ShutdownWindowSystem();
    EXPECT_TRUE(UnregisterClass(kClass, nullptr));
    EXPECT_TRUE(UnregisterClass(kPlainClass, nullptr));
    MSG msg;
    // Drains the queue so that no message posted during this test is dispatched in the next one.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

HWND WindowFixture::Create(DWORD style, DWORD exStyle, int x, int y, int width, int height, const wchar_t* className)
{
    const HWND window =
        CreateWindowEx(exStyle, className, L"", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    // Discards the messages caused by creating the window, so later Take calls see only what the
    // test causes.
    Take();  // what showing the window caused
    return window;
}

void WindowFixture::Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

std::vector<Received> WindowFixture::Take()
{
    Pump();
    std::vector<Received> received;
    // Swapping leaves the record empty, so each message is returned by exactly one Take.
    received.swap(g_Received);
    return received;
}

std::vector<Received> WindowFixture::Take(UINT message)
{
    std::vector<Received> kind;
    // Messages of other kinds are dropped with the rest of the record, not kept for a later call.
    for (const Received& r : Take()) {
        if (r.message == message) kind.push_back(r);
    }
    return kind;
}

uint32_t WindowFixture::SdlId(HWND window)
{
    return SDL_GetWindowID(SdlWindowOf(window));
}

void WindowFixture::Push(SDL_Event event)
{
    // SDL_PushEvent returns 1 when the event was queued. The SDL error is shown otherwise.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void WindowFixture::PushKey(HWND window, bool down, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat)
{
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SdlId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    Push(event);
}

void WindowFixture::PushText(HWND window, const char* utf8)
{
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = SdlId(window);
    // SDL_strlcpy cuts text that is longer than the event's fixed buffer.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    Push(event);
}

void WindowFixture::PushWindowEvent(HWND window, Uint8 kind, int data1, int data2)
{
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = SdlId(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Push(event);
}

}  // namespace vorn::test
