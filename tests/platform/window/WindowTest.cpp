/*
 * Tests the Win32-style window layer that runs on SDL: frame arithmetic, the work area, where a
 * created window lands, how styles map to SDL flags, resizing and moving, full screen with a
 * centred client area, mouse mapping, show states, class registration errors, stale handles and
 * painting. Each test uses the recording fixture and reads results back both through the
 * Win32-style calls and directly from the SDL window, so both sides must agree.
 */
#include <functional>

#include "platform/window/LastError.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

// A plain alias, so these tests are grouped under their own name.
class Windows : public vorn::test::WindowFixture {};

// A fixed-frame captioned window. The frame tests below give it 3 pixels at the sides and bottom
// and 26 at the top.
constexpr DWORD kWindowed = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// A resizable window. Its frame is 8 pixels at the sides and bottom and 31 at the top.
constexpr DWORD kResizable = kWindowed | WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr DWORD kFullScreen = WS_POPUP | WS_VISIBLE;

RECT Rect(LONG left, LONG top, LONG right, LONG bottom)
{
    return RECT{left, top, right, bottom};
}

void ExpectRect(const RECT& actual, const RECT& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// The window of the given client size, centred on the work area as the engine places it.
HWND CreateCentred(DWORD style, int width, int height, RECT& outer)
{
    // Grows the client rectangle into the outer rectangle. For kWindowed at 640 x 480 this gives
    // an outer size of 646 x 509.
    outer = Rect(0, 0, width, height);
    EXPECT_TRUE(AdjustWindowRect(&outer, style, 0));
    RECT work;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    // Centred on the work area's size alone: work.left and work.top are not added to the position.
    const int x = (work.right - work.left) / 2 - outerWidth / 2;
    const int y = (work.bottom - work.top) / 2 - outerHeight / 2;
    outer = Rect(x, y, x + outerWidth, y + outerHeight);
    // "TestWindow" is the fixture's kClass, whose procedure records messages.
    return CreateWindowEx(0, L"TestWindow", L"", style, x, y, outerWidth, outerHeight, nullptr, nullptr,
                          GetModuleHandle(nullptr), nullptr);
}

TEST_F(Windows, AdjustWindowRectAddsFixedFrames)
{
    struct {
        DWORD style;
        RECT outer;
    } const cases[] = {
        {WS_POPUP, Rect(0, 0, 640, 480)},
        {WS_POPUP | WS_BORDER, Rect(-1, -1, 641, 481)},
        {kWindowed, Rect(-3, -26, 643, 483)},
        {kResizable, Rect(-8, -31, 648, 488)},
        {WS_OVERLAPPEDWINDOW, Rect(-8, -31, 648, 488)},
    };
    for (const auto& c : cases) {
        RECT rect = Rect(0, 0, 640, 480);
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, 0));
        ExpectRect(rect, c.outer);
    }
    RECT rect;
    // A menu (third argument 1) and a null rectangle are both refused.
    EXPECT_FALSE(AdjustWindowRect(&rect, kWindowed, 1));
    EXPECT_FALSE(AdjustWindowRect(nullptr, kWindowed, 0));
}

TEST_F(Windows, WorkAreaIsTheDisplaysUsableBounds)
{
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    // The work area is display 0's usable bounds from SDL, converted to left, top, right, bottom.
    ExpectRect(work, Rect(usable.x, usable.y, usable.x + usable.w, usable.y + usable.h));
    EXPECT_GT(work.right - work.left, 0);
    // Actions other than SPI_GETWORKAREA fail.
    EXPECT_FALSE(SystemParametersInfo(0x0001, 0, &work, 0));
}

TEST_F(Windows, CreatedWindowHasTheClientAreaAskedFor)
{
    RECT outer;
    const HWND window = CreateCentred(kWindowed, 640, 480, outer);
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    ExpectRect(client, Rect(0, 0, 640, 480));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // A newly created window reports the normal show state, and its normal position is the outer
    // rectangle it was created with.
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
    ExpectRect(placement.rcNormalPosition, outer);

    SDL_Window* sdl = SdlWindowOf(window);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    // The SDL window's position is the client origin: the outer rectangle offset by the kWindowed
    // frame (3, 26).
    EXPECT_EQ(x, outer.left + 3);
    EXPECT_EQ(y, outer.top + 26);
    POINT point{5, 6};
    ASSERT_TRUE(ClientToScreen(window, &point));
    // ClientToScreen adds the SDL position, and ScreenToClient undoes it exactly.
    EXPECT_EQ(point.x, x + 5);
    EXPECT_EQ(point.y, y + 6);
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);

    const Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE), LONG(kWindowed));
    // Created with extended style 0, the framed window reports WS_EX_WINDOWEDGE.
    EXPECT_EQ(GetWindowLong(window, GWL_EXSTYLE), LONG(WS_EX_WINDOWEDGE));

    ASSERT_TRUE(SetWindowText(window, L"Caf\u00e9 1.5"));
    // The title reaches SDL as UTF-8, so é becomes two bytes.
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Caf\xC3\xA9 1.5");
}

