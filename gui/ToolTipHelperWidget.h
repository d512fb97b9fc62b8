#pragma once
#include <cstdint>
#include <string>

#include "core/LocalString.h"
#include "gui/Widget.h"

namespace vorn::gui {

// The invisible child a widget gets for its "tool_tip_text": it covers its
// parent, watches the mouse in both passes and, once the mouse has stayed
// over it for 500 ms, asks its window to show the text below the mouse,
// when that window is the top window. Leaving the area hides the tip.
class CToolTipHelperWidget : public CWidget {
public:
    CToolTipHelperWidget();
    ~CToolTipHelperWidget() override;

    // Never consumes the move, so the widgets below get it too.
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // A press over the widget ends the wait: no tip until the mouse has left
    // and come back. Never consumes the press.
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    void DoUpdate() override;
    // Anchored on every side, so the helper keeps covering its parent.
    void SetParent(CBaseWidget* parent) override;

    void SetText(const std::wstring& text) { m_Text = text; }
    std::wstring GetText() const { return m_Text.c_str(); }

    bool IsHovering() const { return m_Hovering; }
    bool IsShown() const { return m_Shown; }

private:
    bool Contains(const misc::Vector<int>& pos) const;

    // Hovering is a state of its own: every clock value, 0 included, is a
    // valid start.
    bool m_Hovering = false;
    std::uint32_t m_HoverStart = 0;
    bool m_Shown = false;
    misc::Vector<int> m_LastPoint;
    misc::CLocalString m_Text;
};

}  // namespace vorn::gui
