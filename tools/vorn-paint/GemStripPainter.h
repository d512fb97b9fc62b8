#pragma once
// An animation strip: a ruby that turns and hops over its shadow, 8 frames of
// 64 x 64 in 4 columns and 2 rows, on a transparent background.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kGemFrameSide = 64;
constexpr int kGemColumns = 4;
constexpr int kGemRows = 2;

platform::gfx::Image PaintGemStrip();

}  // namespace vorn::paint
