#pragma once
// A soft round particle: white, opaque in the middle and fading to nothing at
// the rim, 32 x 32, for the demo's particle effects to tint.
#include "platform/graphics/Image.h"

namespace vorn::paint {

constexpr int kParticleSide = 32;

platform::gfx::Image PaintParticle();

}  // namespace vorn::paint
