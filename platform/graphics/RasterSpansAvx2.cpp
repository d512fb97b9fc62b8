/*
 * AVX2 counterparts of the span kernels, chosen at run time through HasAvx2, whose answer is
 * computed once and cached. Channels are widened from bytes to 16-bit lanes, multiplied, and
 * divided by 255 with the same rounding as the scalar Div255, then packed back with saturation.
 * The four blend entry points share BlendRun and differ only in the fetch functor that produces
 * source pixels. The samplers keep 32.32 coordinates of four pixels in 64-bit lanes and build four
 * bilinear pixels per iteration. Each entry point handles only whole groups of its width (8 or 4
 * pixels) and returns the count it wrote.
 */
#include "platform/graphics/RasterSpansAvx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace platform::gfx::avx2 {

bool HasAvx2()
{
    // The static local is initialised once, thread-safely, so later calls read only the cached
    // flag.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace platform::gfx::avx2

// The functions below are compiled for AVX2 and run only where HasAvx2 says
// so; everything above stays plain x86-64.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace platform::gfx::avx2 {

namespace {

inline __m256i Load(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint32_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

inline __m256i Broadcast16(int v)
{
    return _mm256_set1_epi16(static_cast<short>(v));
}

// Expects t already biased by 128, so (t + t/256) / 256 equals the scalar Div255. Example: 255·255
// + 128 = 65153; 65153 >> 8 = 254; 65407 >> 8 = 255. The sum stays below 65536, and the logical
// shifts treat lanes as unsigned.
inline __m256i Div255Biased(__m256i t)
{
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

inline __m256i Mul255x16(__m256i a, __m256i b)
{
    // Operands are at most 255, so the product (at most 65025) plus the bias fits an unsigned
    // 16-bit lane.
    return Div255Biased(_mm256_add_epi16(_mm256_mullo_epi16(a, b), Broadcast16(128)));
}

inline __m256i BroadcastAlpha(__m256i v)
{
    // After widening, each pixel occupies four words (blue, green, red, alpha), so selector 0xFF
    // copies word 3, the alpha, over all four words of that pixel.
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

inline __m256i BlendNormal8(__m256i d, __m256i s)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = Broadcast16(255);
    const __m256i bias = Broadcast16(128);
    __m256i out[2];
    for (int half = 0; half < 2; ++half) {
        // Unpacking works per 128-bit lane: the low half holds pixels 0, 1, 4, 5 and the high half
        // 2, 3, 6, 7. packus restores the same order, so the pixels return to their places.
        const __m256i s16 = half ? _mm256_unpackhi_epi8(s, zero) : _mm256_unpacklo_epi8(s, zero);
        const __m256i d16 = half ? _mm256_unpackhi_epi8(d, zero) : _mm256_unpacklo_epi8(d, zero);
        const __m256i a = BroadcastAlpha(s16);
        // The two weights a and 255 − a sum to 255, so the total is at most 65025 + 128 and cannot
        // wrap.
        const __m256i t = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, _mm256_sub_epi16(full, a))), bias);
        out[half] = Div255Biased(t);
    }
    return _mm256_packus_epi16(out[0], out[1]);
}

inline __m256i Premultiply8(__m256i s)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(s, zero);
    const __m256i hi = _mm256_unpackhi_epi8(s, zero);
    // Used by additive blending: each channel, alpha included, becomes s·a/255, matching Mul255 in
    // FillAdditive.
    return _mm256_packus_epi16(Mul255x16(lo, BroadcastAlpha(lo)), Mul255x16(hi, BroadcastAlpha(hi)));
}

inline __m256i Modulate8(__m256i a, __m256i b)
{
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(Mul255x16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                               Mul255x16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)));
}

struct Plain {
    const uint32_t* source;
    __m256i operator()(uint32_t i) const { return Load(source + i); }
};

struct Modulated {
    const uint32_t* source;
    __m256i color, mask;
    // The mask is ORed in before the per-channel product with color, as in the scalar
    // ModulateSpan.
    __m256i operator()(uint32_t i) const { return Modulate8(_mm256_or_si256(Load(source + i), mask), color); }
};

