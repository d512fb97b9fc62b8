/*
 * Grows or shrinks a widget from a point. InitWidget records the widget's matrix, size, offset and
 * start time, and turns the start point into an origin relative to the widget's centre. Each
 * UpdateWidget then scales the widget about that point until the duration has passed. At that
 * point it leaves the end scale, re-enables the widget and marks itself dead.
 */
#include "game/SimpleSceneEffect.h"

#include "game/WindowEffectSupport.h"
#include "gui/BaseWidget.h"

namespace tesk {

using vorn::gui::CBaseWidget;
using vorn::misc::Vector;

CSimpleSceneEffect::CSimpleSceneEffect(float duration, const Vector<float>& startPoint, const Vector<float>& beginScale,
                                       const Vector<float>& endScale)
    : m_BeginScale(beginScale), m_EndScale(endScale), m_Duration(duration), m_StartPoint(startPoint)
{
}

void CSimpleSceneEffect::InitWidget(CBaseWidget& widget)
{
    m_Matrix = widget.GetRotation();
    m_Width = widget.GetSize().X;
    m_Height = widget.GetSize().Y;
    m_Offset = widget.GetOffset();
    m_StartTime = EffectTime();
    // Both coordinates below -500 select the far corner: (-600, -600) on a 200 x 100 widget
    // becomes (200, 100).
    if (m_StartPoint.X < -500 && m_StartPoint.Y < -500) m_StartPoint = Vector<float>(m_Width, m_Height);
    // This shift makes the collapsed widget sit at the start point, since at scale 0 the offset
    // below is width / 2 + g, which is the start point.
    m_StartPoint = m_StartPoint - Vector<float>(m_Width / 2, m_Height / 2);
    m_Disables = MayDisableForAnimation(widget);
    if (m_Disables) widget.AddFlags(CBaseWidget::FlagDisabled);
}

void CSimpleSceneEffect::UpdateWidget(CBaseWidget& widget)
{
    const float now = EffectTime();
    if (m_StartTime + m_Duration <= now) {
        ApplyEndScale(widget, m_Matrix, m_EndScale, Vector<float>(m_Width, m_Height), m_Offset);
        if (m_Disables) widget.RemFlags(CBaseWidget::FlagDisabled);
        SetDead(true);
        return;
    }
    // A start point still ahead waits; the zero check keeps ScaleAt from dividing by zero.
    if (m_Duration == 0 || m_StartTime > now) return;
    const float elapsed = now - m_StartTime;
    const Vector<float> s = ScaleAt(m_BeginScale, m_EndScale, elapsed, m_Duration);
    const Vector<float>& g = m_StartPoint;
    // At scale 1 this gives the recorded offset back, and in between the widget moves linearly
    // from the start point to its place.
    widget.SetOffset((1 - s.X) * m_Width * 0.5f + g.X + s.X * (m_Offset.X - g.X),
                     (1 - s.Y) * m_Height * 0.5f + g.Y + s.Y * (m_Offset.Y - g.Y));
    widget.SetRotation(m_Matrix * vorn::misc::MatrixScale(s.X, s.Y));
}

}  // namespace tesk
