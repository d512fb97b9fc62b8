/*
 * Runs a scroll bar built from four child widgets: a track image, a thumb button and two arrow
 * buttons. The constructor and Load both build the parts, size the bar, lay the parts out along
 * the bar's axis, add them as children and then size and place the thumb, in that order. The
 * value, maximum and page size are shared state: the thumb's length is page size over maximum
 * times the track length, and its position is value over maximum times the track length. The mouse
 * handlers let the children react first and then turn button releases, thumb drags, track presses
 * and wheel turns into SetValue calls.
 */
#include "controls/ScrollWidget.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// Gives the image's texture size as floats, used as the track's natural size in GetPreferredSize.
misc::Vector<float> TextureSize(const graphics::CImage& image)
{
    const misc::Vector<int> size = image.GetTextureSize();
    return misc::Vector<float>(float(size.X), float(size.Y));
}

}  // namespace

CScrollWidget::CScrollWidget(const graphics::CImage& back, const graphics::CImage& thumb, const graphics::CImage& top,
                             const graphics::CImage& bottom, bool vertical, const std::wstring& id, unsigned layer,
                             int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove | BroadcastOnMouseUp), m_Vertical(vertical)
{
    MakeParts(back, thumb, top, bottom);
    const misc::Vector<float> size = SizeFromParts();
    // The base SetSize is used here because the override would resize the thumb before LayOutParts
    // has given the track its size.
    CWidget::SetSize(size.X, size.Y);
    LayOutParts();
    AddParts();
    UpdateThumbSize();
}

void CScrollWidget::MakeParts(const graphics::CImage& back, const graphics::CImage& thumb, const graphics::CImage& top,
                              const graphics::CImage& bottom)
{
    m_Back = new CImageWidget(back, std::wstring(), 0, 0);
    m_Back->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Thumb = new CButtonWidget(thumb, nullptr, std::wstring(), 0, 0);
    m_TopButton = new CButtonWidget(top, nullptr, std::wstring(), 0, 0);
    m_BottomButton = new CButtonWidget(bottom, nullptr, std::wstring(), 0, 0);
}

misc::Vector<float> CScrollWidget::SizeFromParts() const
{
    // The bar is as thick as the widest of the track and the arrows, and its length is both arrows
    // plus the longer of thumb and track; a vertical bar with 16x16 arrows, a 12x20 thumb and a
    // 14x40 track is 16 by 72.
    const misc::Vector<float> t = m_TopButton->GetSize(), b = m_BottomButton->GetSize(), h = m_Thumb->GetSize(),
                              k = m_Back->GetSize();
    if (m_Vertical) return misc::Vector<float>(std::max({k.X, t.X, b.X}), t.Y + std::max(h.Y, k.Y) + b.Y);
    return misc::Vector<float>(t.X + std::max(h.X, k.X) + b.X, std::max({k.Y, t.Y, b.Y}));
}

void CScrollWidget::LayOutParts()
{
    // The anchors keep the arrows at the ends and let the track stretch between them when the bar
    // is resized; the thumb starts at the track's start and is moved by UpdateThumbPos.
    const float w = m_Size.X, hb = m_Size.Y;
    const misc::Vector<float> t = m_TopButton->GetSize(), b = m_BottomButton->GetSize(), h = m_Thumb->GetSize();
    if (m_Vertical) {
        m_TopButton->SetOffset((w - t.X) / 2, 0);
        m_TopButton->SetAnchors(AnchorTop);
        m_Back->SetOffset(0, t.Y);
        m_Back->SetSize(w, hb - t.Y - b.Y);
        m_Back->SetAnchors(AnchorTop | AnchorBottom);
        m_Thumb->SetOffset((w - h.X) / 2, t.Y);
        m_Thumb->SetAnchors(AnchorTop);
        m_BottomButton->SetOffset((w - b.X) / 2, hb - b.Y);
        m_BottomButton->SetAnchors(AnchorBottom);
    } else {
        m_TopButton->SetOffset(0, (hb - t.Y) / 2);
        m_TopButton->SetAnchors(AnchorLeft);
        m_Back->SetOffset(t.X, 0);
        m_Back->SetSize(w - t.X - b.X, hb);
        m_Back->SetAnchors(AnchorLeft | AnchorRight);
        m_Thumb->SetOffset(t.X, (hb - h.Y) / 2);
        m_Thumb->SetAnchors(AnchorLeft);
        m_BottomButton->SetOffset(w - b.X, (hb - b.Y) / 2);
        m_BottomButton->SetAnchors(AnchorRight);
    }
}