// Groups of eight: one all clear is skipped, one all opaque under normal
// blending is stored, any other is blended.
template <BlendMode Mode, typename Fetch>
uint32_t BlendRun(uint32_t* target, uint32_t count, const Fetch& fetch)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = fetch(i);
        // testz is true when every alpha byte is zero. Both blend formulas leave d unchanged at a
        // = 0 (d·255/255 rounds back to d), so the target is not touched.
        if (_mm256_testz_si256(s, alpha)) continue;
        // Each 32-bit lane compares equal only when its alpha is 255, and all 32 mask bits are set
        // only when all eight alphas are. Normal blending at a = 255 yields exactly s.
        if (Mode == BlendMode::Normal &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alpha), alpha)) == -1) {
            Store(target + i, s);
            continue;
        }
        const __m256i d = Load(target + i);
        Store(target + i, Mode == BlendMode::Additive ? _mm256_adds_epu8(d, Premultiply8(s)) : BlendNormal8(d, s));
    }
    return i;
}

// (a·(256 − w) + b·w + 128) / 256 per 16-bit lane, as a·256 + (b − a)·w.
inline __m256i Lerp16(__m256i a, __m256i b, __m256i w)
{
    // b − a may be negative, but the 16-bit lanes wrap, and the true sum is at most 255·256, so it
    // fits. Example: a = 10, b = 20, w = 128 gives 2560 + 1280 + 128 = 3968, and 3968 >> 8 = 15.
    const __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, Broadcast16(128)), 8);
}

// Four bilinear pixels A, B, C, D: r0 and r1 hold the (left, right) texels of
// rows 0 and 1, those of A and B in the low lane, of C and D in the high one;
// the rows blend by wyAC for A and C and wyBD for B and D, then the columns
// by wx (A and B in the low lane, C and D in the high one, four lanes each).
inline __m128i Bilinear4(__m256i r0, __m256i r1, __m256i wyAC, __m256i wyBD, __m256i wx)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i columnsAC = Lerp16(_mm256_unpacklo_epi8(r0, zero), _mm256_unpacklo_epi8(r1, zero), wyAC);
    const __m256i columnsBD = Lerp16(_mm256_unpackhi_epi8(r0, zero), _mm256_unpackhi_epi8(r1, zero), wyBD);
    // unpacklo_epi64 gathers the left texels of A and B in the low lane and of C and D in the high
    // lane; unpackhi gathers the right texels.
    const __m256i mixed =
        Lerp16(_mm256_unpacklo_epi64(columnsAC, columnsBD), _mm256_unpackhi_epi64(columnsAC, columnsBD), wx);
    // Packing puts A and B in 64-bit element 0 and C and D in element 2, and permute 0x08 moves
    // both into the low 128 bits in the order A, B, C, D.
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, mixed), 0x08));
}

inline __m128i LoadPair(const void* p)
{
    // Loads eight bytes: the texel at p and its right neighbour.
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}

// The texel pairs at a, b, c, d in the order Bilinear4 takes them.
inline __m256i Pairs(const void* a, const void* b, const void* c, const void* d)
{
    // set_m128i takes the high lane first, so a and b land in the low lane.
    return _mm256_set_m128i(_mm_unpacklo_epi64(LoadPair(c), LoadPair(d)), _mm_unpacklo_epi64(LoadPair(a), LoadPair(b)));
}

// Shuffles that spread the weight of each 32.32 coordinate (its byte 3) from
// 64-bit lanes to 16-bit ones: that of the first in a 128-bit lane over the
// whole lane, of the second over the whole lane, or the first over the low
// half and the second over the high one.
inline __m256i SpreadMask(int low, int high)
{
    // Byte 3 of a 32.32 value is the top byte of the fraction, that is, the 8-bit weight. An index
    // of -128 zeroes the upper byte of each word, so every word holds that weight zero-extended.
    return _mm256_setr_epi8(low, -128, low, -128, low, -128, low, -128, high, -128, high, -128, high, -128, high, -128,
                            low, -128, low, -128, low, -128, low, -128, high, -128, high, -128, high, -128, high, -128);
}

inline int32_t Whole(int64_t v)
{
    return static_cast<int32_t>(v >> 32);
}