TEST_F(Windows, StyleDecidesFrameAndResizing)
{
    const HWND popup = Create(WS_POPUP);
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(popup)) & SDL_WINDOW_BORDERLESS);
    // WS_POPUP without WS_VISIBLE makes a hidden, borderless SDL window.
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(popup)) & SDL_WINDOW_HIDDEN);
    const HWND resizable = Create(kResizable);
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(resizable)) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(SDL_GetWindowFlags(SdlWindowOf(resizable)) & SDL_WINDOW_BORDERLESS);
}

TEST_F(Windows, RestyleAndResizeKeepThePosition)
{
    RECT outer;
    const HWND window = CreateCentred(kWindowed, 640, 480, outer);
    ASSERT_NE(window, nullptr);
    Take();

    // As the engine does it: extended style, then style, each checked through the last error.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetWindowLong(window, GWL_EXSTYLE, 0), LONG(WS_EX_WINDOWEDGE));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(SetWindowLong(window, GWL_STYLE, LONG(kResizable)), LONG(kWindowed));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Setting the extended style to 0 does not clear WS_EX_WINDOWEDGE while the window has a
    // frame.
    EXPECT_EQ(GetWindowLong(window, GWL_EXSTYLE), LONG(WS_EX_WINDOWEDGE));

    RECT grown = Rect(0, 0, 800, 600);
    AdjustWindowRect(&grown, kResizable, 0);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, grown.right - grown.left, grown.bottom - grown.top,
                             SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    ExpectRect(client, Rect(0, 0, 800, 600));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, outer.left);
    EXPECT_EQ(placement.rcNormalPosition.top, outer.top);
    // 816 is 800 plus the 8-pixel sides of kResizable, and 639 is 600 plus 31 at the top and 8 at
    // the bottom.
    EXPECT_EQ(placement.rcNormalPosition.right, outer.left + 816);
    EXPECT_EQ(placement.rcNormalPosition.bottom, outer.top + 639);

    const std::vector<Received> sizes = Take(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // A single WM_SIZE reports the new client size, width in the low word and height in the high
    // word.
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(800, 600));

    ASSERT_TRUE(SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // A move alone keeps the outer size: 10 + 816 = 826 and 20 + 639 = 659, and no WM_SIZE
    // follows.
    ExpectRect(placement.rcNormalPosition, Rect(10, 20, 826, 659));
    EXPECT_TRUE(Take(WM_SIZE).empty());
}

TEST_F(Windows, FullScreenKeepsItsClientSizeAndComesBackToItsPlace)
{
    RECT outer;
    const HWND window = CreateCentred(kWindowed, 640, 480, outer);
    ASSERT_NE(window, nullptr);

    SetLastError(ERROR_SUCCESS);
    // Both previous values are nonzero, so a nonzero result means success here.
    EXPECT_NE(SetWindowLong(window, GWL_EXSTYLE, LONG(WS_EX_TOPMOST)), 0);
    EXPECT_NE(SetWindowLong(window, GWL_STYLE, LONG(kFullScreen)), 0);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 512, 384, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE));
    // The SDL window is full-screen-desktop once SetWindowPos applies the new style, yet the
    // client area keeps the requested 512 x 384 rather than the desktop size.
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(GetWindowLong(window, GWL_EXSTYLE), LONG(WS_EX_TOPMOST));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    ExpectRect(client, Rect(0, 0, 512, 384));

    // The client area fills the desktop as far as its aspect allows, centred.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(SdlWindowOf(window), &width, &height);
    const SDL_Rect area = ClientAreaInWindow(window);
    // The client area fills one dimension of the SDL window completely and is scaled to keep its
    // 4:3 aspect.
    EXPECT_TRUE((area.w == width && area.x == 0) || (area.h == height && area.y == 0));
    EXPECT_NEAR(double(area.w) / area.h, 512.0 / 384.0, 0.01);
    // Centred with integer division, so an odd margin loses its extra pixel on the right or
    // bottom.
    EXPECT_EQ(area.x, (width - area.w) / 2);
    EXPECT_EQ(area.y, (height - area.h) / 2);
    POINT point{100, 100};
    ASSERT_TRUE(ClientToScreen(window, &point));
    // In full screen, client and screen coordinates are the same.
    EXPECT_EQ(point.x, 100);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetWindowLong(window, GWL_EXSTYLE, 0), LONG(WS_EX_TOPMOST));
    EXPECT_EQ(SetWindowLong(window, GWL_STYLE, LONG(kWindowed)), LONG(kFullScreen));
    RECT back = Rect(0, 0, 640, 480);
    AdjustWindowRect(&back, kWindowed, 0);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, back.right - back.left, back.bottom - back.top,
                             SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE));
    EXPECT_FALSE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // Leaving full screen restores the outer rectangle the window had before it.
    ExpectRect(placement.rcNormalPosition, outer);
}

