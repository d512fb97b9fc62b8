#pragma once
#include "core/Matrix.h"
#include "core/Vector.h"
#include "gui/Effect.h"

namespace tesk {

// Makes a widget grow (or shrink) from a point of its parent's coordinates to
// its own place: the scale goes from begin to end over the duration in
// milliseconds of the application's time and carries the widget's centre
// from the start point to its own. A start point with both coordinates below
// -500 stands for the widget's far corner (its width and height). The widget
// is disabled while the effect runs (see MayDisableForAnimation).
class CSimpleSceneEffect : public vorn::gui::CEffect {
public:
    CSimpleSceneEffect(float duration, const vorn::misc::Vector<float>& startPoint,
                       const vorn::misc::Vector<float>& beginScale, const vorn::misc::Vector<float>& endScale);

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;

private:
    vorn::misc::Vector<float> m_BeginScale;
    vorn::misc::Vector<float> m_EndScale;
    vorn::misc::Matrix<float> m_Matrix;
    float m_StartTime = 0;
    float m_Duration;
    float m_Width = 0, m_Height = 0;
    vorn::misc::Vector<float> m_Offset;
    vorn::misc::Vector<float> m_StartPoint;
    bool m_Disables = false;
};

}  // namespace tesk
