/*
 * Adds the show's extra effects to the base scaling. It fades a shadow from "no_shadow_color" to
 * "shadow_color" and leaves a lasting shadow behind. It also fades the widget from "begin_color"
 * back to its own colour, with both fades on the show element's time and delay.
 */
#include "game/WindowShowEffect.h"

#include "game/ColorChangeEffect.h"
#include "game/WindowChangeShadowEffect.h"
#include "game/WindowEffectSupport.h"
#include "gui/BaseWidget.h"

namespace tesk {

CWindowShowEffect::CWindowShowEffect() : CWindowShowHideBaseEffect(L"show_window_effect") {}

void CWindowShowEffect::InitWidget(vorn::gui::CBaseWidget& widget)
{
    CWindowShowHideBaseEffect::InitWidget(widget);
    const vorn::core::SettingsGroupPtr shadow = FindGuiEffect(L"shadow_window_effect");
    const vorn::core::SettingsGroupPtr show = FindGuiEffect(L"show_window_effect");
    if (!shadow || !show) return;
    const float time = ReadEffectNumber(show->GetValue(L"time"));
    const float shift = ReadEffectNumber(show->GetValue(L"shift_time"));
    widget.AddEffect(new CWindowChangeShadowEffect(ReadEffectColor(*shadow, L"no_shadow_color"),
                                                   ReadEffectColor(*shadow, L"shadow_color"), time, shift, true));
    // The widget's own colour is read before it is overwritten, so the fade ends on it.
    const vorn::graphics::Color own = widget.GetColor();
    widget.SetColor(ReadEffectColor(*show, L"begin_color"));
    widget.AddEffect(new CColorChangeEffect(own, time, shift));
}

}  // namespace tesk
