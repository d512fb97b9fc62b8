#pragma once
// A button's four state pictures side by side, each 160 x 48 on a
// transparent background: normal, over (lighter, the rim aglow), pressed
// (darker, the bevel sunk) and disabled (greyed and faded). Each is a wooden
// plank in a gilded rim with rounded corners; drawn as a nine-slice box
// (corners of 53 x 16) its middle column repeats every 54 pixels and its
// middle band every 16, so a larger button tiles without seams.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 48;
constexpr int kButtonStates = 4;

platform::gfx::Image PaintButtonStrip();
// A tab's four states, each 160 x 48 as a button's: normal (a shade darker
// than a button, a tab at rest stands back), over, pressed and selected in
// the place of disabled (the plank lit warm, the rim aglow), since a tab
// widget draws its selected tab in the disabled state.
platform::gfx::Image PaintTabStrip();

}  // namespace vorn::paint
