#pragma once
#include <cstdint>

namespace vorn::graphics {
class CTexture;
}

namespace hobe {

// Reads the picture pixel at (u, v) of a frame for the hit tests, from the
// frame's system-memory copy. The copy of the tile under the point is made
// and filled only when it is missing; false when u or v is not a finite
// number within the int range, or no pixel lies there.
bool ReadTexturePixel(const vorn::graphics::CTexture* frame, double u, double v, uint32_t& pixel);

}  // namespace hobe
