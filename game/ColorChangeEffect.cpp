/*
 * Animates a widget's colour from whatever colour it has when the effect starts to a fixed target.
 * InitWidget records that colour and turns the delay into an absolute start time; each
 * UpdateWidget then blends the four channels linearly until the end, where the exact target is set
 * and the effect marks itself dead.
 */
#include "game/ColorChangeEffect.h"

#include "core/Vector.h"
#include "game/WindowEffectSupport.h"
#include "gui/BaseWidget.h"

namespace tesk {

using vorn::graphics::Color;

CColorChangeEffect::CColorChangeEffect(const Color& target, float duration, float delay)
    : m_Target(Color::Unpack(target.Pack())), m_StartTime(delay), m_Duration(duration)
{
}

void CColorChangeEffect::InitWidget(vorn::gui::CBaseWidget& widget)
{
    m_Start = widget.GetColor();
    m_StartTime += EffectTime();
}

void CColorChangeEffect::UpdateWidget(vorn::gui::CBaseWidget& widget)
{
    const float now = EffectTime();
    if (m_StartTime + m_Duration <= now) {
        widget.SetColor(m_Target);
        SetDead(true);
        return;
    }
    if (m_Duration == 0 || m_StartTime > now) return;
    // Start 100, duration 400, now 200: t = 0.25, so a red of 0 heading to 200 gives 50.
    const double t = double(now - m_StartTime) / m_Duration;
    const auto step = [t](int32_t from, int32_t to) {
        return vorn::misc::TruncateToInt(from + (double(to) - from) * t);
    };
    Color color(step(m_Start.Red, m_Target.Red), step(m_Start.Green, m_Target.Green), step(m_Start.Blue, m_Target.Blue),
                step(m_Start.Alpha, m_Target.Alpha));
    color.Clamp();
    widget.SetColor(color);
}

}  // namespace tesk
