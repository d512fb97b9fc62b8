#pragma once
#include "graphics/Color.h"
#include "gui/Effect.h"
#include "gui/EffectTimer.h"

namespace vorn::gui {

// Fades a widget's colour from what it is when the effect is added to a
// target colour, after a delay and over a duration, both in milliseconds of
// the effect's own timer.
class CColorChangeEffect : public CEffect {
public:
    // parent: the timer the effect's own timer runs under (the root when null).
    CColorChangeEffect(const graphics::Color& target, float duration, float delay, core::CTimer* parent);

    void InitWidget(CBaseWidget& widget) override;
    void UpdateWidget(CBaseWidget& widget) override;

private:
    graphics::Color m_Target;
    graphics::Color m_Start;
    // The delay until InitWidget adds the timer's time to it.
    float m_StartTime;
    float m_Duration;
    CEffectTimer m_Timer;
};

}  // namespace vorn::gui
