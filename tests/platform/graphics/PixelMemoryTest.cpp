#include "platform/graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using platform::gfx::PixelMemory;

// Every byte of a block of any size is the caller's; a block of 1.5 MB or
// more is mapped on a huge-page boundary, a smaller one starts on 64 bytes;
// a block that says it reads as zero does; moves and swaps carry the blocks.
TEST(PixelMemory, BlocksOfEverySizeHoldTheirBytes)
{
    constexpr size_t kHuge = size_t(2) << 20;
    for (const size_t bytes :
         {size_t(16), 3 * kHuge / 4 - 1, 3 * kHuge / 4, kHuge - 1, kHuge, 3 * kHuge / 2, 5 * kHuge + 1}) {
        SCOPED_TRACE(bytes);
        PixelMemory memory(bytes);
        ASSERT_TRUE(memory);
        const uintptr_t at = reinterpret_cast<uintptr_t>(memory.get());
        if (bytes < 3 * kHuge / 4) EXPECT_EQ(at % 64, 0u);
        else EXPECT_EQ(at % kHuge, 0u);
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

// Small blocks share huge-page slabs: a fresh one reads as zero and says so,
// blocks never overlap, a block given back serves the next that fits at its
// place with its old bytes, and holes next to each other serve as one.
TEST(PixelMemory, SmallBlocksShareSlabsAndTheirHoles)
{
    // A length no other test uses.
    const size_t bytes = 96 * 1024 + 3;
    // More than a slab holds: some of them come from memory never handed out.
    std::vector<PixelMemory> blocks;
    for (int i = 0; i < 24; ++i) blocks.emplace_back(bytes);
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const PixelMemory& block) { return block.CameZeroed(); }));
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(blocks[i]);
        if (blocks[i].CameZeroed()) {
            EXPECT_EQ(std::count(blocks[i].get(), blocks[i].get() + bytes, 0), long(bytes));
        }
        std::memset(blocks[i].get(), int(0x10 + i), bytes);
    }
    uint8_t* const third = blocks[3].get();
    blocks[3] = PixelMemory();
    PixelMemory again(bytes);
    EXPECT_EQ(again.get(), third);
    EXPECT_FALSE(again.CameZeroed());
    EXPECT_EQ(again.get()[0], 0x13);

    uint8_t* const second = blocks[2].get();
    again = PixelMemory();
    blocks[4] = PixelMemory();
    blocks[2] = PixelMemory();
    PixelMemory joined(3 * bytes);
    EXPECT_EQ(joined.get(), second);
    std::memset(joined.get(), 0x7F, 3 * bytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(std::count(blocks[i].get(), blocks[i].get() + bytes, uint8_t(0x10 + i)), long(bytes));
    }
}

#if defined(__SANITIZE_ADDRESS__)
// A write past the end of a block in a slab is caught as one past a heap block is.
TEST(PixelMemoryDeathTest, AWritePastASharedBlockIsCaught)
{
    const size_t bytes = 5000;
    EXPECT_DEATH(
        {
            PixelMemory block(bytes);
            block.get()[bytes] = 1;
        },
        "AddressSanitizer");
}
#endif
