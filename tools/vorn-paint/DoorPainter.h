#pragma once
// The study's door, 96 x 176 with an arched top, in two states: closed (a
// panelled door with a brass knob) and open (the door swung inwards, a narrow
// edge on the left, and a lamp-lit corridor beyond). Outside the arch the
// pictures are transparent.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kDoorWidth = 96;
constexpr int kDoorHeight = 176;

platform::gfx::Image PaintDoor(bool open);

}  // namespace vorn::paint
