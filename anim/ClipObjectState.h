#pragma once
#include "core/Poly.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::misc::anim {

// Mirror bits of a clip object's and a clip's flip flags.
enum ClipFlip { FlipHorizontal = 1, FlipVertical = 2 };

// How a clip object looks at one key: a plain value, copied whole.
struct CClipObjectState {
    Vector<float> Pos;
    // Position along the object's path, 0..1 of its length.
    float Coef = 0;
    misc::Poly<4> Poly;
    // Radians.
    float Angle = 0;
    graphics::Color Color;
    int FlipFlags = 0;
};

}  // namespace vorn::misc::anim
