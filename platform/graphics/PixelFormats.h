#pragma once
// The five surface pixel formats of the device and their conversion to the
// 32-bit 0xAARRGGBB pixels the rasterizer samples.
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

namespace platform::gfx {

enum class SurfaceFormat : uint8_t { R5G6B5 = 0, A1R5G5B5 = 1, A4R4G4B4 = 2, A8R8G8B8 = 3, X8R8G8B8 = 4 };

// The format whose masks and bit count the description gives; false for any other.
bool FormatFromDesc(const PixelFormatDesc& desc, SurfaceFormat& format);
PixelFormatDesc FormatDesc(SurfaceFormat format);
uint32_t BytesPerPixel(SurfaceFormat format);
bool HasAlpha(SurfaceFormat format);

// One row of native pixels as sampled: narrow channels are widened by
// repeating their high bits (31 -> 255), formats without alpha are opaque.
void ExpandRow(SurfaceFormat format, const void* source, uint32_t* destination, uint32_t width);

}  // namespace platform::gfx
