#pragma once
#include "core/Vector.h"
#include "gui/Effect.h"
#include "gui/EffectTimer.h"

namespace vorn::gui {

// Moves a widget in a straight line from where it is when the effect is
// added to a target offset, after a delay and over a duration, both in
// milliseconds of the effect's own timer.
class CPositionChangeEffect : public CEffect {
public:
    // parent: the timer the effect's own timer runs under (the root when null).
    CPositionChangeEffect(const misc::Vector<float>& target, float duration, float delay, core::CTimer* parent);

    void InitWidget(CBaseWidget& widget) override;
    void UpdateWidget(CBaseWidget& widget) override;
    // Called once the widget has reached the target; marks the effect dead.
    virtual void OnEndMove(CBaseWidget& widget);

private:
    misc::Vector<float> m_Target;
    misc::Vector<float> m_Start;
    // The delay until InitWidget adds the timer's time to it.
    float m_StartTime;
    float m_Duration;
    CEffectTimer m_Timer;
};

}  // namespace vorn::gui
