#pragma once
// A butterfly seen from above, flapping: 4 frames of 48 x 48 in one row
// (wings open, half closed, nearly closed, half closed again), on a
// transparent background. It looks the same flying either way.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kButterflySide = 48;
constexpr int kButterflyFrames = 4;

platform::gfx::Image PaintButterfly();

}  // namespace vorn::paint
