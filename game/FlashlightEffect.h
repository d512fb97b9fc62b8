#pragma once

namespace vorn::graphics {
class CAnimatedTexture;
class CRenderer;
}  // namespace vorn::graphics

namespace tesk {

// The vertex the flashlight hands to the device: pre-transformed position,
// two colours and two coordinate pairs (40 bytes).
struct FlashlightVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    unsigned diffuse = 0xFFFFFFFF;
    unsigned specular = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Draws the overlay (the first tile of its frame 0) over the rectangle from
// (0, 0) to its size, in one pass of two texture stages: its colours are kept
// and its alpha is multiplied by the light's (also tile 0 of frame 0), which
// lies at its own size centred on (x, y), so the overlay is not drawn where
// the light is clear. A missing texture, frame or tile, or a light of width
// or height 0, draws nothing and logs a "graphics" warning.
void RenderFlashlightEffect(vorn::graphics::CRenderer& renderer, const vorn::graphics::CAnimatedTexture* overlay,
                            const vorn::graphics::CAnimatedTexture* light, float x, float y);

}  // namespace tesk
