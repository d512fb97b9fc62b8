#pragma once
// A progress bar's two pictures, 160 x 24 each on a transparent background:
// the frame, a dark groove in a gilded rim with rounded ends, and the fill,
// glowing amber with slanted stripes, which lies inside the rim so that the
// rim stays in sight over it. Drawn as nine-slice boxes (corners of 53 x 8)
// their middle columns repeat every 54 pixels, so a longer bar tiles.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kProgressWidth = 160;
constexpr int kProgressHeight = 24;

platform::gfx::Image PaintProgressFrame();
platform::gfx::Image PaintProgressFill();

}  // namespace vorn::paint
