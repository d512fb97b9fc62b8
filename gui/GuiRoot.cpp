/*
 * Feeds the platform window's messages to the root window of the GUI and runs that root each
 * frame. HandleMessage turns keys, characters, presses, releases, double clicks and wheel turns
 * into widget calls. Each mouse event goes to the root twice, first targeted and then as a
 * broadcast, and mouse moves also drive the shared cursor. A root set with SetRootWidget takes
 * over at the next Update, which also drops a dead root and replays the last mouse move when the
 * top window has changed. A press count keeps the mouse captured while any button is held.
 */
#include "gui/GuiRoot.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/app/SystemIntegration.h"
#include "graphics/Renderer.h"
#include "gui/Cursor.h"
#include "platform/window/Input.h"
#include "platform/window/Window.h"

using namespace vorn;
using gui::CBaseWidget;

namespace {

// The keys held when the message was made, not when it is handled: a frame
// handles all the input that came since the last one, and a quick Ctrl+A
// has let go of Ctrl by then.
int KeyboardModifiers()
{
    // GetKeyState returns a negative value while the key is down.
    int modifiers = 0;
    if (platform::GetKeyState(platform::VK_SHIFT) < 0) modifiers |= CBaseWidget::ShiftPressed;
    if (platform::GetKeyState(platform::VK_CONTROL) < 0) modifiers |= CBaseWidget::ControlPressed;
    if (platform::GetKeyState(platform::VK_MENU) < 0) modifiers |= CBaseWidget::AltPressed;
    return modifiers;
}

int MouseModifiers(platform::WPARAM keys)
{
    int modifiers = 0;
    // Shift and Ctrl come from the message's key flags. Alt has no such flag, so it is read from
    // the key state.
    if (keys & platform::MK_SHIFT) modifiers |= CBaseWidget::ShiftPressed;
    if (keys & platform::MK_CONTROL) modifiers |= CBaseWidget::ControlPressed;
    if (platform::GetKeyState(platform::VK_MENU) < 0) modifiers |= CBaseWidget::AltPressed;
    return modifiers;
}

platform::HWND MainWindow()
{
    core::CApplicationBase* app = core::GetApplication();
    // Null without an application or without its system integration.
    return app && app->GetSystemIntegration() ? app->GetSystemIntegration()->GetWindow() : nullptr;
}

}  // namespace

void CGuiRoot::SetRootWidget(const gui::BaseWindowPtr& window)
{
    // Takes effect at the next Update, which hides the old root and shows the new one.
    m_PendingRoot = window;
}

gui::BaseWindowPtr CGuiRoot::GetTopWindow() const
{
    // Follows child windows down to the last one; null without a root.
    gui::BaseWindowPtr window = m_Root;
    while (window && window->GetChildWindow()) window = window->GetChildWindow();
    return window;
}

void CGuiRoot::Update()
{
    if (m_PendingRoot) {
        if (m_Root) m_Root->Hide();
        m_Root = m_PendingRoot;
        m_PendingRoot.reset();
        m_Root->Show();
    }
    if (!m_Root) return;
    // A dead root is let go without a last update.
    if (m_Root->HasFlags(CBaseWidget::FlagDead)) {
        m_Root.reset();
        return;
    }
    // The root may be replaced while it updates: keep it alive until it is done.
    const gui::BaseWindowPtr root = m_Root;
    // A disabled root is not updated, but the pointer is still refreshed.
    if (!root->HasFlags(CBaseWidget::FlagDisabled)) root->Update();
    RefreshPointer();
}

void CGuiRoot::RefreshPointer()
{
    // Acts only once a move has been seen. It replays that move when the top window, or whether it
    // takes input, has changed since, so widgets under a pointer that has not moved learn of the
    // new window.
    if (!m_PointerKnown || !RootTakesInput()) return;
    const gui::BaseWindowPtr top = GetTopWindow();
    const bool takes = top && !top->HasFlags(CBaseWidget::FlagDisabled);
    if (top.get() != m_PointerWindow || takes != m_PointerWindowTook)
        MouseMove(m_PointerX, m_PointerY, m_PointerModifiers);
}

void CGuiRoot::Draw(graphics::CRenderer& renderer)
{
    const gui::BaseWindowPtr root = m_Root;
    if (root && !root->HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead)) root->Draw(renderer);
}

