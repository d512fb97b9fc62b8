#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/graphics/RasterSpans.h"

using namespace platform::gfx;

// Bilinear runs one texel apart along a row take a path of their own; each of
// their pixels equals the same pixel sampled alone by the general sampler.
TEST(RasterSpans, BilinearRunsOneTexelApartMatchPixelsSampledAlone)
{
    constexpr int32_t kWidth = 23, kHeight = 9;
    std::mt19937 random(31);
    std::vector<uint32_t> texels(kWidth * kHeight);
    for (uint32_t& p : texels) p = random();
    const TextureLevel level{reinterpret_cast<const uint8_t*>(texels.data()), kWidth, kHeight, kWidth * 4};
    const int64_t one = int64_t(1) << 32;

    struct Case {
        double s, t;  // texels
        uint32_t count;
    };
    const Case cases[] = {
        {3.5, 4.5, 13},    // halfway both ways
        {0.5, 7.5, 21},    // halfway, up to the last column
        {-2.5, 2.5, 27},   // halfway, clamped at both ends
        {2.5, 8.5, 17},    // halfway, below the last row
        {4.5, 3.25, 11},   // halfway across only
        {1.75, 5.5, 18},   // halfway down only
        {0.3, 1.6, 22},    // anywhere
        {5.0, 2.0, 7},     // on texel centres
        {-3.9, -1.2, 30},  // clamped all round
        {6.5, 6.5, 1},     // single pixels and short tails
        {6.5, 6.5, 3},    {6.1, 0.7, 5},
    };
    for (const Case& c : cases) {
        const int64_t s = int64_t(c.s * 256) * (one >> 8), t = int64_t(c.t * 256) * (one >> 8);
        std::vector<uint32_t> run(c.count);
        const uint32_t* sampled = SampleSpan(level, true, s, t, one, 0, c.count, run.data());
        for (uint32_t i = 0; i < c.count; ++i) {
            // A step of one 2^32nd of a texel down takes the general sampler.
            uint32_t alone = 0;
            const uint32_t expected = *SampleSpan(level, true, s + one * i, t, 0, 1, 1, &alone);
            ASSERT_EQ(sampled[i], expected) << "s " << c.s << " t " << c.t << " pixel " << i;
        }
    }
}
