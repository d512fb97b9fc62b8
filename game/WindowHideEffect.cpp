/*
 * Starts a window's hide. InitWidget records the window through the base class and kills any
 * lasting shadow on it. For a child window it also attaches a drawing widget that carries the
 * shadow fade, the scaling, the removal and the colour fade. UpdateWidget then restores the window
 * at once and dies.
 */
#include "game/WindowHideEffect.h"

#include "game/ColorChangeEffect.h"
#include "game/DrawWindowWidget.h"
#include "game/RemoveWidgetEffect.h"
#include "game/WindowChangeShadowEffect.h"
#include "game/WindowEffectSupport.h"
#include "game/WindowShadowEffect.h"
#include "gui/BaseWindow.h"

namespace tesk {

using vorn::gui::CBaseWidget;

CWindowHideEffect::CWindowHideEffect() : CWindowShowHideBaseEffect(L"hide_window_effect") {}

void CWindowHideEffect::InitWidget(CBaseWidget& widget)
{
    // The flags are saved without FlagDead, so the restore in UpdateWidget cannot leave the window
    // dead.
    m_Flags = widget.GetFlags() & ~CBaseWidget::FlagDead;
    CWindowShowHideBaseEffect::InitWidget(widget);
    // Each CWindowShadowEffect on the window is marked dead, so its darkening stops drawing from
    // now on.
    for (const vorn::gui::EffectPtr& effect : widget.GetEffects())
        if (dynamic_cast<CWindowShadowEffect*>(effect.get())) effect->SetDead(true);
    widget.RemFlags(CBaseWidget::FlagDead);

    auto* window = dynamic_cast<vorn::gui::CBaseWindow*>(&widget);
    // A window without a parent window gets only the base animation on itself.
    if (!window || !window->GetParentWindow()) return;
    const boost::intrusive_ptr<CDrawWindowWidget> drawer = CDrawWindowWidget::Attach(window);
    const vorn::core::SettingsGroupPtr shadow = FindGuiEffect(L"shadow_window_effect");
    const vorn::core::SettingsGroupPtr hide = FindGuiEffect(L"hide_window_effect");
    // Without either settings element the drawing widget stays attached but gets no effects.
    if (!shadow || !hide) return;
    const float time = ReadEffectNumber(hide->GetValue(L"time"));
    const float shift = ReadEffectNumber(hide->GetValue(L"shift_time"));
    drawer->AddEffect(new CWindowChangeShadowEffect(ReadEffectColor(*shadow, L"shadow_color"),
                                                    ReadEffectColor(*shadow, L"no_shadow_color"), time, shift, false));
    drawer->AddEffect(new CWindowShowHideBaseEffect(L"hide_window_effect"));
    // The removal comes after delay plus time, when the shadow and colour fades have both ended.
    drawer->AddEffect(new CRemoveWidgetEffect(shift + time));
    drawer->AddEffect(new CColorChangeEffect(ReadEffectColor(*hide, L"end_color"), time, shift));
}

void CWindowHideEffect::UpdateWidget(CBaseWidget& widget)
{
    widget.SetOffset(m_Offset.X, m_Offset.Y);
    widget.SetRotation(m_Matrix);
    widget.SetFlags(m_Flags);
    SetDead(true);
}

}  // namespace tesk
