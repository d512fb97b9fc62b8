#pragma once
#include "graphics/Color.h"
#include "gui/Effect.h"

namespace tesk {

// Darkens (or lightens) the whole design area under its widget from one
// colour to another, after a delay and over a duration in milliseconds of
// the application's time; at its end it may leave a lasting shadow.
class CWindowChangeShadowEffect : public vorn::gui::CEffect {
public:
    CWindowChangeShadowEffect(const vorn::graphics::Color& from, const vorn::graphics::Color& to, float duration,
                              float delay, bool leaveShadow);

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;
    void OnBeforeDraw(vorn::gui::CBaseWidget& widget, vorn::graphics::CRenderer& renderer) override;

private:
    vorn::graphics::Color m_From;
    vorn::graphics::Color m_To;
    // The delay until InitWidget adds the time to it.
    float m_StartTime;
    float m_Duration;
    bool m_LeaveShadow;
};

}  // namespace tesk
