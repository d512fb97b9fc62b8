#pragma once
// The engine's own GIF reader: the first image of a GIF 87a or 89a file, with
// the transparent index of a graphic control extension as pixels 0. Damaged
// image data leaves the pixels it could not decode 0.
#include <cstddef>
#include <cstdint>

#include "graphics/ImageBuffer.h"

namespace vorn::misc::imagelib {

// False when the header, the colour tables or the image descriptor are
// missing or broken, or the image is larger than a buffer may be.
bool ReadGif(const uint8_t* data, size_t size, ImageBuffer& image);

}  // namespace vorn::misc::imagelib
