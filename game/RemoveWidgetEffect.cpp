/*
 * Effect that flags its widget dead once its delay has passed since InitWidget, then ends itself.
 */
#include "game/RemoveWidgetEffect.h"

#include "game/WindowEffectSupport.h"
#include "gui/BaseWidget.h"

namespace tesk {

void CRemoveWidgetEffect::InitWidget(vorn::gui::CBaseWidget& widget)
{
    m_StartTime = EffectTime();
}

void CRemoveWidgetEffect::UpdateWidget(vorn::gui::CBaseWidget& widget)
{
    // A delay of 0 or less kills the widget on its first update.
    if (m_StartTime + m_Delay > EffectTime()) return;
    widget.AddFlags(vorn::gui::CBaseWidget::FlagDead);
    SetDead(true);
}

}  // namespace tesk
