/*
 * Reads the scales and times from the named "gui_effect" element once, at construction, and then
 * scales a widget about its centre. InitWidget records the matrix, size and offset, makes the
 * delay absolute and may disable the widget. Each UpdateWidget sets an interpolated scale until
 * the end time, then applies the end scale, re-enables the widget and dies.
 */
#include "game/WindowShowHideBaseEffect.h"

#include "game/WindowEffectSupport.h"
#include "gui/BaseWidget.h"

namespace tesk {

using vorn::gui::CBaseWidget;
using vorn::misc::Vector;

CWindowShowHideBaseEffect::CWindowShowHideBaseEffect(const std::wstring& effectId)
{
    const vorn::core::SettingsGroupPtr element = FindGuiEffect(effectId);
    if (!element) return;
    // The scales are read only when present, so an absent attribute keeps 1.
    if (element->IsValue(L"begin_scale")) m_BeginScale = ReadEffectPair(element->GetValue(L"begin_scale"));
    if (element->IsValue(L"end_scale")) m_EndScale = ReadEffectPair(element->GetValue(L"end_scale"));
    m_Duration = ReadEffectFloat(*element, L"time");
    m_StartTime = ReadEffectFloat(*element, L"shift_time");
}

void CWindowShowHideBaseEffect::InitWidget(CBaseWidget& widget)
{
    m_Matrix = widget.GetRotation();
    m_Width = widget.GetSize().X;
    m_Height = widget.GetSize().Y;
    m_Offset = widget.GetOffset();
    // The delay read in the constructor becomes an absolute start time; a second InitWidget would
    // add the clock again.
    m_StartTime += EffectTime();
    m_Disables = MayDisableForAnimation(widget);
    if (m_Disables) widget.AddFlags(CBaseWidget::FlagDisabled);
}

void CWindowShowHideBaseEffect::UpdateWidget(CBaseWidget& widget)
{
    const float now = EffectTime();
    // With a zero duration this check ends the effect on the first update at or after the start.
    if (m_StartTime + m_Duration <= now) {
        ApplyEndScale(widget, m_Matrix, m_EndScale, Vector<float>(m_Width, m_Height), m_Offset);
        if (m_Disables) widget.RemFlags(CBaseWidget::FlagDisabled);
        SetDead(true);
        return;
    }
    // A start still ahead waits, and the zero check keeps ScaleAt from dividing by zero.
    if (m_Duration == 0 || m_StartTime > now) return;
    const float elapsed = now - m_StartTime;
    const Vector<float> s = ScaleAt(m_BeginScale, m_EndScale, elapsed, m_Duration);
    // At scale 0.5 a 200 x 100 widget moves by (50, 25), which keeps its centre where it was.
    widget.SetOffset((1 - s.X) * m_Width * 0.5f + m_Offset.X, (1 - s.Y) * m_Height * 0.5f + m_Offset.Y);
    widget.SetRotation(m_Matrix * vorn::misc::MatrixScale(s.X, s.Y));
}

}  // namespace tesk
