#include "platform/graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using platform::gfx::PixelMemory;

// Every byte of a block of any size is the caller's; a mapped block starts on
// a huge-page boundary and reads as zero; moves and swaps carry the blocks.
TEST(PixelMemory, BlocksOfEverySizeHoldTheirBytes)
{
    constexpr size_t kHuge = size_t(2) << 20;
    for (const size_t bytes : {size_t(16), kHuge - 1, kHuge, 3 * kHuge / 2, 5 * kHuge + 1}) {
        SCOPED_TRACE(bytes);
        PixelMemory memory(bytes);
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory.CameZeroed(), bytes >= kHuge);
        if (memory.CameZeroed()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.get()) % kHuge, 0u);
            size_t nonZero = 0;
            for (size_t i = 0; i < bytes; ++i) nonZero += memory.get()[i] != 0;
            EXPECT_EQ(nonZero, 0u);
        }
        std::memset(memory.get(), 0xC3, bytes);
        uint8_t* const data = memory.get();
        PixelMemory moved(std::move(memory));
        EXPECT_FALSE(memory);
        EXPECT_EQ(moved.get(), data);
        PixelMemory other(16);
        moved.swap(other);
        EXPECT_EQ(other.get(), data);
        EXPECT_EQ(other.get()[bytes - 1], 0xC3);
        other = PixelMemory(8);
        EXPECT_NE(other.get(), data);
    }
}
