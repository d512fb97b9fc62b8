#pragma once
// A nine-slice picture frame: 96 x 96, a gilded moulding with a ruby rosette
// in each 24 x 24 corner, edges that stretch without seams, and a
// transparent centre (palette index 0).
#include "tools/vorn-paint/GifWriter.h"

namespace vorn::paint {

constexpr int kFrameSide = 96;
constexpr int kFrameCorner = 24;

IndexedImage PaintFrame();

}  // namespace vorn::paint
