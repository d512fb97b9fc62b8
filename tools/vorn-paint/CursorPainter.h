#pragma once
// The drawn mouse cursors, 48 x 48 each on a transparent background, gilded
// with a dark outline. A drawn cursor is centred on the mouse, so each
// picture's hot spot is its centre, (24, 24): the arrow's tip, the hand's
// fingertip, the middle of the text beam and of the hourglass.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kCursorSide = 48;

enum class CursorShape { Pointer, Hand, Text, Hourglass };

platform::gfx::Image PaintCursor(CursorShape shape);

}  // namespace vorn::paint
