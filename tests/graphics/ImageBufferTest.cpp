/*
 * Checks ImageBuffer's allocation rules: Allocate reuses its block, without clearing it, whenever
 * the new size fits the capacity, and grows it otherwise. Empty zeroes the sides but keeps the
 * block, while a zero, negative or oversized side, or Clear, frees the block and resets the
 * capacity to zero.
 */
#include <gtest/gtest.h>

#include "graphics/ImageBuffer.h"

using vorn::misc::imagelib::ImageBuffer;

TEST(ImageBuffer, AllocateKeepsABlockLargeEnoughWithoutClearingIt)
{
    ImageBuffer image;
    ASSERT_TRUE(image.Allocate(8, 8));
    const uint32_t* block = image.Pixels.get();
    // A marker value that must survive every reuse of the block.
    image.Pixels[0] = 0xDEADBEEFu;

    struct Case {
        const char* name;
        int width, height;
    } const cases[] = {{"same size", 8, 8}, {"fewer pixels", 4, 2}, {"other shape", 16, 4}};
    for (const Case& c : cases) {
        ASSERT_TRUE(image.Allocate(c.width, c.height)) << c.name;
        EXPECT_EQ(image.Pixels.get(), block) << c.name;
        EXPECT_EQ(image.Pixels[0], 0xDEADBEEFu) << c.name;
        EXPECT_EQ(image.Width, c.width) << c.name;
        EXPECT_EQ(image.Height, c.height) << c.name;
    }

    // 72 pixels exceed the 64 held, so the capacity must grow to at least 72.
    ASSERT_TRUE(image.Allocate(9, 8));
    EXPECT_GE(image.Capacity, 72u);
}

TEST(ImageBuffer, EmptyKeepsTheBlockAndClearOrABadSideFreesIt)
{
    ImageBuffer image;
    ASSERT_TRUE(image.Allocate(4, 4));
    image.Empty();
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 0);
    EXPECT_NE(image.Pixels, nullptr);

    // A zero side, a negative side and one past kMaxSide must each fail and free the block.
    for (const auto& [width, height] : {std::pair{0, 4}, {4, -1}, {ImageBuffer::kMaxSide + 1, 1}}) {
        ASSERT_TRUE(image.Allocate(4, 4));
        EXPECT_FALSE(image.Allocate(width, height)) << width << "x" << height;
        EXPECT_EQ(image.Pixels, nullptr);
        EXPECT_EQ(image.Capacity, 0u);
        EXPECT_EQ(image.Width, 0);
    }

    ASSERT_TRUE(image.Allocate(4, 4));
    image.Clear();
    EXPECT_EQ(image.Pixels, nullptr);
    EXPECT_EQ(image.Capacity, 0u);
}