void CScrollWidget::AddParts()
{
    AddWidget(m_Back);
    AddWidget(m_Thumb);
    AddWidget(m_TopButton);
    AddWidget(m_BottomButton);
}

void CScrollWidget::UpdateThumbSize()
{
    // With page 10, maximum 100 and a 200-long track the thumb is 20 long; it is rounded up to
    // whole units.
    const float length = std::ceil(m_PageSize / m_MaxValue * BackLength());
    const misc::Vector<float> size = m_Thumb->GetSize();
    if (m_Vertical) m_Thumb->SetSize(size.X, length);
    else m_Thumb->SetSize(length, size.Y);
    UpdateThumbPos();
}

void CScrollWidget::UpdateThumbPos()
{
    // With value 45, maximum 100, a 200-long track starting at 16 the thumb starts at 106; the
    // largest value, 90, puts its end at 216, the track's end.
    const float position = Axis(m_Back->GetOffset()) + m_Value / m_MaxValue * BackLength();
    const misc::Vector<float> offset = m_Thumb->GetOffset();
    if (m_Vertical) m_Thumb->SetOffset(offset.X, position);
    else m_Thumb->SetOffset(position, offset.Y);
}

void CScrollWidget::SetSize(float width, float height)
{
    // A zero size, as before the first sizing, still lets the thickness be set.
    if (m_Vertical && m_Size.X != 0) width = m_Size.X;
    if (!m_Vertical && m_Size.Y != 0) height = m_Size.Y;
    CWidget::SetSize(width, height);
    UpdateThumbSize();
}

misc::Vector<float> CScrollWidget::GetPreferredSize() const
{
    // Unlike SizeFromParts, this uses the parts' preferred sizes and the track texture's own size
    // rather than their current sizes.
    const misc::Vector<float> t = m_TopButton->GetPreferredSize(), b = m_BottomButton->GetPreferredSize(),
                              h = m_Thumb->GetPreferredSize(), k = TextureSize(m_Back->GetImage());
    if (m_Vertical) return misc::Vector<float>(std::max({k.X, t.X, b.X}), t.Y + std::max(h.Y, k.Y) + b.Y);
    return misc::Vector<float>(t.X + std::max(h.X, k.X) + b.X, std::max({k.Y, t.Y, b.Y}));
}

void CScrollWidget::SetValue(float value)
{
    if (!IsFiniteControlValue(value, *this, L"SetValue")) return;
    // The range is 0 to maximum minus page size; the parent is told even when the value did not
    // change.
    if (value < 0) value = 0;
    else if (value > m_MaxValue - m_PageSize) value = m_MaxValue - m_PageSize;
    m_Value = value;
    UpdateThumbPos();
    OnValueChanged();
}

void CScrollWidget::SetPageSize(float pageSize)
{
    if (!IsFiniteControlValue(pageSize, *this, L"SetPageSize")) return;
    // The page size stays between 1 and the maximum, which SetMaxValue keeps at 1 or more.
    m_PageSize = std::min(std::max(pageSize, 1.0f), m_MaxValue);
    UpdateThumbSize();
}

void CScrollWidget::SetMaxValue(float maxValue)
{
    if (!IsFiniteControlValue(maxValue, *this, L"SetMaxValue")) return;
    if (maxValue < 1) maxValue = 1;
    // The value keeps its share of the range: 30 of 100 becomes 60 of 200.
    m_Value *= maxValue / m_MaxValue;
    m_MaxValue = maxValue;
    if (maxValue < m_PageSize) SetPageSize(maxValue);
    UpdateThumbSize();
}

void CScrollWidget::OnValueChanged()
{
    SendToParent(*this, L"value_changed");
}

bool CScrollWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Only a press that turns the thumb from not pressed to pressed starts a drag, so the grab
    // point inside the thumb is recorded just then.
    const int thumbBefore = m_Thumb->GetButtonStateInt();
    if (CWidget::OnMouseDown(pos, button, modifiers, broadcast)) {
        if (thumbBefore != CButtonWidget::StatePressed && m_Thumb->GetButtonStateInt() == CButtonWidget::StatePressed) {
            PlayControlSound(m_DragSound);
            m_GrabOffset = Axis(pos) - Axis(m_Thumb->GetOffset());
        }
        return true;
    }
    // A press on the track outside the thumb pages towards the pointer: at or past the thumb's
    // start it adds a page, before it takes one away.
    if (!m_Back->GetPoly().IsContains(pos)) return false;
    PlayControlSound(m_PageSound);
    if (Axis(m_Thumb->GetOffset()) <= Axis(pos)) SetValue(m_Value + m_PageSize);
    else SetValue(m_Value - m_PageSize);
    return true;
}

