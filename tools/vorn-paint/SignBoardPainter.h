#pragma once
// A wooden sign board, 200 x 60, to carry a caption: three planks in a dark
// frame with rounded corners and a nail in each corner. Drawn as a nine-slice
// box (corners of 66 x 20), its middle column repeats every 68 pixels and its
// middle band is one plank, so a larger board tiles without seams.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kSignBoardWidth = 200;
constexpr int kSignBoardHeight = 60;

platform::gfx::Image PaintSignBoard();

}  // namespace vorn::paint