void CGuiRoot::SetScreenArea(const misc::Rect<float>& area, const misc::Vector<float>& scale)
{
    m_ScreenArea = area;
    m_Scale = scale;
}

void CGuiRoot::ReleaseCapture()
{
    m_CaptureCount = 0;
    platform::ReleaseCapture();
}

void CGuiRoot::Release()
{
    m_Root.reset();
    m_PendingRoot.reset();
}

bool CGuiRoot::RootTakesInput() const
{
    return m_Root && !m_Root->HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead);
}

// The root held for one call: a handler may replace or release it meanwhile.
gui::BaseWindowPtr CGuiRoot::InputRoot() const
{
    return RootTakesInput() ? m_Root : gui::BaseWindowPtr();
}

// Characters beyond the 16-bit range arrive as two messages, high surrogate
// first; they reach the widgets as one code point. A lone half is dropped.
void CGuiRoot::Character(wchar_t unit, int keyData)
{
    static_assert(sizeof(wchar_t) >= 4, "a code point fits one wchar_t");
    // The pending half is taken and cleared before anything else, so a high half not followed by a
    // low one is lost. For example, 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    const wchar_t high = m_HighSurrogate;
    m_HighSurrogate = 0;
    wchar_t character = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A second high half replaces an unpaired first one.
        m_HighSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!high) return;
        character = static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
    }
    if (const gui::BaseWindowPtr root = InputRoot()) root->OnChar(character, KeyboardModifiers(), keyData, false);
}

misc::Vector<int> CGuiRoot::GuiPoint(int x, int y) const
{
    // The area's origin is truncated to whole pixels before the point is shifted and scaled. Area
    // X 10.7, x 110 and scale 2 give (110 - 10) / 2 = 50.
    const float areaX = static_cast<float>(misc::TruncateToInt(m_ScreenArea.X));
    const float areaY = static_cast<float>(misc::TruncateToInt(m_ScreenArea.Y));
    return misc::Vector<int>(misc::TruncateToInt((static_cast<float>(x) - areaX) / m_Scale.X),
                             misc::TruncateToInt((static_cast<float>(y) - areaY) / m_Scale.Y));
}

misc::Vector<int> CGuiRoot::RootPoint(int x, int y) const
{
    // Converts into the root's own coordinates through AdaptPos; without a root, returns the GUI
    // point unchanged.
    return m_Root ? m_Root->AdaptPos(GuiPoint(x, y)) : GuiPoint(x, y);
}

void CGuiRoot::Press()
{
    // Only the first of overlapping presses takes the capture, so it lasts until the last button
    // is let go.
    if (++m_CaptureCount == 1) platform::SetCapture(MainWindow());
}

// A release without a counted press (one made outside the window) never
// takes the count below zero.
void CGuiRoot::Releasing()
{
    if (m_CaptureCount <= 1) {
        m_CaptureCount = 0;
        platform::ReleaseCapture();
    } else {
        --m_CaptureCount;
    }
}

template <class Call>
void CGuiRoot::BothPasses(int x, int y, const Call& call)
{
    // A handler may replace the root: each pass checks and holds it anew.
    for (bool broadcast : {false, true}) {
        // If the targeted pass disabled, killed or removed the root, the broadcast pass is
        // skipped.
        if (!RootTakesInput()) return;
        const gui::BaseWindowPtr root = m_Root;
        call(*root, RootPoint(x, y), broadcast);
    }
}

