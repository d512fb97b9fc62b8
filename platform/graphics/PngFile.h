#pragma once
// Reading and writing PNG files (8 bits per channel), for saving the headless
// back buffer and for golden pictures.
#include <string>

#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/Image.h"

namespace platform::gfx {

// With alpha the file is RGBA, otherwise RGB. False when it cannot be written.
bool WritePng(const std::string& path, const Image& image, bool alpha);
// Any PNG of at most kMaxSurfaceSide pixels a side, converted to 0xAARRGGBB
// (opaque when the file has no alpha). False, with the image untouched, for
// anything else, a damaged file, or when the pixels do not fit in memory.
bool ReadPng(const std::string& path, Image& image);

// The pixels of a surface as sampled (see ExpandRow), through a read-only lock.
Result CaptureSurface(DeviceSurface& surface, Image& image);
// Captures a surface and writes it, with alpha for formats that have it.
Result SaveSurfacePng(DeviceSurface& surface, const std::string& path);

}  // namespace platform::gfx
