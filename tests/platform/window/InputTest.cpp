/*
 * Tests input emulation on top of SDL: mouse capture, system cursors and their show count, warping
 * and clipping the cursor in screen coordinates, PtInRect, and the display-mode list. Screen
 * points are turned into window points by subtracting the window's position, as the numbers in
 * these tests show.
 */
#include "platform/window/Cursor.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/Input.h"
#include "platform/window/LastError.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

class Input : public vorn::test::WindowFixture {};

TEST_F(Input, CaptureIsHeldByOneWindowUntilReleased)
{
    const HWND first = Create();
    const HWND second = Create();
    EXPECT_EQ(GetCapture(), nullptr);
    // SetCapture returns the previous holder, which is null at first. Moving capture from first to
    // second therefore returns first.
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(GetCapture(), first);
    EXPECT_EQ(SetCapture(second), first);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);

    SetCapture(second);
    // Destroying the holder drops the capture. The destroyed handle cannot take capture again, and
    // the failure is reported through the thread's last error.
    DestroyWindow(second);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(second), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Input, SystemCursorsShowAndHide)
{
    Create();
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    const HCURSOR beam = LoadCursor(nullptr, IDC_IBEAM);
    const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    for (const HCURSOR cursor : {arrow, hand, beam, wait}) EXPECT_NE(cursor, nullptr);
    EXPECT_NE(arrow, hand);
    EXPECT_NE(beam, wait);
    // Loading the same system id again returns the same handle.
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), hand);
    // An id the layer has no cursor for gives null.
    EXPECT_EQ(LoadCursor(nullptr, 32515), nullptr);

    // SetCursor returns the cursor set before, the arrow at start. A null cursor hides SDL's
    // cursor, and setting any real cursor shows it again.
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(SetCursor(nullptr), hand);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetCursor(arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // ShowCursor keeps a display count that starts at 0 and returns the new count. The cursor is
    // shown while the count is 0 or more, so hiding takes it to -1 and showing brings it back to
    // 0.
    EXPECT_EQ(ShowCursor(0), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(1), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// The dummy driver cannot warp globally: the layer warps inside the window under the point.
TEST_F(Input, CursorIsWarpedToAScreenPoint)
{
    const HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 100, 50);
    ASSERT_TRUE(SetCursorPos(130, 70));
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    // The window is at (100, 50), so screen (130, 70) is (30, 20) inside it.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 20);
    // No window lies under (5000, 5000), so there is nowhere to warp and the call fails.
    EXPECT_FALSE(SetCursorPos(5000, 5000));
    ASSERT_TRUE(DestroyWindow(window));
}

TEST_F(Input, FullScreenCursorPositionIsInClientCoordinates)
{
    const HWND window = Create(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 512, 384);
    const SDL_Rect area = ClientAreaInWindow(window);
    // The targets include both corners of the 512x384 window. SDL's position must land inside the
    // client area, and GetCursorPos must return the exact screen target.
    for (const POINT target : {POINT{300, 200}, POINT{0, 0}, POINT{511, 383}, POINT{7, 3}}) {
        ASSERT_TRUE(SetCursorPos(target.x, target.y));
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        EXPECT_GE(x, area.x);
        EXPECT_LT(x, area.x + area.w);
        POINT point;
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, target.x);
        EXPECT_EQ(point.y, target.y);
    }
}

TEST_F(Input, ClipCursorConfinesToTheWindowAndFrees)
{
    const HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 100, 50);
    const RECT rect{110, 60, 200, 150};
    ASSERT_TRUE(ClipCursor(&rect));
    const SDL_Rect* confined = SDL_GetWindowMouseRect(SdlWindowOf(window));
    ASSERT_NE(confined, nullptr);
    // The screen rectangle is turned into window coordinates: left 110-100=10, top 60-50=10, width
    // 200-110=90, height 150-60=90.
    EXPECT_EQ(confined->x, 10);
    EXPECT_EQ(confined->y, 10);
    EXPECT_EQ(confined->w, 90);
    EXPECT_EQ(confined->h, 90);
    ASSERT_TRUE(ClipCursor(nullptr));
    // A null rectangle frees the cursor, and SDL reports no confinement.
    EXPECT_EQ(SDL_GetWindowMouseRect(SdlWindowOf(window)), nullptr);
}

TEST_F(Input, PtInRectExcludesRightAndBottom)
{
    const RECT rect{0, 0, 10, 20};
    EXPECT_TRUE(PtInRect(&rect, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&rect, POINT{9, 19}));
    EXPECT_FALSE(PtInRect(&rect, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&rect, POINT{5, 20}));
    EXPECT_FALSE(PtInRect(&rect, POINT{-1, 5}));
    // A null rectangle contains no point.
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST_F(Input, DisplayModesOfferEverySizeAtBothDepths)
{
    DisplayMode desktop;
    ASSERT_TRUE(CurrentDisplayMode(desktop));
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
    EXPECT_TRUE(desktop.bitsPerPixel == 16 || desktop.bitsPerPixel == 32);

    const std::vector<DisplayMode> modes = ListDisplayModes();
    ASSERT_FALSE(modes.empty());
    // Modes come in pairs of one size, 16 bits per pixel then 32. Widths do not decrease along the
    // list, and one pair has the desktop's size.
    ASSERT_EQ(modes.size() % 2, 0u);
    bool desktopListed = false;
    for (size_t i = 0; i < modes.size(); i += 2) {
        EXPECT_EQ(modes[i].width, modes[i + 1].width);
        EXPECT_EQ(modes[i].height, modes[i + 1].height);
        EXPECT_EQ(modes[i].bitsPerPixel, 16);
        EXPECT_EQ(modes[i + 1].bitsPerPixel, 32);
        if (i > 0) {
            EXPECT_LE(modes[i - 1].width, modes[i].width);
        }
        desktopListed |= modes[i].width == desktop.width && modes[i].height == desktop.height;
    }
    EXPECT_TRUE(desktopListed);

    DEVMODE current;
    // ENUM_CURRENT_SETTINGS reports the desktop mode. Plain indices walk the list above: the last
    // index gives the last 32-bit mode, and one past it fails.
    ASSERT_TRUE(EnumDisplaySettingsEx(nullptr, ENUM_CURRENT_SETTINGS, &current, 0));
    EXPECT_EQ(current.dmPelsWidth, DWORD(desktop.width));
    EXPECT_EQ(current.dmPelsHeight, DWORD(desktop.height));
    EXPECT_EQ(current.dmBitsPerPel, DWORD(desktop.bitsPerPixel));
    DEVMODE last;
    ASSERT_TRUE(EnumDisplaySettingsEx(nullptr, DWORD(modes.size() - 1), &last, 0));
    EXPECT_EQ(last.dmPelsWidth, DWORD(modes.back().width));
    EXPECT_EQ(last.dmBitsPerPel, 32u);
    EXPECT_FALSE(EnumDisplaySettingsEx(nullptr, DWORD(modes.size()), &last, 0));
    // Naming DISPLAY2 fails.
    EXPECT_FALSE(EnumDisplaySettingsEx(L"\\\\.\\DISPLAY2", 0, &last, 0));
}

}  // namespace
