#pragma once
// A picture in memory: rows of 0xAARRGGBB pixels without padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gfx {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace platform::gfx
