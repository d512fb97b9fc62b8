#pragma once
#include "gui/Effect.h"

namespace tesk {

// Marks its widget dead after a delay in milliseconds of the application's
// time; the widget's parent then removes it.
class CRemoveWidgetEffect : public vorn::gui::CEffect {
public:
    explicit CRemoveWidgetEffect(float delay) : m_Delay(delay) {}

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;

private:
    float m_StartTime = 0;
    float m_Delay;
};

}  // namespace tesk
