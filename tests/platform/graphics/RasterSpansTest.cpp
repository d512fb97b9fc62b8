#include <gtest/gtest.h>

#include <cmath>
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

namespace {

// Runs of clear, opaque and translucent pixels, a few of each kind in turn.
std::vector<uint32_t> MixedAlpha(uint32_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = (i / 11) % 3, color = random();
        pixels[i] = kind == 0 ? color & 0x00FFFFFFu : (kind == 1 ? color | 0xFF000000u : color);
    }
    return pixels;
}

// What a kernel writes with the AVX2 loops allowed (where the processor has
// them) and with the SSE2 loops alone.
template <class Kernel>
void ExpectWideAsNarrow(const char* what, Kernel&& kernel)
{
    std::vector<uint32_t> wide, narrow;
    SetWideKernels(true);
    kernel(wide);
    SetWideKernels(false);
    kernel(narrow);
    SetWideKernels(true);
    EXPECT_EQ(wide, narrow) << what;
}

}  // namespace

// The AVX2 loops do the same arithmetic per pixel as the SSE2 ones: every
// kernel gives the same pixels either way, whatever the run's length.
TEST(RasterSpans, WideLoopsGiveTheNarrowLoopsPixels)
{
    constexpr int32_t kWidth = 37, kHeight = 29;
    const std::vector<uint32_t> texels = MixedAlpha(kWidth * kHeight, 41);
    const TextureLevel level{reinterpret_cast<const uint8_t*>(texels.data()), kWidth, kHeight, kWidth * 4};
    const std::vector<uint32_t> background = MixedAlpha(80, 42), source = MixedAlpha(80, 43);
    const uint32_t counts[] = {1, 7, 8, 13, 16, 31, 64, 77};

    for (const uint32_t count : counts) {
        for (const BlendMode mode : {BlendMode::Normal, BlendMode::Additive}) {
            for (const uint32_t color : {0x80C04020u, 0xFF3366FFu, 0x00FFFFFFu}) {
                ExpectWideAsNarrow("fill", [&](std::vector<uint32_t>& out) {
                    out = background;
                    FillSpan(mode, out.data(), count, color);
                });
                ExpectWideAsNarrow("modulated blend", [&](std::vector<uint32_t>& out) {
                    out = background;
                    BlendModulatedSpan(mode, out.data(), source.data(), count, color, 0xFF000000u);
                });
            }
            ExpectWideAsNarrow("blend", [&](std::vector<uint32_t>& out) {
                out = background;
                BlendSpan(mode, out.data(), source.data(), count);
            });
        }
    }

    struct Case {
        const char* what;
        double s, t, ds, dt;  // texels
    };
    const Case cases[] = {
        {"turned, inside", 4.3, 3.7, 0.41, 0.29},
        {"turned the other way, inside", 30.2, 20.9, -0.37, -0.21},
        {"turned, across every edge", -3.1, 25.4, 0.93, -0.88},
        {"shrunk along a row", 0.6, 11.25, 1.7, 0},
        {"enlarged along a row, on the last row", 2.2, 28.0, 0.35, 0},
        {"mirrored along a row", 35.4, 5.5, -0.6, 0},
        {"one texel apart", 1.25, 6.75, 1, 0},
        {"one texel apart, halfway both ways", 0.5, 17.5, 1, 0},
    };
    for (const Case& c : cases) {
        for (const uint32_t count : counts) {
            const auto fixed = [](double v) { return int64_t(std::llround(v * 4294967296.0)); };
            ExpectWideAsNarrow(c.what, [&](std::vector<uint32_t>& out) {
                std::vector<uint32_t> run(count);
                const uint32_t* sampled =
                    SampleSpan(level, true, fixed(c.s), fixed(c.t), fixed(c.ds), fixed(c.dt), count, run.data());
                out.assign(sampled, sampled + count);
            });
        }
    }
}
