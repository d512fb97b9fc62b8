#include "gui/Widget.h"

#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CWidget::CWidget(const std::wstring& id, unsigned layer, int broadcastMask)
    : CBaseWidget(id), m_Layer(layer), m_BroadcastMask(broadcastMask)
{
}

misc::Vector<float> CWidget::GetAbsPos(bool absolute) const
{
    return m_Parent ? m_Parent->GetAbsPos(absolute) + m_Offset : m_Offset;
}

void CWidget::SetChildFocused(CWidget* widget)
{
    if (m_Parent) m_Parent->SetChildFocused(widget);
}

void CWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    if (m_Parent) m_Parent->OnChildAction(action, sender);
}

void CWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    CBaseWidget::Load(element, templates);
    if (!element.IsValue(L"layer")) return;
    try {
        int32_t layer = 0;
        element.GetInt(L"layer", layer);
        m_Layer = static_cast<unsigned>(layer);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
}

void CWidget::SetParent(CBaseWidget* parent)
{
    m_Parent = parent;
}

void CWidget::ResetParent()
{
    m_Parent = nullptr;
}

void CWidget::SetFocused(bool focused)
{
    m_Focused = focused;
}

void CWidget::SetLayer(unsigned layer)
{
    m_Layer = layer;
    if (m_Parent) m_Parent->MarkChildOrderDirty(this);
}

void CWidget::LayInFront(CWidget* other)
{
    if (m_Parent) m_Parent->LayChildWidgetInFront(this, other);
}

int CWidget::GetChildrenBroadcastMask() const
{
    // Masks are fixed at construction, so only a change of some child list
    // can change the answer. Any change anywhere counts: a widget removed from
    // one parent and added to another before the first one's next update sits
    // in both lists, and its parent link names only one of them.
    if (m_SubtreeMaskVersion != ChildListsVersion()) {
        int mask = m_BroadcastMask;
        for (const WidgetPtr& child : m_Children) mask |= child->GetChildrenBroadcastMask();
        m_SubtreeMask = mask;
        m_SubtreeMaskVersion = ChildListsVersion();
    }
    return m_SubtreeMask;
}

void CWidget::OnParentResized(float oldWidth, float oldHeight)
{
    if (!m_Parent) return;
    const misc::Vector<float> parent = m_Parent->GetSize();
    // One axis: offset x and extent w inside a parent that went from old to now.
    const auto follow = [](int anchors, int low, int high, float old, float now, float& x, float& w) {
        const float margin = old - (x + w);
        const bool lowSet = (anchors & low) != 0, highSet = (anchors & high) != 0;
        if (highSet && !lowSet) {
            x = now - margin - w;
        } else if (highSet && lowSet) {
            w = now - margin - x;
        } else if (!lowSet && old != 0) {
            // Neither anchor scales; an axis that had no extent stays as it is.
            const float k = now / old;
            x *= k;
            w *= k;
        }
    };
    float x = m_Offset.X, y = m_Offset.Y, w = m_Size.X, h = m_Size.Y;
    follow(m_Anchors, AnchorLeft, AnchorRight, oldWidth, parent.X, x, w);
    follow(m_Anchors, AnchorTop, AnchorBottom, oldHeight, parent.Y, y, h);
    if (x != m_Offset.X || y != m_Offset.Y) SetOffset(x, y);
    if (w != m_Size.X || h != m_Size.Y) SetSize(w, h);
}

}  // namespace vorn::gui
