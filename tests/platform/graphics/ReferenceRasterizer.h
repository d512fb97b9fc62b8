#pragma once
// A slow rasterizer written plainly, pixel by pixel in double precision, from
// the rules the device documents: vertices snapped to 1/256 pixel, pixel
// centres at integers, the top-left rule, texel centres at (i + 0.5) / size,
// 1/256 filter weights, rounded 8-bit products. The fast rasterizer must
// agree with it within 1 per channel.
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/RasterSpans.h"

namespace vorn::test {

struct RefVertex {
    double x, y;
    uint32_t diffuse;
    double u, v;  // both stages read the same coordinates
};

struct RefStage {
    uint32_t colorOp = 1, colorArg1 = 2, colorArg2 = 1;  // D3DTOP_*, D3DTA_*
    uint32_t alphaOp = 1, alphaArg1 = 2, alphaArg2 = 1;
    const platform::gfx::Image* texture = nullptr;  // sampled pixels; null: opaque white
    bool linear = false;
};

struct RefState {
    RefStage stages[2];
    platform::gfx::BlendMode blend = platform::gfx::BlendMode::Normal;
};

void ReferenceTriangle(platform::gfx::Image& target, const RefState& state, const RefVertex& a, const RefVertex& b,
                       const RefVertex& c);

}  // namespace vorn::test