inline int64_t Step(int64_t v, int64_t d)
{
    // Adds through uint64_t so that overflow wraps instead of being undefined, matching how the
    // scalar code steps.
    return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(d));
}

// Coordinates of four pixels in 64-bit lanes, and their step of four pixels.
inline __m256i Lanes(int64_t v, int64_t d)
{
    // set_epi64x lists lanes from the highest down, so lane k holds v + k·d.
    return _mm256_set_epi64x(Step(v, Step(d, Step(d, d))), Step(v, Step(d, d)), Step(v, d), v);
}
inline __m256i FourSteps(int64_t d)
{
    return _mm256_set1_epi64x(static_cast<int64_t>(static_cast<uint64_t>(d) * 4));
}

}  // namespace

uint32_t FillNormal(uint32_t* target, uint32_t count, uint32_t color)
{
    const uint32_t a = color >> 24;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
    // k holds c·a + 128 per channel, computed once for every pixel. c16 holds the colour twice per
    // 128-bit lane, once for each unpacked pixel.
    const __m256i k = _mm256_add_epi16(_mm256_mullo_epi16(c16, Broadcast16(static_cast<int>(a))), Broadcast16(128));
    const __m256i weight = Broadcast16(static_cast<int>(255 - a));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = Load(target + i);
        // Computes Div255(d·(255 − a) + c·a + 128) per channel, the normal blend with a constant
        // source.
        const __m256i lo = Div255Biased(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), weight), k));
        const __m256i hi = Div255Biased(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), weight), k));
        Store(target + i, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

uint32_t FillAdditive(uint32_t* target, uint32_t count, uint32_t color)
{
    const uint32_t a = color >> 24;
    uint32_t added = 0;
    // The colour is premultiplied once with the scalar Mul255, so each group of eight needs only a
    // saturating add.
    for (int c = 0; c < 32; c += 8) added |= Mul255((color >> c) & 0xFF, a) << c;
    const __m256i add = _mm256_set1_epi32(static_cast<int>(added));
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) Store(target + i, _mm256_adds_epu8(Load(target + i), add));
    return i;
}

uint32_t BlendNormal(uint32_t* target, const uint32_t* source, uint32_t count)
{
    return BlendRun<BlendMode::Normal>(target, count, Plain{source});
}

uint32_t BlendAdditive(uint32_t* target, const uint32_t* source, uint32_t count)
{
    return BlendRun<BlendMode::Additive>(target, count, Plain{source});
}

uint32_t BlendModulatedNormal(uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color, uint32_t orMask)
{
    const Modulated fetch{source, _mm256_set1_epi32(static_cast<int>(color)),
                          _mm256_set1_epi32(static_cast<int>(orMask))};
    return BlendRun<BlendMode::Normal>(target, count, fetch);
}

uint32_t BlendModulatedAdditive(uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color,
                                uint32_t orMask)
{
    const Modulated fetch{source, _mm256_set1_epi32(static_cast<int>(color)),
                          _mm256_set1_epi32(static_cast<int>(orMask))};
    return BlendRun<BlendMode::Additive>(target, count, fetch);
}

uint32_t SampleBilinearInside(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t count,
                              uint32_t* out)
{
    // mul_epu32 multiplies only the low 32 bits as unsigned, so a negative pitch or one above
    // INT32_MAX is refused by returning 0 pixels done.
    if (level.pitch < 0 || level.pitch > INT32_MAX) return 0;
    const uint8_t* row0 = level.pixels;
    const uint8_t* row1 = row0 + level.pitch;
    const __m256i pitch = _mm256_set1_epi64x(level.pitch);
    const __m256i spreadAC = SpreadMask(3, 3), spreadBD = SpreadMask(11, 11), spreadPair = SpreadMask(3, 11);
    __m256i sv = Lanes(s, ds), tv = Lanes(t, dt);
    const __m256i ds4 = FourSteps(ds), dt4 = FourSteps(dt);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Inside the level the whole parts are small and not negative: the
        // offsets are products of the low halves.
        alignas(32) int64_t at[4];
        // Byte offset = whole(t)·pitch + whole(s)·4. Example: s = 2.5, t = 3, pitch = 1024 gives
        // 3072 + 8 = 3080. The logical shift is correct only for non-negative whole parts.
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(tv, 32), pitch),
                                            _mm256_slli_epi64(_mm256_srli_epi64(sv, 32), 2)));
        const __m256i r0 = Pairs(row0 + at[0], row0 + at[1], row0 + at[2], row0 + at[3]);
        const __m256i r1 = Pairs(row1 + at[0], row1 + at[1], row1 + at[2], row1 + at[3]);
        const __m128i mixed = Bilinear4(r0, r1, _mm256_shuffle_epi8(tv, spreadAC), _mm256_shuffle_epi8(tv, spreadBD),
                                        _mm256_shuffle_epi8(sv, spreadPair));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mixed);
        sv = _mm256_add_epi64(sv, ds4);
        tv = _mm256_add_epi64(tv, dt4);
    }
    return i;
}

