#pragma once
// The controls' pictures, in the colours of the wooden panel: button strips
// of four states side by side (normal, over, pressed, disabled) for the
// scroll bar's arrows and thumb and the combo box's button, the scroll
// track, the check box's box and mark, the slider's track and knob, the
// list's background, the opaque background of a list that drops down over
// other controls, and the edits' caret. The boxes are flat across their
// middles, so they stretch as nine-slice boxes.
#include "platform/graphics/Image.h"

namespace vorn::paint {

enum class ArrowDirection { Up, Down };

// 4 x (16 x 16).
platform::gfx::Image PaintScrollArrowStrip(ArrowDirection direction);
// 4 x (12 x 16).
platform::gfx::Image PaintScrollThumbStrip();
// 16 x 32.
platform::gfx::Image PaintScrollTrack();
// 4 x (24 x 24), an arrow pointing down.
platform::gfx::Image PaintComboButtonStrip();
// 20 x 20 and 14 x 14.
platform::gfx::Image PaintCheckBox();
platform::gfx::Image PaintCheckMark();
// 200 x 12 and 14 x 24.
platform::gfx::Image PaintSliderTrack();
platform::gfx::Image PaintSliderKnob();
// 32 x 32.
platform::gfx::Image PaintListBack();
platform::gfx::Image PaintDropListBack();
platform::gfx::Image PaintRowMark();
// 4 x 20: a bar in the edits' text colour.
platform::gfx::Image PaintCaret();

}  // namespace vorn::paint
