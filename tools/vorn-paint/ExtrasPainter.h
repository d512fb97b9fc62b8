#pragma once
// The pictures of the demo's extras: the left and right arrow strips of the
// horizontal scroll bar (the up and down strips turned a quarter, cell by
// cell), and the dark room lit by the flashlight: the dark overlay, the
// light (opaque round a clear disc) and the star hidden in the room. The
// overlay and the light are drawn from their first tile only, so each is one
// picture no larger than a tile.
#include "platform/graphics/Image.h"
#include "tools/vorn-paint/ControlsPainter.h"

namespace vorn::paint {

// 4 x (16 x 16): Up gives the arrow pointing left, Down the one pointing right.
platform::gfx::Image PaintScrollArrowStripAcross(ArrowDirection direction);
// 256 x 192, drawn four times as large over the screen.
platform::gfx::Image PaintDarkOverlay();
// 64 x 64: clear in a disc of radius 16, opaque beyond 28.
platform::gfx::Image PaintFlashlight();
// 32 x 32, a gold five-pointed star.
platform::gfx::Image PaintStar();

}  // namespace vorn::paint
