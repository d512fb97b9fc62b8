#pragma once
// A decoded picture: width x height 0xAARRGGBB words, rows top to bottom
// without padding, always in the surfaces' A8R8G8B8 format.
#include <cstdint>
#include <memory>

#include "graphics/Surface.h"

namespace vorn::misc::imagelib {

struct ImageBuffer {
    // Larger sides come from broken or hostile headers, never from game art.
    static constexpr int kMaxSide = 16384;

    int Width = 0;
    int Height = 0;
    std::unique_ptr<uint32_t[]> Pixels;
    int PixelFormat = graphics::PF_A8R8G8B8;

    // Makes width x height pixels set to 0; false (and the buffer left empty)
    // for a side outside 1..kMaxSide or when the memory cannot be had.
    bool Allocate(int width, int height);
    void Clear();
};

}  // namespace vorn::misc::imagelib
