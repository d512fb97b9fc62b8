#pragma once
// A tool tip's background, 48 x 24: a dark, slightly see-through panel in a
// thin gilded rim with rounded corners. Drawn as a nine-slice box (corners of
// 16 x 8) it is flat across its middle column and band, so it stretches to
// any text.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kToolTipWidth = 48;
constexpr int kToolTipHeight = 24;

platform::gfx::Image PaintToolTip();

}  // namespace vorn::paint
