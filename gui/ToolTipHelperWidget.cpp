/*
 * Drives a hover tool tip. In the non-broadcast mouse pass, a move inside the helper starts the
 * hover clock and records the point; in the broadcast pass, a move outside hides a shown tip and
 * ends hovering. DoUpdate shows the tip once hovering has lasted past the delay, and only when the
 * helper's nearest enclosing window is the application's top window. It marks the tip shown either
 * way, so nothing is retried until the mouse leaves; a press inside also marks it shown,
 * cancelling the wait.
 */
#include "gui/ToolTipHelperWidget.h"

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "gui/GuiRoot.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"

namespace vorn::gui {
namespace {

constexpr std::uint32_t ShowDelayMs = 500;
constexpr float BelowMouse = 30.0f;

BaseWindowPtr TopWindow()
{
    core::CApplicationBase* app = core::GetApplication();
    // With no application or no GUI root this gives null, so the top-window test fails and no tip
    // is shown.
    return app && app->HasGuiRoot() ? app->GetGuiRoot().GetTopWindow() : nullptr;
}

CBaseWindow* WindowOf(CWidget& widget)
{
    // Walks up the parents to the first CBaseWindow; a parent that is neither a window nor a
    // CWidget ends the search with null.
    for (CBaseWidget* up = widget.GetParentWidget(); up;) {
        if (auto* window = dynamic_cast<CBaseWindow*>(up)) return window;
        auto* inner = dynamic_cast<CWidget*>(up);
        up = inner ? inner->GetParentWidget() : nullptr;
    }
    return nullptr;
}

}  // namespace

CToolTipHelperWidget::CToolTipHelperWidget() : CWidget(L"ToolTipHelperWidget", 0, BroadcastOnMouseMove)
{
    m_Flags = FlagHidden;
}

CToolTipHelperWidget::~CToolTipHelperWidget() = default;

bool CToolTipHelperWidget::Contains(const misc::Vector<int>& pos) const
{
    // The position is local: for a size of 100 by 20, (99, 19) is inside and (100, 0) is not.
    return pos.X >= 0 && pos.Y >= 0 && float(pos.X) < m_Size.X && float(pos.Y) < m_Size.Y;
}

bool CToolTipHelperWidget::OnMouseMove(const misc::Vector<int>& pos, int, bool broadcast)
{
    const bool inside = Contains(pos);
    if (!broadcast) {
        if (inside) {
            // Once shown, the tip stays put until the mouse leaves.
            if (!m_Hovering && !m_Shown) {
                m_Hovering = true;
                m_HoverStart = platform::TickCount();
            }
            m_LastPoint = pos;
        }
        return false;
    }
    if (inside) return false;
    if (m_Shown) {
        if (auto* window = dynamic_cast<CWindow*>(TopWindow().get())) window->HideToolTip();
        m_Shown = false;
    }
    m_Hovering = false;
    return false;
}

bool CToolTipHelperWidget::OnMouseDown(const misc::Vector<int>& pos, int, int, bool)
{
    if (Contains(pos)) {
        m_Hovering = false;
        m_Shown = true;
    }
    return false;
}

void CToolTipHelperWidget::DoUpdate()
{
    // Unsigned difference: right across the wrap of the 32-bit clock.
    if (!m_Hovering || m_Shown || platform::TickCount() - m_HoverStart <= ShowDelayMs) return;
    CBaseWindow* window = WindowOf(*this);
    if (window && window == TopWindow().get()) {
        if (auto* tipWindow = dynamic_cast<CWindow*>(window)) {
            const misc::Vector<float> at = GetAbsPos(false) + misc::Vector<float>(0, BelowMouse);
            tipWindow->ShowToolTip(misc::Vector<float>(float(m_LastPoint.X) + at.X, float(m_LastPoint.Y) + at.Y),
                                   GetText());
        }
    }
    m_Hovering = false;
    m_Shown = true;
}

void CToolTipHelperWidget::SetParent(CBaseWidget* parent)
{
    CWidget::SetParent(parent);
    SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
}

}  // namespace vorn::gui
