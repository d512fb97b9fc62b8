/*
 * Compares a drawn image with a PNG pixel for pixel, or rewrites the PNG when VORN_UPDATE_GOLDEN
 * is set in the environment.
 */
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graphics/PngFile.h"

namespace vorn::test {

using platform::gfx::Image;

void ExpectGoldenFile(const Image& image, const std::string& path)
{
    if (std::getenv("VORN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(platform::gfx::WritePng(path, image, false)) << path;
        return;
    }
    Image golden;
    ASSERT_TRUE(platform::gfx::ReadPng(path, golden)) << "missing golden picture " << path;
    // A size mismatch ends the check before any pixel is compared.
    ASSERT_EQ(golden.width, image.width);
    ASSERT_EQ(golden.height, image.height);
    int differing = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // Every differing pixel is counted, but the post-increment reports only those seen
            // while the count is 0 to 4, so the first five.
            if (golden.At(x, y) != image.At(x, y) && differing++ < 5)
                ADD_FAILURE() << path << " differs at " << x << "," << y << ": " << std::hex << image.At(x, y)
                              << " instead of " << golden.At(x, y);
        }
    }
    EXPECT_EQ(differing, 0) << path;
}

}  // namespace vorn::test