uint32_t SampleBilinearRow(const uint32_t* row0, const uint32_t* row1, int wy, int64_t s, int64_t ds, uint32_t count,
                           uint32_t* out)
{
    const __m256i spreadPair = SpreadMask(3, 11);
    const __m256i weight = Broadcast16(wy);
    __m256i sv = Lanes(s, ds);
    const __m256i ds4 = FourSteps(ds);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        int32_t x[4];
        for (int32_t& column : x) {
            // The scalar s follows the same wrapping steps as the lanes of sv, so the texel
            // columns and the weights stay in step.
            column = Whole(s);
            s = Step(s, ds);
        }
        const __m256i r0 = Pairs(row0 + x[0], row0 + x[1], row0 + x[2], row0 + x[3]);
        const __m256i r1 = Pairs(row1 + x[0], row1 + x[1], row1 + x[2], row1 + x[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Bilinear4(r0, r1, weight, weight, _mm256_shuffle_epi8(sv, spreadPair)));
        sv = _mm256_add_epi64(sv, ds4);
    }
    return i;
}

uint32_t SampleBilinearUnitStep(const uint32_t* row0, const uint32_t* row1, int wy, int64_t s, uint32_t count,
                                uint32_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    // With a step of exactly one texel the fraction never changes, so a single column weight
    // serves every pixel.
    const int fx = static_cast<int>((s >> 24) & 0xFF);
    const __m256i wx = Broadcast16(fx);
    const __m256i weight = Broadcast16(wy);
    const int32_t x = Whole(s);
    uint32_t i = 0;
    // For w = 128, (a·128 + b·128 + 128) / 256 = (a + b + 1) / 2, which is exactly avg_epu8. Rows
    // are averaged before columns, the same order as the general loop, so results match. Example:
    // a = 1, b = 2 gives 2 either way.
    if (fx == 128 && wy == 128) {
        for (; i + 8 <= count; i += 8) {
            const __m256i left = _mm256_avg_epu8(Load(row0 + x + i), Load(row1 + x + i));
            // The right texels are the same rows read one texel further, so each iteration needs
            // only four unaligned loads and no gather.
            const __m256i right = _mm256_avg_epu8(Load(row0 + x + i + 1), Load(row1 + x + i + 1));
            Store(out + i, _mm256_avg_epu8(left, right));
        }
        return i;
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i left0 = Load(row0 + x + i), left1 = Load(row1 + x + i);
        const __m256i right0 = Load(row0 + x + i + 1), right1 = Load(row1 + x + i + 1);
        const __m256i leftLo = Lerp16(_mm256_unpacklo_epi8(left0, zero), _mm256_unpacklo_epi8(left1, zero), weight);
        const __m256i leftHi = Lerp16(_mm256_unpackhi_epi8(left0, zero), _mm256_unpackhi_epi8(left1, zero), weight);
        const __m256i rightLo = Lerp16(_mm256_unpacklo_epi8(right0, zero), _mm256_unpacklo_epi8(right1, zero), weight);
        const __m256i rightHi = Lerp16(_mm256_unpackhi_epi8(right0, zero), _mm256_unpackhi_epi8(right1, zero), weight);
        // Every interpolated value is at most 255, so the saturating pack loses nothing.
        Store(out + i, _mm256_packus_epi16(Lerp16(leftLo, rightLo, wx), Lerp16(leftHi, rightHi, wx)));
    }
    return i;
}

}  // namespace platform::gfx::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
