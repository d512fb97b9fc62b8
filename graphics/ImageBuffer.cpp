#include "graphics/ImageBuffer.h"

#include <new>

namespace vorn::misc::imagelib {

bool ImageBuffer::Allocate(int width, int height)
{
    Empty();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        Clear();
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!Pixels || Capacity < count) {
        Clear();
        Pixels.reset(new (std::nothrow) uint32_t[count]);
        if (!Pixels) return false;
        Capacity = count;
    }
    Width = width;
    Height = height;
    return true;
}

void ImageBuffer::Empty()
{
    Width = 0;
    Height = 0;
}

void ImageBuffer::Clear()
{
    Pixels.reset();
    Capacity = 0;
    Empty();
}

}  // namespace vorn::misc::imagelib
