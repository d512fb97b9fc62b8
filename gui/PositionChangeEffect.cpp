/*
 * Runs a timed straight-line move of a widget's offset: InitWidget records the start offset and
 * turns the stored delay into an absolute start time on the effect's timer, then each UpdateWidget
 * interpolates until the end time, where it snaps to the target and calls OnEndMove.
 */
#include "gui/PositionChangeEffect.h"

#include "gui/BaseWidget.h"

namespace vorn::gui {

CPositionChangeEffect::CPositionChangeEffect(const misc::Vector<float>& target, float duration, float delay,
                                             core::CTimer* parent)
    : m_Target(target), m_StartTime(delay), m_Duration(duration), m_Timer(parent)
{
}

void CPositionChangeEffect::InitWidget(CBaseWidget& widget)
{
    m_Start = widget.GetOffset();
    m_StartTime += m_Timer.GetTime();
}

void CPositionChangeEffect::UpdateWidget(CBaseWidget& widget)
{
    const float now = m_Timer.GetTime();
    // Checked first, so a zero duration jumps straight to the target without dividing by zero.
    if (m_StartTime + m_Duration <= now) {
        widget.SetOffset(m_Target.X, m_Target.Y);
        OnEndMove(widget);
    } else if (now >= m_StartTime && m_Duration != 0) {
        const float elapsed = now - m_StartTime;
        widget.SetOffset(m_Start.X + (m_Target.X - m_Start.X) * elapsed / m_Duration,
                         m_Start.Y + (m_Target.Y - m_Start.Y) * elapsed / m_Duration);
    }
}

void CPositionChangeEffect::OnEndMove(CBaseWidget&)
{
    SetDead(true);
}

}  // namespace vorn::gui
