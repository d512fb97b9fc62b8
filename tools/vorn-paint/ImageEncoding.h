#pragma once
// PNG and JPEG files in memory from 0xAARRGGBB pictures, through libpng and
// libjpeg with fixed settings, so the same pixels give the same bytes.
#include <cstdint>
#include <vector>

#include "platform/graphics/Image.h"

namespace vorn::paint {

// RGBA with alpha, else RGB. Empty on failure.
std::vector<uint8_t> EncodePng(const platform::gfx::Image& image, bool alpha);
// Baseline JPEG, 4:2:0, the exact integer DCT. Empty on failure.
std::vector<uint8_t> EncodeJpeg(const platform::gfx::Image& image, int quality);

}  // namespace vorn::paint
