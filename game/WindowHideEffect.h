#pragma once
#include "game/WindowShowHideBaseEffect.h"

namespace tesk {

// How a window disappears ("hide_window_effect"): it ends the window's
// lasting shadow and, for a child window, hands the animation to a drawing
// widget in the parent window, which shrinks and fades the window's picture
// while the window itself has left the tree. Its own first update puts the
// window back as it found it (matrix, offset, flags), so a window shown again
// comes back whole.
class CWindowHideEffect : public CWindowShowHideBaseEffect {
public:
    CWindowHideEffect();

    void InitWidget(vorn::gui::CBaseWidget& widget) override;
    void UpdateWidget(vorn::gui::CBaseWidget& widget) override;

private:
    int m_Flags = 0;
};

}  // namespace tesk
