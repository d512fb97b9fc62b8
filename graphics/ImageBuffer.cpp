#include "graphics/ImageBuffer.h"

#include <new>

namespace vorn::misc::imagelib {

bool ImageBuffer::Allocate(int width, int height)
{
    Clear();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Pixels.reset(new (std::nothrow) uint32_t[count]());
    if (!Pixels) return false;
    Width = width;
    Height = height;
    return true;
}

void ImageBuffer::Clear()
{
    Pixels.reset();
    Width = 0;
    Height = 0;
}

}  // namespace vorn::misc::imagelib