TEST_F(Windows, FullScreenMouseIsMappedIntoTheClientArea)
{
    // A full-screen window from creation, with a client area of 512 x 384.
    const HWND window = Create(kFullScreen, WS_EX_TOPMOST, 0, 0, 512, 384);
    const SDL_Rect area = ClientAreaInWindow(window);
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId(window);
    // The last column of the scaled area maps back to client x 511, the last column of a 512-wide
    // client, and its top edge maps to y 0.
    event.motion.x = area.x + area.w - 1;
    event.motion.y = area.y;
    Push(event);
    const std::vector<Received> moves = Take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 511);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 0);
}

TEST_F(Windows, ShowMinimiseRestore)
{
    const HWND window = Create(WS_POPUP);
    // ShowWindow returns whether the window was visible before the call: 0 the first time, 1 the
    // second.
    EXPECT_EQ(ShowWindow(window, SW_SHOW), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(ShowWindow(window, SW_SHOW), 1);
    EXPECT_TRUE(GetWindowLong(window, GWL_STYLE) & WS_VISIBLE);
    // Discards the show's messages so that only the minimise's WM_SIZE is counted.
    Take();

    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
    std::vector<Received> sizes = Take(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);

    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    sizes = Take(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    // Restoring reports the client size of 320 x 240 that Create uses by default.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(320, 240));

    EXPECT_EQ(ShowWindow(window, SW_HIDE), 1);
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowOf(window)) & SDL_WINDOW_HIDDEN);
    // An unknown show command fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(ShowWindow(window, 42));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // SetForegroundWindow still succeeds on a hidden window.
    EXPECT_TRUE(SetForegroundWindow(window));
}

TEST_F(Windows, ClassesAreUniqueAndOutliveNoWindow)
{
    WNDCLASS again;
    again.lpfnWndProc = DefWindowProc;
    // Class names compare without case, so "testwindow" collides with kClass.
    again.lpszClassName = L"testwindow";
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // A class without a window procedure is refused.
    again.lpfnWndProc = nullptr;
    again.lpszClassName = L"NoProcedure";
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const HWND window = Create();
    // A class cannot be unregistered while one of its windows exists.
    EXPECT_FALSE(UnregisterClass(kClass, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_FALSE(UnregisterClass(L"NeverRegistered", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    EXPECT_EQ(CreateWindowEx(0, L"NeverRegistered", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // Passing a parent window makes creation fail with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateWindowEx(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, window, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    // After destruction the handle no longer maps to an SDL window.
    EXPECT_EQ(SdlWindowOf(window), nullptr);
}

TEST_F(Windows, UnknownHandlesFailWithTheirError)
{
    const HWND window = Create();
    ASSERT_TRUE(DestroyWindow(window));
    RECT rect;
    POINT point;
    WINDOWPLACEMENT placement;
    // Every call here takes the destroyed handle. Each must fail and set
    // ERROR_INVALID_WINDOW_HANDLE.
    const std::function<bool()> calls[] = {
        [&] { return DestroyWindow(window) != 0; },
        [&] { return SetWindowLong(window, GWL_STYLE, 0) != 0; },
        [&] { return SetWindowPos(window, nullptr, 0, 0, 1, 1, 0) != 0; },
        [&] { return SetWindowText(window, L"x") != 0; },
        [&] { return ShowWindow(window, SW_SHOW) != 0; },
        [&] { return GetWindowPlacement(window, &placement) != 0; },
        [&] { return SetForegroundWindow(window) != 0; },
        [&] { return GetClientRect(window, &rect) != 0; },
        [&] { return ClientToScreen(window, &point) != 0; },
        [&] { return ScreenToClient(window, &point) != 0; },
    };
    for (const auto& call : calls) {
        // Cleared so that the error checked comes from this call alone.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(call());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    const HWND live = Create();
    SetLastError(ERROR_SUCCESS);
    // An unknown index fails with ERROR_INVALID_INDEX, even on a live window.
    EXPECT_EQ(SetWindowLong(live, -21, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(Windows, PaintingReportsTheClientArea)
{
    const HWND window = Create();
    PAINTSTRUCT paint;
    EXPECT_NE(BeginPaint(window, &paint), nullptr);
    // The paint rectangle is the whole client area: 320 x 240 by default.
    ExpectRect(paint.rcPaint, Rect(0, 0, 320, 240));
    EXPECT_TRUE(EndPaint(window, &paint));
}

}  // namespace
