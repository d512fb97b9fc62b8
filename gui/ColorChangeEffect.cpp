/*
 * Fades a widget's colour channel by channel on the effect's own timer. It starts from the colour
 * the widget had when the effect was added, ends at the target, and then marks the effect dead.
 */
#include "gui/ColorChangeEffect.h"

#include "core/Vector.h"
#include "gui/BaseWidget.h"

namespace vorn::gui {
namespace {

// One channel on its way; worked out in double and saturated, so channels
// far outside 0..255 can neither overflow nor convert undefined.
int32_t Step(int32_t start, int32_t target, float elapsed, float duration)
{
    // A linear step: start 0, target 255 and 500 of 1000 ms give 127.5, truncated to 127.
    return misc::TruncateToInt(start + (double(target) - start) * elapsed / duration);
}

}  // namespace

CColorChangeEffect::CColorChangeEffect(const graphics::Color& target, float duration, float delay, core::CTimer* parent)
    : m_Target(target), m_StartTime(delay), m_Duration(duration), m_Timer(parent)
{
}

void CColorChangeEffect::InitWidget(CBaseWidget& widget)
{
    m_Start = widget.GetColor();
    // Turns the delay into a time on the timer, so the fade starts that long after the effect is
    // added.
    m_StartTime += m_Timer.GetTime();
}

void CColorChangeEffect::UpdateWidget(CBaseWidget& widget)
{
    const float now = m_Timer.GetTime();
    // A zero duration lands here as soon as the start is reached, so Step never divides by zero.
    if (m_StartTime + m_Duration <= now) {
        widget.SetColor(m_Target);
        SetDead(true);
    } else if (now >= m_StartTime) {
        const float elapsed = now - m_StartTime;
        graphics::Color color(Step(m_Start.Red, m_Target.Red, elapsed, m_Duration),
                              Step(m_Start.Green, m_Target.Green, elapsed, m_Duration),
                              Step(m_Start.Blue, m_Target.Blue, elapsed, m_Duration),
                              Step(m_Start.Alpha, m_Target.Alpha, elapsed, m_Duration));
        color.Clamp();
        widget.SetColor(color);
    }
}

}  // namespace vorn::gui
