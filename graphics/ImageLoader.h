#pragma once
// Image files by path: the decoder is chosen by the extension (".png", ".jpg",
// ".gif", ".tga", in any case), a path without extension takes the first of
// them that exists, and a picture may take its alpha from a mask image named
// "_" + name or name + "_" beside it.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/ImageBuffer.h"

namespace vorn::misc::imagelib {

// With alphaMask, a mask of the image's exact size gives every pixel its alpha
// from the mask's blue channel; the result is the image's own success.
bool LoadImageFile(const std::wstring& path, ImageBuffer& image, bool alphaMask);
// The same with the alpha mask, into any target: a picture without a mask is
// decoded straight into it, one with a mask goes through a buffer.
bool LoadImageInto(const std::wstring& path, CRowTarget& target);
// The size alone; fails for GIF and TGA files, which must be decoded for it.
bool GetImageSize(const std::wstring& path, int& width, int& height);

}  // namespace vorn::misc::imagelib
