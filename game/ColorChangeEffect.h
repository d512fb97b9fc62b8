#pragma once
#include "graphics/Color.h"
#include "gui/Effect.h"

namespace tesk {

// Fades a widget's colour to a target after a delay and over a duration, in
// milliseconds of the application's time.
class CColorChangeEffect : public vorn::gui::CEffect {
public:
    // The target goes through its packed form, so each channel is taken as 0..255.
    CColorChangeEffect(const vorn::graphics::Color& target, float duration, float delay);

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;

private:
    vorn::graphics::Color m_Target;
    vorn::graphics::Color m_Start{0, 0, 0, 0};
    // The delay until InitWidget adds the time to it.
    float m_StartTime;
    float m_Duration;
};

}  // namespace tesk
