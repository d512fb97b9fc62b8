#pragma once
// A decoded picture: width x height 0xAARRGGBB words, rows top to bottom
// without padding, always in the surfaces' A8R8G8B8 format.
#include <cstdint>
#include <memory>

#include "graphics/RowTarget.h"
#include "graphics/Surface.h"

namespace vorn::misc::imagelib {

struct ImageBuffer final : CRowTarget {
    // Larger sides come from broken or hostile headers, never from game art.
    static constexpr int kMaxSide = 16384;

    int Width = 0;
    int Height = 0;
    std::unique_ptr<uint32_t[]> Pixels;
    int PixelFormat = graphics::PF_A8R8G8B8;

    // Makes room for width x height pixels, reusing the block the buffer holds
    // when it is large enough. The pixels are left as they are: a decoder
    // writes every one of them. False (and the buffer left empty) for a side
    // outside 1..kMaxSide or when the memory cannot be had.
    bool Allocate(int width, int height);
    // 0 x 0, the block kept for the next Allocate.
    void Empty();
    // 0 x 0 without pixels.
    void Clear();
    // Opens the target at this size and copies the rows into it; false when
    // the target refuses them.
    bool CopyTo(CRowTarget& target) const;

    // Number of pixels the block holds.
    size_t Capacity = 0;

protected:
    // A decoder writes the buffer's rows, packed; a failed decode clears it.
    uint8_t* Place(int width, int height, size_t& stride) override;
    void Drop() override { Clear(); }
};

}  // namespace vorn::misc::imagelib
