/*
 * Binds the two effect names to lambdas that each return a new CWindowShowEffect or
 * CWindowHideEffect.
 */
#include "game/GameEffects.h"

#include "game/WindowHideEffect.h"
#include "game/WindowShowEffect.h"
#include "gui/EffectFactory.h"

namespace tesk {

void RegisterGameEffects()
{
    vorn::gui::EffectFactory& factory = vorn::gui::EffectFactory::Instance();
    factory.Register(L"show_window_effect", []() -> vorn::gui::CEffect* { return new CWindowShowEffect; });
    factory.Register(L"hide_window_effect", []() -> vorn::gui::CEffect* { return new CWindowHideEffect; });
}

}  // namespace tesk
