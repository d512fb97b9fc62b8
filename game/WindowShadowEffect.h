#pragma once
#include <string>

#include "graphics/Color.h"
#include "gui/Effect.h"

namespace tesk {

// Darkens the whole design area under its widget, every frame until it is
// marked dead (the hide effect does that), with the "shadow_color" of the
// "gui_effect" element "shadow_window_effect".
class CWindowShadowEffect : public vorn::gui::CEffect {
public:
    // The id is kept for the scripts' sake; the colour is always the one above.
    explicit CWindowShadowEffect(const std::wstring& id);

    void OnBeforeDraw(vorn::gui::CBaseWidget& widget, vorn::graphics::CRenderer& renderer) override;

    const vorn::graphics::Color& GetShadowColor() const { return m_Color; }

private:
    vorn::graphics::Color m_Color{0, 0, 0, 0};
};

}  // namespace tesk
