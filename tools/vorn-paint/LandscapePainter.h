#pragma once
// The demo's painted landscape: an evening sky with the sun, layered hills, a
// lake that mirrors them, a meadow with trees and a house. The same pixels
// for the same size on every run and every machine.
#include "platform/graphics/Image.h"

namespace vorn::paint {

// Laid out for 1024 x 768 and scaled to the size asked for.
platform::gfx::Image PaintLandscape(int width, int height);

}  // namespace vorn::paint
