/*
 * Runs a timed colour fill over the design area. InitWidget turns the stored delay into an
 * absolute start time. OnBeforeDraw blends from the first colour to the second by the fraction of
 * the duration that has passed. UpdateWidget ends the effect once the end time is reached and may
 * hand over to a lasting CWindowShadowEffect.
 */
#include "game/WindowChangeShadowEffect.h"

#include <algorithm>

#include "core/Vector.h"
#include "game/WindowEffectSupport.h"
#include "game/WindowShadowEffect.h"
#include "gui/BaseWidget.h"

namespace tesk {

using vorn::graphics::Color;

CWindowChangeShadowEffect::CWindowChangeShadowEffect(const Color& from, const Color& to, float duration, float delay,
                                                     bool leaveShadow)
    : m_From(from), m_To(to), m_StartTime(delay), m_Duration(duration), m_LeaveShadow(leaveShadow)
{
}

void CWindowChangeShadowEffect::InitWidget(vorn::gui::CBaseWidget& widget)
{
    m_StartTime += EffectTime();
}

void CWindowChangeShadowEffect::UpdateWidget(vorn::gui::CBaseWidget& widget)
{
    // Until start plus duration the effect stays alive; the end check comes before SetDead, so the
    // last frames still draw.
    if (m_StartTime + m_Duration > EffectTime()) return;
    SetDead(true);
    if (m_LeaveShadow) widget.AddEffect(new CWindowShadowEffect(L"window_shadow_effect"));
}

void CWindowChangeShadowEffect::OnBeforeDraw(vorn::gui::CBaseWidget& widget, vorn::graphics::CRenderer& renderer)
{
    const float now = EffectTime();
    // Nothing is drawn before the delay ends or once the effect is dead, and a zero duration draws
    // nothing, which also keeps the division below safe.
    if (IsDead() || m_Duration == 0 || m_StartTime > now) return;
    // The time is capped at the end, so t runs from 0 to 1: 150 into a duration of 300 gives 0.5,
    // and alpha from 0 to 200 gives 100.
    const double t = double(std::min(now, m_StartTime + m_Duration) - m_StartTime) / m_Duration;
    const auto step = [t](int32_t from, int32_t to) {
        return vorn::misc::TruncateToInt(from + (double(to) - from) * t);
    };
    Color color(step(m_From.Red, m_To.Red), step(m_From.Green, m_To.Green), step(m_From.Blue, m_To.Blue),
                step(m_From.Alpha, m_To.Alpha));
    color.Clamp();
    FillDesignArea(renderer, color);
}

}  // namespace tesk
