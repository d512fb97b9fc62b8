#pragma once
#include "game/WindowShowHideBaseEffect.h"

namespace tesk {

// How a window appears ("show_window_effect"): it grows about its centre,
// fades from "begin_color" to its own colour and darkens the screen behind
// it, which stays dark while it is shown.
class CWindowShowEffect : public CWindowShowHideBaseEffect {
public:
    CWindowShowEffect();

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
};

}  // namespace tesk
