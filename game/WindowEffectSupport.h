#pragma once
#include <string>

#include "core/Matrix.h"
#include "core/Settings.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::graphics {
class CRenderer;
}
namespace vorn::gui {
class CBaseWidget;
}

namespace tesk {

// The application's time in milliseconds, on which every game effect runs;
// 0 without an application.
float EffectTime();
// The "gui_effect" element of that id anywhere in the settings group
// "Effects", or null.
vorn::core::SettingsGroupPtr FindGuiEffect(const std::wstring& id);
// Two numbers separated by blanks, read in the C locale whatever the process's
// locale; a number that does not parse, and every one after it, stays 0.
vorn::misc::Vector<float> ReadEffectPair(const std::wstring& text);
// The number at the start of the text in the C locale; 0 when there is none.
float ReadEffectNumber(const std::wstring& text);
// The settings' float getter: absent or empty gives 0; a value that is not a
// whole number also gives 0, with a "gui" warning naming the element's key.
float ReadEffectFloat(const vorn::core::CSettingsGroup& element, const std::wstring& name);
// A colour of the element in the settings' colour notation; absent is (0, 0, 0, 0).
vorn::graphics::Color ReadEffectColor(const vorn::core::CSettingsGroup& element, const std::wstring& name);
// Fills the design area with the colour, whatever transform is current (also
// one without an inverse, as at the start of a show's scaling).
void FillDesignArea(vorn::graphics::CRenderer& renderer, const vorn::graphics::Color& color);
// Whether an animation may disable the widget while it runs: not a window
// without a parent window, which the GUI root would then neither update nor
// draw, so that it stayed black for good.
bool MayDisableForAnimation(const vorn::gui::CBaseWidget& widget);

// The scale a scaling animation has reached after elapsed of its duration.
vorn::misc::Vector<float> ScaleAt(const vorn::misc::Vector<float>& begin, const vorn::misc::Vector<float>& end,
                                  float elapsed, float duration);
// Leaves a widget at a scaling animation's end: its matrix times the end
// scale, its offset moved so that it stays centred where it was.
void ApplyEndScale(vorn::gui::CBaseWidget& widget, const vorn::misc::Matrix<float>& matrix,
                   const vorn::misc::Vector<float>& end, const vorn::misc::Vector<float>& size,
                   const vorn::misc::Vector<float>& offset);

}  // namespace tesk
