#include "platform/graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using platform::gfx::PixelMemory;

// Every byte of a block of any size is the caller's; a mapped block starts on
// a huge-page boundary and reads as zero when fresh; moves and swaps carry
// the blocks.
TEST(PixelMemory, BlocksOfEverySizeHoldTheirBytes)
{
    constexpr size_t kHuge = size_t(2) << 20;
    for (const size_t bytes : {size_t(16), kHuge - 1, kHuge, 3 * kHuge / 2, 5 * kHuge + 1}) {
        SCOPED_TRACE(bytes);
        PixelMemory memory(bytes);
        ASSERT_TRUE(memory);
        if (bytes < kHuge) EXPECT_FALSE(memory.CameZeroed());
        else EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.get()) % kHuge, 0u);
        if (memory.CameZeroed()) {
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

// A mapped block given back is handed out again for the next block of its
// length, with its old bytes and said to be so; one larger than all that is
// kept goes back to the system.
TEST(PixelMemory, BlocksGivenBackServeTheNextOfTheirLength)
{
    constexpr size_t kHuge = size_t(2) << 20;
    // A length no other test uses.
    const size_t bytes = 7 * kHuge + 5;
    PixelMemory first(bytes);
    uint8_t* const data = first.get();
    std::memset(data, 0x5A, bytes);
    first = PixelMemory();
    PixelMemory second(bytes);
    EXPECT_EQ(second.get(), data);
    EXPECT_FALSE(second.CameZeroed());
    std::memset(second.get(), 0x3C, bytes);
    PixelMemory third(bytes);
    EXPECT_NE(third.get(), data);
    EXPECT_TRUE(third.CameZeroed());

    const size_t huge = 40 * kHuge;
    PixelMemory big(huge);
    big = PixelMemory();
    EXPECT_TRUE(PixelMemory(huge).CameZeroed());
}
