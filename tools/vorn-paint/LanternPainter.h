#pragma once
// A hanging lantern, 64 x 96 on a transparent background: a ring to hang it
// by, an iron cap, a glass body glowing round its flame and an iron base.
// The ring's centre, (32, 7), is the point it swings about.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kLanternWidth = 64;
constexpr int kLanternHeight = 96;

platform::gfx::Image PaintLantern();

}  // namespace vorn::paint