void CGuiRoot::MouseMove(int x, int y, int modifiers)
{
    const misc::Rect<float>& a = m_ScreenArea;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The point is held inside the area; max keeps the clamp's range ordered when a size is
    // negative. Area X 0, width 800 and x 900 give 800.
    const int cx = misc::TruncateToInt(std::clamp(fx, a.X, std::max(a.X, a.X + a.Width)));
    const int cy = misc::TruncateToInt(std::clamp(fy, a.Y, std::max(a.Y, a.Y + a.Height)));
    core::CApplicationBase* app = core::GetApplication();
    const graphics::CRenderer* renderer = app ? app->GetRenderer() : nullptr;
    // Tested on the unclamped point.
    const bool outside = fx < a.X || fx > a.X + a.Width || fy < a.Y || fy > a.Y + a.Height;
    if (renderer && renderer->IsFullscreen() && outside) {
        // Keep the system cursor on the picture; the move it causes comes back inside.
        platform::POINT p{cx, cy};
        platform::ClientToScreen(MainWindow(), &p);
        platform::SetCursorPos(p.x, p.y);
        return;
    }
    m_PointerKnown = true;
    // Kept unclamped for RefreshPointer, which replays the move through this function.
    m_PointerX = x;
    m_PointerY = y;
    m_PointerModifiers = modifiers;
    // MoveTo resets the kind to the pointer before the widgets handle the move. Update, called
    // after them, applies the kind they chose.
    gui::CCursor::Instance().MoveTo(GuiPoint(cx, cy));
    BothPasses(cx, cy, [&](CBaseWidget& root, const misc::Vector<int>& pos, bool broadcast) {
        root.OnMouseMove(pos, modifiers, broadcast);
    });
    gui::CCursor::Instance().Update();
    // Recorded for RefreshPointer to compare against.
    const gui::BaseWindowPtr top = RootTakesInput() ? GetTopWindow() : nullptr;
    m_PointerWindow = top.get();
    m_PointerWindowTook = top && !top->HasFlags(CBaseWidget::FlagDisabled);
}

bool CGuiRoot::HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                             platform::LPARAM lParam)
{
    using namespace platform;
    // Signed, so positions left of or above the client area stay negative.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The raw lParam, passed on to the key and character handlers.
    const int keyData = static_cast<int>(lParam);
    const auto press = [&](int which) {
        // The capture is counted before the widgets see the press.
        Press();
        const int modifiers = MouseModifiers(wParam);
        BothPasses(x, y, [&](CBaseWidget& root, const misc::Vector<int>& pos, bool broadcast) {
            root.OnMouseDown(pos, which, modifiers, broadcast);
        });
    };
    const auto release = [&](int which) {
        // The release likewise updates the count before the widgets see it.
        Releasing();
        const int modifiers = MouseModifiers(wParam);
        BothPasses(x, y, [&](CBaseWidget& root, const misc::Vector<int>& pos, bool broadcast) {
            root.OnMouseUp(pos, which, modifiers, broadcast);
        });
    };
    // Returns true for the messages handled here and false for the rest.
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (const gui::BaseWindowPtr root = InputRoot())
                root->OnKeyDown(static_cast<int>(wParam), KeyboardModifiers(), keyData, false);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (const gui::BaseWindowPtr root = InputRoot())
                root->OnKeyUp(static_cast<int>(wParam), KeyboardModifiers(), keyData, false);
            return true;
        // Only the low 16 bits hold the UTF-16 unit.
        case WM_CHAR: Character(static_cast<wchar_t>(wParam & 0xFFFF), keyData); return true;
        case WM_MOUSEMOVE: MouseMove(x, y, MouseModifiers(wParam)); return true;
        case WM_LBUTTONDOWN: press(CBaseWidget::LeftButton); return true;
        case WM_LBUTTONUP: release(CBaseWidget::LeftButton); return true;
        // A right or middle double click counts as one more press.
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: press(CBaseWidget::RightButton); return true;
        case WM_RBUTTONUP: release(CBaseWidget::RightButton); return true;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: press(CBaseWidget::MiddleButton); return true;
        case WM_MBUTTONUP: release(CBaseWidget::MiddleButton); return true;
        case WM_LBUTTONDBLCLK: {
            // The second press of a pair is a press like any other, so that
            // every press counts where presses are taken; the double click is
            // reported after it to those that handle one.
            press(CBaseWidget::LeftButton);
            const int modifiers = MouseModifiers(wParam);
            BothPasses(x, y, [&](CBaseWidget& root, const misc::Vector<int>& pos, bool broadcast) {
                root.OnDoubleClick(pos, modifiers, broadcast);
            });
            return true;
        }
        case WM_MOUSEWHEEL: {
            POINT p{x, y};
            // Wheel messages carry screen coordinates, unlike the other mouse messages.
            ScreenToClient(window, &p);
            // Whole notches of 120; the division truncates, so a delta of 60 gives 0 and -180
            // gives -1.
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
            // The low word holds the key flags; the high word holds the delta.
            const int modifiers = MouseModifiers(wParam & 0xFFFF);
            BothPasses(p.x, p.y, [&](CBaseWidget& root, const misc::Vector<int>& pos, bool broadcast) {
                root.OnMouseWheel(pos, delta, modifiers, broadcast);
            });
            return true;
        }
        default: return false;
    }
}
