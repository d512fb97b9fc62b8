/*
 * Tests the emulated Win32 message queue. It covers ordering and timestamps of posted messages,
 * peeking with window and id filters, dispatch to window procedures, thread and broadcast
 * messages, posting from other threads, registered message ids and the per-thread last error. It
 * also tests how TranslateMessage adds WM_CHAR for keys SDL's text input never types. Take, from
 * WindowFixture, returns the messages that reached the window procedure, optionally only those
 * with one id.
 */
#include <thread>

#include "platform/system/Clock.h"
#include "platform/window/LastError.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

class MessageQueue : public vorn::test::WindowFixture {};

TEST_F(MessageQueue, PostedMessagesArriveInOrderWithTimeAndParameters)
{
    const HWND window = Create();
    // With ManualClock(1234) alive, posted messages are expected to be stamped with its time,
    // 1234.
    ManualClock clock(1234);
    ASSERT_TRUE(PostMessage(window, WM_USER + 1, 7, -8));
    ASSERT_TRUE(PostMessage(window, WM_USER + 2, 0, 0));
    MSG msg;
    // A null window and a 0,0 id range match any message, oldest first.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, -8);
    EXPECT_EQ(msg.time, 1234u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, NoRemoveLeavesTheMessageAndFiltersSelect)
{
    const HWND first = Create();
    const HWND second = Create();
    PostMessage(first, WM_USER, 1, 0);
    PostMessage(second, WM_APP, 2, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // PM_NOREMOVE leaves the first message in place, so a second peek sees it again.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    // Filtering on the second window skips the first window's older message.
    ASSERT_TRUE(PeekMessage(&msg, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // The WM_APP message is gone, and first's WM_USER lies outside the range, so nothing matches.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    // A range whose minimum equals its maximum selects exactly that one id.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, DispatchCallsTheWindowProcedure)
{
    const HWND window = Create();
    PostMessage(window, WM_USER, 3, 4);
    const std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, WM_USER);
    EXPECT_EQ(received[0].wParam, 3u);
    EXPECT_EQ(received[0].lParam, 4);
}

TEST_F(MessageQueue, MessagesForNoWindowReachNobody)
{
    const HWND window = Create();
    // The last error is cleared first, so the code read afterwards must have been set by
    // PostMessage.
    SetLastError(ERROR_SUCCESS);
    // 0x1234 is not a handle of any created window.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t{0x1234}), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    MSG stray;
    stray.hwnd = reinterpret_cast<HWND>(uintptr_t{0x1234});
    stray.message = WM_USER;
    // Dispatching to an unknown handle returns 0 and calls no procedure.
    EXPECT_EQ(DispatchMessage(&stray), 0);

    // Posted, then the window went: the message goes with it.
    PostMessage(window, WM_USER, 0, 0);
    // Destroying the window discards its pending posted message.
    ASSERT_TRUE(DestroyWindow(window));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(Take().empty());
}

TEST_F(MessageQueue, ThreadMessagesAreReturnedButDispatchedToNobody)
{
    Create();
    // A null window makes this a thread message.
    ASSERT_TRUE(PostMessage(nullptr, WM_QUIT, 5, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    // PeekMessage returns the thread message, but dispatching it reaches no procedure and returns
    // 0.
    EXPECT_EQ(DispatchMessage(&msg), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(MessageQueue, BroadcastReachesEveryWindowOnce)
{
    const HWND first = Create();
    const HWND second = Create();
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, WM_USER, 9, 0));
    const std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 2u);
    // Each window receives the broadcast once, in order of creation.
    EXPECT_EQ(received[0].hwnd, first);
    EXPECT_EQ(received[1].hwnd, second);
    EXPECT_EQ(received[1].wParam, 9u);
}

TEST_F(MessageQueue, MessagesArePostedFromOtherThreads)
{
    const HWND window = Create();
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) PostMessage(window, WM_USER, WPARAM(i), 0);
    });
    // Joining before Take guarantees all 100 posts are queued. Order is kept, so the last one
    // carries 99.
    poster.join();
    const std::vector<Received> received = Take(WM_USER);
    ASSERT_EQ(received.size(), 100u);
    EXPECT_EQ(received[99].wParam, 99u);
}

TEST_F(MessageQueue, RegisteredMessagesShareIdsByName)
{
    const UINT first = RegisterWindowMessage(L"GameNotify");
    // Registered ids fall in 0xC000..0xFFFF, and names are compared without regard to case. An
    // empty or null name gives 0.
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(L"gamenotify"), first);
    const UINT other = RegisterWindowMessage(L"OtherNotify");
    EXPECT_NE(other, first);
    EXPECT_GE(other, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(L""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(MessageQueue, DefaultProcedureDoesNothing)
{
    const HWND window = Create();
    for (const UINT message : {WM_CLOSE, WM_PAINT, WM_SIZE, WM_ERASEBKGND, WM_ENDSESSION, WM_USER}) {
        // DefWindowProc returns 0 for each message. Even WM_CLOSE leaves the window alive, and
        // nothing reaches the window procedure.
        EXPECT_EQ(DefWindowProc(window, message, 1, 2), 0);
    }
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Take().empty());
}

TEST_F(MessageQueue, LastErrorBelongsToTheThread)
{
    SetLastError(ERROR_INVALID_INDEX);
    DWORD seen = 1;
    // A new thread starts with ERROR_SUCCESS, and this thread's value set above stays as it was.
    std::thread other([&] { seen = GetLastError(); });
    other.join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

struct CharCase {
    const char* name;
    SDL_Scancode code;
    SDL_Keycode sym;
    Uint16 mod;
    int character;  // 0: none
};

TEST_F(MessageQueue, TranslateMessageAddsTheCharactersSdlNeverTypes)
{
    // Ctrl with a letter gives the letter's place in the alphabet (a=1, c=3, z=26), whether or not
    // shift is held. Ctrl with alt, alt with enter, ctrl with a digit, arrows and plain letters
    // get no WM_CHAR from translation.
    const CharCase cases[] = {
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 8},
        {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 9},
        {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 13},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 13},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 27},
        {"ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 1},
        {"ctrl+c", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, 3},
        {"ctrl+shift+z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, 26},
        {"plain letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0},
        {"ctrl+alt+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LALT, 0},
        {"alt+enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0},
        {"ctrl+digit", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, 0},
        {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0},
    };
    const HWND window = Create();
    for (const CharCase& c : cases) {
        PushKey(window, true, c.code, c.sym, c.mod);
        const std::vector<Received> received = Take();
        // Each key gives one key message, plus one WM_CHAR when a character is expected.
        ASSERT_EQ(received.size(), c.character ? 2u : 1u) << c.name;
        if (!c.character) continue;
        EXPECT_EQ(received[1].message, WM_CHAR) << c.name;
        EXPECT_EQ(received[1].wParam, WPARAM(c.character)) << c.name;
        EXPECT_EQ(received[1].lParam, received[0].lParam) << c.name;  // the key's data
    }
}

TEST_F(MessageQueue, TranslatedCharacterComesRightAfterItsKey)
{
    const HWND window = Create();
    // Enter's WM_CHAR 13 is delivered before the 'x' of the text event pushed after the key.
    PushKey(window, true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
    PushText(window, "x");
    const std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].message, WM_KEYDOWN);
    EXPECT_EQ(received[1].message, WM_CHAR);
    EXPECT_EQ(received[1].wParam, 13u);
    EXPECT_EQ(received[2].message, WM_CHAR);
    EXPECT_EQ(received[2].wParam, WPARAM('x'));
}

TEST_F(MessageQueue, TranslatingAPostedKeyQueuesItsCharacterFirst)
{
    const HWND window = Create();
    PostMessage(window, WM_USER, 0, 0);
    MSG key;
    key.hwnd = window;
    key.message = WM_KEYDOWN;
    key.wParam = VK_ESCAPE;
    // This is a repeat count of 1 with scan code 1, which the WM_CHAR must copy.
    key.lParam = 0x00010001;
    // Translating a key down queues its WM_CHAR ahead of the WM_USER already posted and returns
    // true. Translating a key up queues nothing and returns false.
    ASSERT_TRUE(TranslateMessage(&key));
    key.message = WM_KEYUP;
    EXPECT_FALSE(TranslateMessage(&key));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, 27u);
    EXPECT_EQ(msg.lParam, 0x00010001);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
}

TEST_F(MessageQueue, TypedLetterArrivesOnceFromText)
{
    const HWND window = Create();
    // Shift+A as a key gives no WM_CHAR, so the text event "A" yields the only one.
    PushKey(window, true, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
    PushText(window, "A");
    const std::vector<Received> chars = Take(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, WPARAM('A'));
}

}  // namespace