bool CScrollWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    CWidget::OnMouseMove(pos, modifiers, broadcast);
    if (m_Thumb->GetButtonStateInt() != CButtonWidget::StatePressed) return false;
    // The distance the thumb can travel; when it is nearly zero the division below would blow up,
    // so the drag does nothing.
    const float d = BackLength() - Axis(m_Thumb->GetSize());
    if (std::fabs(d) < 0.01f) return false;
    // With the track at 16, 200 long, a 20-long thumb, maximum 100 and page 10, the pointer at 110
    // grabbed 4 into the thumb gives 90 * 90 / 180 = 45, which UpdateThumbPos puts back at 106.
    SetValue(((Axis(pos) - m_GrabOffset) - Axis(m_Back->GetOffset())) * (m_MaxValue - m_PageSize) / d);
    return true;
}

bool CScrollWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // The pressed states are read before the base handler, so a button that stopped being pressed
    // by this release can be told apart; an arrow steps the value on release, not on press.
    const bool topPressed = m_TopButton->GetButtonStateInt() == CButtonWidget::StatePressed;
    const bool bottomPressed = m_BottomButton->GetButtonStateInt() == CButtonWidget::StatePressed;
    const bool thumbPressed = m_Thumb->GetButtonStateInt() == CButtonWidget::StatePressed;
    if (!CWidget::OnMouseUp(pos, button, modifiers, broadcast)) return false;
    if (topPressed && m_TopButton->GetButtonStateInt() != CButtonWidget::StatePressed) {
        PlayControlSound(m_ButtonSound);
        SetValue(m_Value - m_ButtonStep);
    } else if (bottomPressed && m_BottomButton->GetButtonStateInt() != CButtonWidget::StatePressed) {
        PlayControlSound(m_ButtonSound);
        SetValue(m_Value + m_ButtonStep);
    } else if (thumbPressed && m_Thumb->GetButtonStateInt() != CButtonWidget::StatePressed) {
        PlayControlSound(m_DragSound);
    }
    return true;
}

bool CScrollWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    // The wheel only scrolls when no child took it; a positive delta moves the value towards 0,
    // and the wheel is always reported as handled.
    if (!CWidget::OnMouseWheel(pos, delta, modifiers, broadcast)) SetValue(m_Value - m_WheelFactor * float(delta));
    return true;
}

void CScrollWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    // The old parts are dropped before new ones are built from the template's images.
    RemoveWidget(m_Back.get());
    RemoveWidget(m_Thumb.get());
    RemoveWidget(m_TopButton.get());
    RemoveWidget(m_BottomButton.get());
    RemoveDeadChildren();

    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"scroll_template");
    style->GetString(L"sound_on_drag_and_drop", m_DragSound);
    style->GetString(L"sound_on_button_press", m_ButtonSound);
    style->GetString(L"sound_on_set_value", m_PageSound);
    if (style->IsValue(L"vertical")) m_Vertical = style->GetValue(L"vertical") == L"true";
    MakeParts(graphics::CImage(style->GetValue(L"back_image")), graphics::CImage(style->GetValue(L"thumb_image")),
              graphics::CImage(style->GetValue(L"top_image")), graphics::CImage(style->GetValue(L"bottom_image")));
    const misc::Vector<float> preferred = GetPreferredSize();
    // This goes through the overriding SetSize, so a vertical bar that already has a width keeps
    // it and a horizontal one keeps its height.
    SetSize(preferred.X, preferred.Y);
    LayOutParts();
    AddParts();

    try {
        // The maximum is set before the page size and the page size before the value, so each is
        // clamped against the ones just read; missing maximum and page size of 0 both become 1.
        float maxValue = 0, pageSize = 0, value = 0, wheel = 1, step = 1;
        element.GetFloat(L"max_value", maxValue);
        SetMaxValue(maxValue);
        element.GetFloat(L"page_size", pageSize);
        SetPageSize(pageSize);
        element.GetFloat(L"value", value);
        SetValue(value);
        element.GetFloat(L"mouse_wheel_k", wheel);
        element.GetFloat(L"button_value", step);
        // The wheel factor and step are only stored after every read has succeeded.
        m_WheelFactor = wheel;
        m_ButtonStep = step;
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // The base properties are loaded last, after the parts and values exist.
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
