#pragma once
// A window's background, 240 x 180: a dark walnut panel of two planks in a
// gilded moulding with rounded corners and a ruby rosette in each corner.
// Drawn as a nine-slice box (corners of 80 x 60), its middle column repeats
// every 80 pixels and its middle band every 60, so any window at least as
// large tiles without seams.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kWindowBackgroundWidth = 240;
constexpr int kWindowBackgroundHeight = 180;

platform::gfx::Image PaintWindowBackground();

}  // namespace vorn::paint
