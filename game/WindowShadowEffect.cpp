/*
 * Reads the shadow colour once at construction and keeps transparent black when the element is
 * absent. It fills the design area with that colour on every draw until it is marked dead.
 */
#include "game/WindowShadowEffect.h"

#include "game/WindowEffectSupport.h"

namespace tesk {

CWindowShadowEffect::CWindowShadowEffect(const std::wstring& id)
{
    if (const vorn::core::SettingsGroupPtr shadow = FindGuiEffect(L"shadow_window_effect"))
        m_Color = ReadEffectColor(*shadow, L"shadow_color");
}

void CWindowShadowEffect::OnBeforeDraw(vorn::gui::CBaseWidget& widget, vorn::graphics::CRenderer& renderer)
{
    if (!IsDead()) FillDesignArea(renderer, m_Color);
}

}  // namespace tesk
