#pragma once
#include <string>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "gui/Effect.h"

namespace tesk {

// Scales a widget about its centre from a begin scale to an end scale, after
// a delay and over a duration in milliseconds of the application's time, with
// the numbers of a "gui_effect" element of the settings group "Effects". The
// widget is disabled while the effect runs (see MayDisableForAnimation).
class CWindowShowHideBaseEffect : public vorn::gui::CEffect {
public:
    // Without the element the scales stay 1 and the times 0.
    explicit CWindowShowHideBaseEffect(const std::wstring& effectId);

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;

protected:
    vorn::misc::Vector<float> m_BeginScale{1, 1};
    vorn::misc::Vector<float> m_EndScale{1, 1};
    vorn::misc::Matrix<float> m_Matrix;
    // The delay until InitWidget adds the time to it.
    float m_StartTime = 0;
    float m_Duration = 0;
    float m_Width = 0, m_Height = 0;
    vorn::misc::Vector<float> m_Offset;
    bool m_Disables = false;
};

}  // namespace tesk
