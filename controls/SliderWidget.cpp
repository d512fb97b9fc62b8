/*
 * Runs a horizontal slider made of two image children, a track stretched with the slider and a
 * thumb moved along it. The value in 0..1 is the shared state: PlaceThumb turns it into the
 * thumb's x offset inside the left and right insets, and SetValueFromPointer turns a pointer x
 * back into it. A press on the thumb starts a drag, a press on the track jumps there, and later
 * moves and the release keep following the pointer until the drag ends.
 */
#include "controls/SliderWidget.h"

#include <algorithm>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// Gives the image's texture size as floats, the size the slider is measured from.
misc::Vector<float> TextureSize(const graphics::CImage& image)
{
    const misc::Vector<int> size = image.GetTextureSize();
    return misc::Vector<float>(float(size.X), float(size.Y));
}

}  // namespace

CSliderWidget::CSliderWidget(const graphics::CImage& track, const graphics::CImage& thumb, const std::wstring& id,
                             unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove | BroadcastOnMouseUp)
{
    BuildParts(track, thumb);
}

void CSliderWidget::BuildParts(const graphics::CImage& track, const graphics::CImage& thumb)
{
    m_Track = new CImageWidget(track, std::wstring(), 0, 0);
    m_Thumb = new CImageWidget(thumb, std::wstring(), 0, 0);
    m_Track->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    const misc::Vector<float> trackSize = TextureSize(m_Track->GetImage());
    // This goes through the overriding SetSize, so the height is the taller of track and thumb,
    // whatever the track alone is.
    SetSize(trackSize.X, trackSize.Y);
    // The thumb and the track are both centred on the slider's height.
    m_Thumb->SetOffset(0, (m_Size.Y - m_Thumb->GetSize().Y) / 2);
    m_Thumb->SetAnchors(AnchorLeft | AnchorTop);
    m_Thumb->GetImage().SetFlags(graphics::CImage::FlagIntDest);
    m_Track->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Track->SetOffset(0, (m_Size.Y - m_Track->GetSize().Y) / 2);
    AddWidget(m_Track);
    AddWidget(m_Thumb);
    PlaceThumb();
}

void CSliderWidget::PlaceThumb()
{
    // The thumb travels across the width less both insets and its own width; with width 200,
    // insets 10 and 10 and a 20-wide thumb, value 0.25 puts it at 10 + 0.25 * 160 = 50.
    const float free = m_Size.X - m_Insets.Left - m_Insets.Right - m_Thumb->GetSize().X;
    m_Thumb->SetOffset(m_Insets.Left + m_Value * free, m_Thumb->GetOffset().Y);
}

void CSliderWidget::SetSize(float width, float height)
{
    // The width follows the caller; the thumb is placed again because its travel has changed.
    CWidget::SetSize(width, GetPreferredSize().Y);
    PlaceThumb();
}

misc::Vector<float> CSliderWidget::GetPreferredSize() const
{
    const misc::Vector<float> track = TextureSize(m_Track->GetImage()), thumb = TextureSize(m_Thumb->GetImage());
    return misc::Vector<float>(track.X, std::max(track.Y, thumb.Y));
}

void CSliderWidget::SetValue(float value, bool notify)
{
    if (!IsFiniteControlValue(value, *this, L"SetValue")) return;
    m_Value = std::clamp(value, 0.0f, 1.0f);
    PlaceThumb();
    if (notify) OnValueChanged();
}

void CSliderWidget::SetValueFromPointer(int x)
{
    const float thumb = m_Thumb->GetSize().X;
    const float free = m_Size.X - m_Insets.Left - m_Insets.Right - thumb;
    // A thumb filling the track (or wider) leaves no room to move.
    m_Value = free <= 0 ? 0 : std::clamp(float(x) - m_Insets.Left - thumb / 2, 0.0f, free) / free;
    PlaceThumb();
    // The parent is told on every pointer update, during a drag too.
    OnValueChanged();
}

void CSliderWidget::OnValueChanged()
{
    SendToParent(*this, L"value_changed");
}

bool CSliderWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // The base handler's answer is ignored; the press is tested against the thumb's and track's
    // offsets.
    CWidget::OnMouseDown(pos, button, modifiers, broadcast);
    const misc::Vector<float> at = m_Thumb->GetOffset(), size = m_Thumb->GetSize();
    const float x = float(pos.X), y = float(pos.Y);
    const float trackY = m_Track->GetOffset().Y;
    // A press on the thumb only starts a drag and leaves the value alone; a press in the track's
    // band, across the slider's full width, jumps the value at once.
    if (x >= at.X && x < at.X + size.X && y >= at.Y && y < at.Y + size.Y) {
        m_Dragging = true;
    } else if (x >= 0 && x < m_Size.X && y >= trackY && y < trackY + m_Track->GetSize().Y) {
        SetValueFromPointer(pos.X);
    } else {
        return false;
    }
    PlayControlSound(m_Sound);
    return true;
}

bool CSliderWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    CWidget::OnMouseMove(pos, modifiers, broadcast);
    if (!m_Dragging) return false;
    SetValueFromPointer(pos.X);
    return true;
}

bool CSliderWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Any release ends a drag, whichever button it came from, after a last value from the pointer.
    CWidget::OnMouseUp(pos, button, modifiers, broadcast);
    if (!m_Dragging) return false;
    SetValueFromPointer(pos.X);
    PlayControlSound(m_Sound);
    m_Dragging = false;
    return true;
}

void CSliderWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"slider_template");
    try {
        style->GetString(L"sound", m_Sound);
        // The insets are set before the parts are rebuilt, so BuildParts places the thumb inside
        // the new insets.
        SetInsets(ReadInsets(*style, L"insets", *this));
        RemoveWidget(m_Track.get());
        RemoveWidget(m_Thumb.get());
        RemoveDeadChildren();
        BuildParts(graphics::CImage(style->GetValue(L"slider_image")),
                   graphics::CImage(style->GetValue(L"thumb_image")));
        float value = 0;
        element.GetFloat(L"value", value);
        // A missing value gives 0, and the parent is told of the loaded value.
        SetValue(value, true);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
