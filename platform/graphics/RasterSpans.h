#pragma once
// Row kernels of the rasterizer, on 0xAARRGGBB pixels. Every product of two
// 8-bit values is rounded to nearest (Mul255), filters weigh in 1/256 steps,
// and the SSE2 loops compute exactly what their scalar tails compute.
#include <cstddef>
#include <cstdint>

namespace platform::gfx {

// How a source pixel s with alpha a lands on a target pixel d (per channel,
// alpha included): Replace d = s; Normal d = (s·a + d·(255 − a)) / 255;
// Additive d = min(255, d + s·a / 255).
enum class BlendMode : uint8_t { Replace, Normal, Additive };

// One mip level of a texture as sampled: 0xAARRGGBB pixels.
struct TextureLevel {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t pitch = 0;
};

// Rounds a · b / 255 to nearest for a, b in 0..255 (x / 255 for x up to 65025).
inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}
inline uint32_t Mul255(uint32_t a, uint32_t b)
{
    return Div255(a * b);
}

// n / d rounded toward negative infinity, for d > 0.
inline int64_t FloorDiv(int64_t n, int64_t d)
{
    int64_t q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}
// Mul255 on each channel of two pixels.
inline uint32_t ModulateColor(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Mul255((a >> shift) & 0xFF, (b >> shift) & 0xFF) << shift;
    return out;
}

void FillSpan(BlendMode mode, uint32_t* target, uint32_t count, uint32_t color);
void BlendSpan(BlendMode mode, uint32_t* target, const uint32_t* source, uint32_t count);

// BlendSpan of (source | orMask) × color.
void BlendModulatedSpan(BlendMode mode, uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color,
                        uint32_t orMask);
// out = (source | orMask) × color per channel.
void ModulateSpan(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t color, uint32_t orMask);
// out = (a | orMask) × b per channel.
void ModulateSpans(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t orMask);
// out = (a · (256 − weight) + b · weight + 128) / 256 per channel.
void LerpSpans(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t weight);
// Colours interpolated in 16.16 per channel (blue, green, red, alpha), rounded and clamped.
void GouraudSpan(uint32_t* out, uint32_t count, const int32_t start[4], const int32_t step[4], uint32_t orMask);

// Samples count pixels of a level with clamp addressing at texel coordinates
// s, t (32.32 fixed point, texel centres at integers) stepping by ds, dt
// (wrapping past the end of the run). Bilinear: the
// two rows are blended by the 8-bit fraction of t first, then the two
// columns by that of s. Point: the texel nearest. Returns out, or a pointer
// into the level itself when the run is an exact 1:1 copy of texels.
const uint32_t* SampleSpan(const TextureLevel& level, bool linear, int64_t s, int64_t t, int64_t ds, int64_t dt,
                           uint32_t count, uint32_t* out);

// Where the processor has AVX2, wider loops do the fronts of runs to the same
// pixels. Off, the SSE2 loops do everything, so that tests can hold both alike.
void SetWideKernels(bool enabled);

}  // namespace platform::gfx
