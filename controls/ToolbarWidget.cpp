/*
 * Implements a panel the user drags by any press that no child takes. The press records the grab
 * point, and each broadcast move or release shifts the panel by the pointer's distance from that
 * point; the release also ends the drag. Load rebuilds a stretched box background from the element
 * and sizes the panel to it before the base load runs.
 */
#include "controls/ToolbarWidget.h"

#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CToolbarWidget::CToolbarWidget() : CWidget(std::wstring(), 0, BroadcastOnMouseMove | BroadcastOnMouseUp) {}

void CToolbarWidget::FollowPointer(const misc::Vector<int>& pos)
{
    // The grab point stays fixed for the whole drag. For example, offset (100, 50), grab (10, 10)
    // and pointer (15, 12) give offset (105, 52).
    SetOffset(m_Offset.X + float(pos.X) - m_Grab.X, m_Offset.Y + float(pos.Y) - m_Grab.Y);
}

bool CToolbarWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // A child or base handler that takes the press wins, so no drag starts under it.
    if (CWidget::OnMouseDown(pos, button, modifiers, broadcast)) return true;
    if (!m_Draggable) return false;
    m_Dragging = true;
    m_Grab = misc::Vector<float>(float(pos.X), float(pos.Y));
    return true;
}

bool CToolbarWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (m_Dragging) FollowPointer(pos);
    return CWidget::OnMouseMove(pos, modifiers, broadcast);
}

bool CToolbarWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (m_Dragging) {
        FollowPointer(pos);
        m_Dragging = false;
    }
    return CWidget::OnMouseUp(pos, button, modifiers, broadcast);
}

void CToolbarWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    // A reload first removes the previous background, so backgrounds do not pile up.
    if (m_Background) RemoveWidget(m_Background.get());
    if (element.IsValue(L"draggable")) m_Draggable = element.GetValue(L"draggable") == L"true";
    m_Background = new CImageWidget(element.GetValue(L"back_image"), std::wstring(), 0, 0);
    m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    m_Background->SetOffset(0, 0);
    m_Background->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    const misc::Vector<float> size = m_Background->GetSize();
    // The panel takes the image's size, and the anchors keep the background filling it.
    CWidget::SetSize(size.X, size.Y);
    AddWidget(m_Background);
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
