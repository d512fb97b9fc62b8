/*
 * Manages the reusable pixel block of a decoded picture. Allocate keeps a block that is large
 * enough and replaces a smaller one. Place lets a decoder write packed rows straight into the
 * block. CopyTo hands the finished rows to another row target. Empty drops only the size, while
 * Clear also frees the block.
 */
#include "graphics/ImageBuffer.h"

#include <cstring>
#include <new>

namespace vorn::misc::imagelib {

bool ImageBuffer::Allocate(int width, int height)
{
    // The size is reset first, so every failure below leaves the buffer at 0 x 0.
    Empty();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        Clear();
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Reuse example: a 100 x 100 block (capacity 10000) serves Allocate(50, 80) = 4000 pixels
    // unchanged, while Allocate(200, 100) = 20000 frees it first, so old and new blocks never
    // coexist and a failed new leaves capacity 0.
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

uint8_t* ImageBuffer::Place(int width, int height, size_t& stride)
{
    if (!Allocate(width, height)) return nullptr;
    // The rows are packed words, so the stride is exactly four bytes per pixel.
    stride = static_cast<size_t>(width) * 4;
    return reinterpret_cast<uint8_t*>(Pixels.get());
}

bool ImageBuffer::CopyTo(CRowTarget& target) const
{
    size_t stride = 0;
    // Without pixels the target is never opened.
    uint8_t* rows = Pixels ? target.Open(Width, Height, stride) : nullptr;
    if (!rows) return false;
    for (int y = 0; y < Height; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * stride, Pixels.get() + static_cast<size_t>(y) * Width,
                    static_cast<size_t>(Width) * 4);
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
