#pragma once
// The small things on the study's desk, each on a transparent background:
// a brass key lying on its side (48 x 24, its bow on the left), a closed red
// book (64 x 40) and a lit candle in its holder (24 x 56, the flame's glow
// half transparent).
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kKeyWidth = 48, kKeyHeight = 24;
constexpr int kBookWidth = 64, kBookHeight = 40;
constexpr int kCandleWidth = 24, kCandleHeight = 56;

platform::gfx::Image PaintKey();
platform::gfx::Image PaintBook();
platform::gfx::Image PaintCandle();

}  // namespace vorn::paint
