#pragma once
#include "core/Rect.h"
#include "core/Vector.h"
#include "gui/BaseWindow.h"
#include "platform/window/WinTypes.h"

namespace vorn::graphics {
class CRenderer;
}

// The application's holder of the widget tree's root window. It turns the
// main window's keyboard and mouse messages into widget events, maps client
// pixels of the letterboxed screen to GUI coordinates, keeps the system mouse
// capture while buttons are held and swaps the root at a frame boundary.
class CGuiRoot {
public:
    CGuiRoot() = default;

    void SetRootWidget(const vorn::gui::BaseWindowPtr& window);
    vorn::gui::BaseWindowPtr GetRootWidget() const { return m_Root; }
    // The root's innermost child window: the window that takes the input now.
    vorn::gui::BaseWindowPtr GetTopWindow() const;

    void Update();
    void Draw(vorn::graphics::CRenderer& renderer);
    bool HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    void SetScreenArea(const vorn::misc::Rect<float>& area, const vorn::misc::Vector<float>& scale);
    void ReleaseCapture();
    void Release();

    const vorn::misc::Rect<float>& GetScreenArea() const { return m_ScreenArea; }
    const vorn::misc::Vector<float>& GetScale() const { return m_Scale; }
    int GetCaptureCount() const { return m_CaptureCount; }

private:
    bool RootTakesInput() const;
    vorn::gui::BaseWindowPtr InputRoot() const;
    void Character(wchar_t unit, int keyData);
    vorn::misc::Vector<int> GuiPoint(int x, int y) const;
    vorn::misc::Vector<int> RootPoint(int x, int y) const;
    void Press();
    void Releasing();
    void MouseMove(int x, int y, int modifiers);
    // Moves again to where the pointer rests when the window that takes the
    // input changed since its last move (the root swapped, a dialog opened,
    // closed or came to take input), so what lies under the pointer now gets
    // the hover and chooses the cursor's shape.
    void RefreshPointer();
    template <class Call>
    void BothPasses(int x, int y, const Call& call);

    vorn::gui::BaseWindowPtr m_PendingRoot;
    vorn::gui::BaseWindowPtr m_Root;
    vorn::misc::Rect<float> m_ScreenArea;
    vorn::misc::Vector<float> m_Scale{1.0f, 1.0f};
    int m_CaptureCount = 0;
    wchar_t m_HighSurrogate = 0;  // first half of a pair awaiting its second
    // The last move (client pixels) and the input window it met, compared by
    // identity only: a window never seen again is never reached through it.
    bool m_PointerKnown = false;
    int m_PointerX = 0;
    int m_PointerY = 0;
    int m_PointerModifiers = 0;
    const vorn::gui::CBaseWindow* m_PointerWindow = nullptr;
    bool m_PointerWindowTook = false;
};
