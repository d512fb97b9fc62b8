/*
 * Fills, blends, modulates, interpolates and samples horizontal runs of 0xAARRGGBB pixels for the
 * software rasterizer. It uses SSE2 loops and, when Wide() allows, hands the front of a run to
 * AVX2 kernels first. Each entry point works on one span of count pixels. Vector loops take four
 * or two pixels at a time and scalar loops finish the rest, so counts need not be multiples of
 * four. Texture sampling walks 32.32 fixed-point texel coordinates: SampleSpan uses Inside to
 * split a run into clamped ends and an unclamped middle, then picks a point, row, unit-step or
 * general bilinear path. The only shared state is the atomic flag written by SetWideKernels.
 */
#include "platform/graphics/RasterSpans.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/graphics/RasterSpansAvx2.h"

namespace platform::gfx {

namespace {

// Read with relaxed ordering once at the start of each kernel call, so a change made by
// SetWideKernels takes effect from the next span on, never partway through one.
std::atomic<bool> g_WideKernels{true};

// Whether the AVX2 loops take the front of each run.
bool Wide()
{
    return g_WideKernels.load(std::memory_order_relaxed) && avx2::HasAvx2();
}

// Moves a run past the pixels an AVX2 loop did.
inline void Skip(uint32_t done, uint32_t*& target, uint32_t& count)
{
    // The AVX2 kernels return how many leading pixels they finished, and the SSE2 code carries on
    // from there. Callers that walk a second array, such as source, advance it by the same count
    // themselves.
    target += done;
    count -= done;
}

inline uint32_t Channel(uint32_t pixel, int index)
{
    // Index 0 is blue, 1 green, 2 red and 3 alpha for 0xAARRGGBB pixels.
    return (pixel >> (index * 8)) & 0xFF;
}

uint32_t BlendNormalPixel(uint32_t d, uint32_t s)
{
    // Scalar form used for the pixels left over by the vector loops. Every channel, alpha
    // included, is weighted by the source alpha, so the result's alpha is also a mix of both
    // alphas.
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= Div255(Channel(s, i) * a + Channel(d, i) * (255 - a)) << (i * 8);
    return out;
}

uint32_t BlendAdditivePixel(uint32_t d, uint32_t s)
{
    // Saturating add of each source channel scaled by the source alpha, alpha channel included;
    // any sum over 255 clamps to 255.
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= std::min(255u, Channel(d, i) + Mul255(Channel(s, i), a)) << (i * 8);
    return out;
}

uint32_t LerpPixel(uint32_t a, uint32_t b, uint32_t weight)
{
    // weight runs 0..256: 0 gives a and 256 gives b. E.g. a=200, b=100, weight 64: (200·192 +
    // 100·64 + 128) >> 8 = 44928 >> 8 = 175.
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= ((Channel(a, i) * (256 - weight) + Channel(b, i) * weight + 128) >> 8) << (i * 8);
    return out;
}

// 16-bit lanes: round(t / 255) where t already holds the +128 bias.
inline __m128i Div255Biased(__m128i t)
{
    // (t + (t >> 8)) >> 8 gives round(x / 255) for x up to 255·255, i.e. t up to 65153, which
    // still fits an unsigned 16-bit lane. E.g. x = 65025: t = 65153, 65153 + 254 = 65407, >> 8 =
    // 255.
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i Mul255x16(__m128i a, __m128i b)
{
    // Per-lane a·b/255, rounded; both inputs must be at most 255 so the product plus the bias fits
    // 16 bits.
    return Div255Biased(_mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128)));
}

inline __m128i BroadcastAlpha(__m128i v)
{
    // Copies lane 3 of each four-lane group, which holds that pixel's alpha, over all four channel
    // lanes of the same pixel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

inline __m128i Load(const uint32_t* p)
{
    // Unaligned loads and stores, so spans may start at any pixel.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Four pixels under normal blending; exact for every alpha.
inline __m128i BlendNormal4(__m128i d, __m128i s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i bias = _mm_set1_epi16(128);
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
        const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
        const __m128i a = BroadcastAlpha(s16);
        // s·a + d·(255 − a) + 128 is at most 255·255 + 128 = 65153, so the 16-bit lanes never
        // wrap. With a = 0 the result is exactly d, and with a = 255 it is exactly s.
        const __m128i t =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(full, a))), bias);
        out[half] = Div255Biased(t);
    }
    return _mm_packus_epi16(out[0], out[1]);
}

inline __m128i Premultiply4(__m128i s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(s, zero);
    const __m128i hi = _mm_unpackhi_epi8(s, zero);
    // Scales every channel, alpha included, by the pixel's own alpha: the source term of additive
    // blending.
    return _mm_packus_epi16(Mul255x16(lo, BroadcastAlpha(lo)), Mul255x16(hi, BroadcastAlpha(hi)));
}

inline __m128i Modulate4(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    // Per-channel product divided by 255 with rounding. E.g. 255 × 128 gives 128 and 128 × 128
    // gives 64.
    return _mm_packus_epi16(Mul255x16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                            Mul255x16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
}

void FillReplace(uint32_t* target, uint32_t count, uint32_t color)
{
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) Store(target + i, c);
    for (; i < count; ++i) target[i] = color;
}

void FillNormal(uint32_t* target, uint32_t count, uint32_t color)
{
    if (Wide()) Skip(avx2::FillNormal(target, count, color), target, count);
    const uint32_t a = color >> 24;
    // Constant part s·a + 128 per channel, and the weight 255 − a of the target.
    const __m128i zero = _mm_setzero_si128();
    // Unpacking the low eight bytes gives the colour twice, matching the two pixels that each half
    // of a four-pixel load holds.
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i k = _mm_add_epi16(_mm_mullo_epi16(c16, _mm_set1_epi16(static_cast<short>(a))), _mm_set1_epi16(128));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(255 - a));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = Load(target + i);
        // Target times (255 − a) plus the fixed s·a + 128 is the same sum BlendNormal4 forms, so
        // the results match it pixel for pixel.
        const __m128i lo = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weight), k));
        const __m128i hi = Div255Biased(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weight), k));
        Store(target + i, _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) target[i] = BlendNormalPixel(target[i], color);
}

void FillAdditive(uint32_t* target, uint32_t count, uint32_t color)
{
    if (Wide()) Skip(avx2::FillAdditive(target, count, color), target, count);
    const uint32_t a = color >> 24;
    uint32_t added = 0;
    // The source term is the same for every pixel, so it is premultiplied once and each pixel then
    // costs a saturating byte add.
    for (int i = 0; i < 4; ++i) added |= Mul255(Channel(color, i), a) << (i * 8);
    const __m128i add = _mm_set1_epi32(static_cast<int>(added));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) Store(target + i, _mm_adds_epu8(Load(target + i), add));
    for (; i < count; ++i) target[i] = BlendAdditivePixel(target[i], color);
}

// Blends a run of source pixels, fetched four at a time (or one at a time at
// the end), in groups of eight: a group all clear is skipped, one all opaque
// under normal blending is stored, any other is blended.
template <BlendMode Mode, typename Fetch4, typename Fetch1>
void BlendRun(uint32_t* target, uint32_t count, const Fetch4& fetch4, const Fetch1& fetch1)
{
    // Masks the alpha byte of each pixel.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const auto blend = [](__m128i d, __m128i s) {
        return Mode == BlendMode::Additive ? _mm_adds_epu8(d, Premultiply4(s)) : BlendNormal4(d, s);
    };
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s0 = fetch4(i), s1 = fetch4(i + 4);
        const __m128i a0 = _mm_and_si128(s0, alpha), a1 = _mm_and_si128(s1, alpha);
        // All eight alphas are zero. Neither mode would change the target, so the group is neither
        // read nor written.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a0, a1), zero)) == 0xFFFF) continue;
        // All eight alphas are 255 under normal blending. The blend would return the source
        // exactly, so the source is stored as is.
        if (Mode == BlendMode::Normal && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a0, a1), alpha)) == 0xFFFF) {
            Store(target + i, s0);
            Store(target + i + 4, s1);
            continue;
        }
        Store(target + i, blend(Load(target + i), s0));
        Store(target + i + 4, blend(Load(target + i + 4), s1));
    }
    // With four to seven pixels left, one more group of four is blended without the skip tests,
    // and at most three scalar pixels follow.
    if (i + 4 <= count) {
        Store(target + i, blend(Load(target + i), fetch4(i)));
        i += 4;
    }
    for (; i < count; ++i) {
        const uint32_t s = fetch1(i);
        target[i] = Mode == BlendMode::Additive ? BlendAdditivePixel(target[i], s) : BlendNormalPixel(target[i], s);
    }
}

void BlendNormal(uint32_t* target, const uint32_t* source, uint32_t count)
{
    if (Wide()) {
        const uint32_t done = avx2::BlendNormal(target, source, count);
        Skip(done, target, count);
        source += done;
    }
    BlendRun<BlendMode::Normal>(
        target, count, [&](uint32_t i) { return Load(source + i); }, [&](uint32_t i) { return source[i]; });
}

void BlendAdditive(uint32_t* target, const uint32_t* source, uint32_t count)
{
    if (Wide()) {
        const uint32_t done = avx2::BlendAdditive(target, source, count);
        Skip(done, target, count);
        source += done;
    }
    BlendRun<BlendMode::Additive>(
        target, count, [&](uint32_t i) { return Load(source + i); }, [&](uint32_t i) { return source[i]; });
}

inline __m128i Broadcast16(int v)
{
    return _mm_set1_epi16(static_cast<short>(v));
}

// (a·(256 − w) + b·w + 128) / 256 per 16-bit lane, written as a·256 + (b − a)·w:
// the result lies in 0..65535, so the lanes may wrap on the way.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i w)
{
    // E.g. a=200, b=100, w=64: 51200 + (−100·64) wraps through 16 bits to 44800, +128 gives 44928,
    // >> 8 gives 175. w must not exceed 256.
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), w));
    return _mm_srli_epi16(_mm_add_epi16(sum, Broadcast16(128)), 8);
}

// The two columns of a pixel blended by the row weight wy (all lanes), as
// 16-bit lanes: left texel in the low half, right in the high half.
inline __m128i Columns(__m128i row0, __m128i row1, __m128i wy)
{
    const __m128i zero = _mm_setzero_si128();
    // Only the low 64 bits of each row are used: the left and right texels, widened to lanes 0–3
    // and 4–7.
    return Lerp16(_mm_unpacklo_epi8(row0, zero), _mm_unpacklo_epi8(row1, zero), wy);
}

// Bilinear filtering of two pixels A and B from their columns, wx holding the
// column weight of A in its low half and of B in its high half; returns both
// pixels in the low 64 bits.
inline __m128i MixColumns(__m128i columnsA, __m128i columnsB, __m128i wx)
{
    // Lines up the left columns of A and B against their right columns, so one Lerp16 filters both
    // pixels horizontally. The pack repeats the pair in the upper half.
    const __m128i mixed = Lerp16(_mm_unpacklo_epi64(columnsA, columnsB), _mm_unpackhi_epi64(columnsA, columnsB), wx);
    return _mm_packus_epi16(mixed, mixed);
}

// Weights a (low half) and b (high half) as 16-bit lanes.
inline __m128i PairWeights(int a, int b)
{
    const __m128i w = _mm_cvtsi32_si128(a | b << 16);
    // The shuffles spread the pair so lanes 0–3 hold a and lanes 4–7 hold b.
    return _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x50), 0x50);
}

// rowN holds the texels (left, right) of row N of each pixel in its low 64 bits.
inline __m128i BilinearPair(__m128i row0A, __m128i row1A, __m128i row0B, __m128i row1B, int fxA, int fyA, int fxB,
                            int fyB)
{
    // One register holds all four weights: fxA, fxB, fyA, fyB.
    const __m128i w = _mm_cvtsi64_si128(
        static_cast<int64_t>(static_cast<uint64_t>(fxA | fxB << 16) | static_cast<uint64_t>(fyA | fyB << 16) << 32));
    // w's lanes 0..3 hold fxA, fxB, fyA, fyB. Control 0xAA repeats lane 2 (fyA), 0xFF repeats lane
    // 3 (fyB), and 0x50 puts fxA in lanes 0–3 and fxB in lanes 4–7.
    const __m128i wyA = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0xAA), 0x00);
    const __m128i wyB = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0xFF), 0x00);
    const __m128i wx = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x50), 0x50);
    return MixColumns(Columns(row0A, row1A, wyA), Columns(row0B, row1B, wyB), wx);
}

inline const uint32_t* Row(const TextureLevel& level, int32_t y)
{
    // pitch is in bytes and may differ from width·4.
    return reinterpret_cast<const uint32_t*>(level.pixels + level.pitch * y);
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Steps a value; past the end of a run it may wrap, and is not used then.
inline int32_t Step(int32_t v, int32_t d)
{
    // Wrapping through the unsigned type keeps an overshoot past the run defined rather than a
    // signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}
inline int64_t Step(int64_t v, int64_t d)
{
    return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(d));
}

inline int32_t Whole(int64_t v)
{
    // Coordinates are 32.32 fixed point. 2.75 texels is 0x2C0000000: Whole 2, Weight 0xC0 = 192.
    // Negative values floor, so −0.25 gives texel −1 with weight 192.
    return static_cast<int32_t>(v >> 32);
}
inline int Weight(int64_t v)
{
    return static_cast<int>((v >> 24) & 0xFF);
}

inline __m128i TexelPair(uint32_t left, uint32_t right)
{
    // Left texel in bits 0–31 and right in 32–63, the same layout LoadPair gives for two adjacent
    // texels.
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(left)), _mm_cvtsi32_si128(static_cast<int>(right)));
}

// The four texels of a pixel with clamped addressing, as two row pairs.
inline void ClampedTexels(const TextureLevel& level, int64_t s, int64_t t, __m128i& row0, __m128i& row1)
{
    const int32_t i = Whole(s);
    const int32_t j = Whole(t);
    // Each index is clamped on its own, so coordinates off the texture repeat the edge column or
    // row.
    const int32_t x0 = Clamp(i, 0, level.width - 1);
    const int32_t x1 = Clamp(i + 1, 0, level.width - 1);
    const uint32_t* r0 = Row(level, Clamp(j, 0, level.height - 1));
    const uint32_t* r1 = Row(level, Clamp(j + 1, 0, level.height - 1));
    row0 = TexelPair(r0[x0], r0[x1]);
    row1 = TexelPair(r1[x0], r1[x1]);
}

inline __m128i LoadPair(const uint32_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

void SampleBilinearInside(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t count,
                          uint32_t* out)
{
    if (Wide()) {
        const uint32_t done = avx2::SampleBilinearInside(level, s, t, ds, dt, count, out);
        Skip(done, out, count);
        s = Step(s, ds * done);
        t = Step(t, dt * done);
    }
    const ptrdiff_t pitch = level.pitch;
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const int64_t sB = Step(s, ds);
        const int64_t tB = Step(t, dt);
        // No clamping here. SampleSpan's Inside calls keep 0 ≤ Whole(s) ≤ width − 2 and 0 ≤
        // Whole(t) ≤ height − 2, so the right texel and the row below both exist.
        const uint8_t* pA = level.pixels + pitch * Whole(t) + 4 * Whole(s);
        const uint8_t* pB = level.pixels + pitch * Whole(tB) + 4 * Whole(sB);
        const __m128i result = BilinearPair(
            LoadPair(reinterpret_cast<const uint32_t*>(pA)), LoadPair(reinterpret_cast<const uint32_t*>(pA + pitch)),
            LoadPair(reinterpret_cast<const uint32_t*>(pB)), LoadPair(reinterpret_cast<const uint32_t*>(pB + pitch)),
            Weight(s), Weight(t), Weight(sB), Weight(tB));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), result);
        s = Step(sB, ds);
        t = Step(tB, dt);
    }
    // An odd last pixel is passed as both halves of a pair, and only the low result is kept.
    if (i < count) {
        const uint8_t* p = level.pixels + pitch * Whole(t) + 4 * Whole(s);
        const __m128i row0 = LoadPair(reinterpret_cast<const uint32_t*>(p));
        const __m128i row1 = LoadPair(reinterpret_cast<const uint32_t*>(p + pitch));
        const int fx = Weight(s);
        const int fy = Weight(t);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(BilinearPair(row0, row1, row0, row1, fx, fy, fx, fy)));
    }
}

void SampleBilinearClamped(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t count,
                           uint32_t* out)
{
    // One pixel at a time through ClampedTexels. SampleSpan uses it for the ends of a run, or for
    // the whole run when no step is inside.
    for (uint32_t i = 0; i < count; ++i) {
        __m128i row0, row1;
        ClampedTexels(level, s, t, row0, row1);
        const int fx = Weight(s);
        const int fy = Weight(t);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(BilinearPair(row0, row1, row0, row1, fx, fy, fx, fy)));
        s = Step(s, ds);
        t = Step(t, dt);
    }
}

void SamplePoint(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t count, uint32_t* out)
{
    const int64_t half = int64_t(1) << 31;
    for (uint32_t i = 0; i < count; ++i) {
        // Adding half a texel before taking the whole part picks the nearest texel (2.5 → 3, 2.49
        // → 2), then the index is clamped to the edge.
        const int32_t x = Clamp(Whole(s + half), 0, level.width - 1);
        const int32_t y = Clamp(Whole(t + half), 0, level.height - 1);
        out[i] = Row(level, y)[x];
        s = Step(s, ds);
        t = Step(t, dt);
    }
}

// Narrows [first, last) to the steps k whose coordinate start + k·step lies
// in [0, limit) (texels in 32.32).
void Inside(int64_t start, int64_t step, int64_t limit, int64_t& first, int64_t& last)
{
    // A zero step keeps the range whole or empties it, since every step has the same coordinate.
    if (step == 0) {
        if (start < 0 || start >= limit) last = first;
        return;
    }
    int64_t lo, hi;
    // E.g. start −1.5, step 1, limit 3 texels: lo = 2, since step 2 gives 0.5 ≥ 0. hi = 5, since
    // step 4 gives 2.5 < 3 but step 5 gives 3.5.
    if (step > 0) {
        lo = -FloorDiv(start, step);  // ceil(-start / step)
        hi = -FloorDiv(start - limit, step);
    } else {
        // For a negative step the bounds swap: k must exceed (start − limit)/|step| and be at most
        // start/|step|.
        lo = FloorDiv(start - limit, -step) + 1;
        hi = FloorDiv(start, -step) + 1;
    }
    // Only ever narrows, so calling it for s and then for t leaves the steps that are inside on
    // both axes.
    first = std::max(first, lo);
    last = std::min(last, hi);
}

// Bilinear pixels one texel apart, all inside: the column weight is the same
// for every pixel, so four pixels are filtered at once. Halfway between
// texels both ways, each blend (a·128 + b·128 + 128) / 256 is the rounded-up
// byte average.
void SampleBilinearUnitStep(const uint32_t* row0, const uint32_t* row1, int64_t s, int fy, uint32_t count,
                            uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = Broadcast16(Weight(s));
    const __m128i wy = Broadcast16(fy);
    const int32_t x = Whole(s);
    // The AVX2 kernel, when used, takes the front of the run and returns how far it got. Both SSE2
    // loops continue from that index.
    uint32_t i = Wide() ? avx2::SampleBilinearUnitStep(row0, row1, fy, s, count, out) : 0;
    if (Weight(s) == 128 && fy == 128) {
        for (; i + 4 <= count; i += 4) {
            // _mm_avg_epu8 computes (a + b + 1) >> 1, the same value as the blend at weight 128,
            // so three averages replace the widened arithmetic.
            const __m128i left = _mm_avg_epu8(Load(row0 + x + i), Load(row1 + x + i));
            const __m128i right = _mm_avg_epu8(Load(row0 + x + i + 1), Load(row1 + x + i + 1));
            Store(out + i, _mm_avg_epu8(left, right));
        }
    }
    // Reads reach index x + count, the last pixel's right texel. Inside keeps that at most width −
    // 1.
    for (; i + 4 <= count; i += 4) {
        const __m128i left0 = Load(row0 + x + i), left1 = Load(row1 + x + i);
        const __m128i right0 = Load(row0 + x + i + 1), right1 = Load(row1 + x + i + 1);
        const __m128i leftLo = Lerp16(_mm_unpacklo_epi8(left0, zero), _mm_unpacklo_epi8(left1, zero), wy);
        const __m128i leftHi = Lerp16(_mm_unpackhi_epi8(left0, zero), _mm_unpackhi_epi8(left1, zero), wy);
        const __m128i rightLo = Lerp16(_mm_unpacklo_epi8(right0, zero), _mm_unpacklo_epi8(right1, zero), wy);
        const __m128i rightHi = Lerp16(_mm_unpackhi_epi8(right0, zero), _mm_unpackhi_epi8(right1, zero), wy);
        Store(out + i, _mm_packus_epi16(Lerp16(leftLo, rightLo, wx), Lerp16(leftHi, rightHi, wx)));
    }
    // At most three pixels remain, each filtered from its own column pair.
    for (; i < count; ++i) {
        const __m128i columns = Columns(LoadPair(row0 + x + i), LoadPair(row1 + x + i), wy);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(MixColumns(columns, columns, wx)));
    }
}

// A run along texel rows (dt = 0): the two rows and their weight are fixed.
void SampleBilinearRow(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, uint32_t count, uint32_t* out)
{
    // With dt zero every pixel shares rows j and j + 1 and the same row weight, so the rows are
    // clamped once up front.
    const int32_t j = Whole(t);
    const uint32_t* row0 = Row(level, Clamp(j, 0, level.height - 1));
    const uint32_t* row1 = Row(level, Clamp(j + 1, 0, level.height - 1));
    const __m128i wy = Broadcast16(Weight(t));
    int64_t first = 0, last = count;
    Inside(s, ds, int64_t(level.width - 1) << 32, first, last);
    // When no step is inside, first and last both move to count. Every pixel then goes through
    // clamped, and last − first never goes negative.
    if (first >= last) first = last = count;
    // Each pixel recomputes its coordinate from s directly and clamps both columns. This handles
    // the steps before first and everything the pair loop leaves.
    const auto clamped = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) {
            const int64_t si = Step(s, ds * i);
            const int32_t x0 = Clamp(Whole(si), 0, level.width - 1);
            const int32_t x1 = Clamp(Whole(si) + 1, 0, level.width - 1);
            const __m128i columns = Columns(TexelPair(row0[x0], row0[x1]), TexelPair(row1[x0], row1[x1]), wy);
            const int fx = Weight(si);
            out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(MixColumns(columns, columns, PairWeights(fx, fx))));
        }
    };
    clamped(0, uint32_t(first));
    int64_t si = Step(s, ds * first);
    uint32_t i = uint32_t(first);
    // A step of exactly one texel keeps the column weight fixed, which SampleBilinearUnitStep
    // relies on. It covers the whole inside part.
    if (ds == int64_t(1) << 32) {
        SampleBilinearUnitStep(row0, row1, si, Weight(t), uint32_t(last - first), out + first);
        i = uint32_t(last);
    } else if (Wide()) {
        const uint32_t done = avx2::SampleBilinearRow(row0, row1, Weight(t), si, ds, uint32_t(last - first), out + i);
        i += done;
        si = Step(si, ds * done);
    }
    // Two pixels per iteration. A leftover odd inside pixel falls to the final clamped call,
    // together with the pixels past last.
    for (; i + 2 <= uint32_t(last); i += 2) {
        const int64_t sB = Step(si, ds);
        const int32_t xA = Whole(si), xB = Whole(sB);
        const __m128i columnsA = Columns(LoadPair(row0 + xA), LoadPair(row1 + xA), wy);
        const __m128i columnsB = Columns(LoadPair(row0 + xB), LoadPair(row1 + xB), wy);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         MixColumns(columnsA, columnsB, PairWeights(Weight(si), Weight(sB))));
        si = Step(sB, ds);
    }
    clamped(i, count);
}

}  // namespace

void FillSpan(BlendMode mode, uint32_t* target, uint32_t count, uint32_t color)
{
    const uint32_t alpha = color >> 24;
    // Opaque normal blending equals replacing, so both become a plain store. After that, a fully
    // clear colour changes nothing under normal or additive blending.
    if (mode == BlendMode::Replace || (mode == BlendMode::Normal && alpha == 255)) FillReplace(target, count, color);
    else if (alpha == 0) return;
    else if (mode == BlendMode::Normal) FillNormal(target, count, color);
    else FillAdditive(target, count, color);
}

void BlendSpan(BlendMode mode, uint32_t* target, const uint32_t* source, uint32_t count)
{
    switch (mode) {
        // Copies count · 4 bytes; memcpy requires that target and source do not overlap.
        case BlendMode::Replace: std::memcpy(target, source, count * 4u); break;
        case BlendMode::Normal: BlendNormal(target, source, count); break;
        case BlendMode::Additive: BlendAdditive(target, source, count); break;
    }
}

void BlendModulatedSpan(BlendMode mode, uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color,
                        uint32_t orMask)
{
    // Replace writes the modulated source over the target without reading what was there.
    if (mode == BlendMode::Replace) {
        ModulateSpan(target, source, count, color, orMask);
        return;
    }
    if (Wide()) {
        const uint32_t done = mode == BlendMode::Additive
                                  ? avx2::BlendModulatedAdditive(target, source, count, color, orMask)
                                  : avx2::BlendModulatedNormal(target, source, count, color, orMask);
        Skip(done, target, count);
        source += done;
    }
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(orMask));
    // orMask's bits are set in each source pixel before it is modulated by color, so the blend
    // sees the result of both steps.
    const auto fetch4 = [&](uint32_t i) { return Modulate4(_mm_or_si128(Load(source + i), mask), c); };
    const auto fetch1 = [&](uint32_t i) { return ModulateColor(source[i] | orMask, color); };
    if (mode == BlendMode::Additive) BlendRun<BlendMode::Additive>(target, count, fetch4, fetch1);
    else BlendRun<BlendMode::Normal>(target, count, fetch4, fetch1);
}

void ModulateSpan(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t color, uint32_t orMask)
{
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(orMask));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) Store(out + i, Modulate4(_mm_or_si128(Load(source + i), mask), c));
    for (; i < count; ++i) out[i] = ModulateColor(source[i] | orMask, color);
}

void ModulateSpans(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t orMask)
{
    const __m128i mask = _mm_set1_epi32(static_cast<int>(orMask));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) Store(out + i, Modulate4(_mm_or_si128(Load(a + i), mask), Load(b + i)));
    for (; i < count; ++i) out[i] = ModulateColor(a[i] | orMask, b[i]);
}

void LerpSpans(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(weight));
    // weight runs 0..256 as in LerpPixel. a·(256 − w) + b·w + 128 ≤ 255·256 + 128 = 65408, so
    // these lane sums never wrap.
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i bias = _mm_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i va = Load(a + i);
        const __m128i vb = Load(b + i);
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb)),
                                                        bias),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb)),
                                                        bias),
                                          8);
        Store(out + i, _mm_packus_epi16(lo, hi));
    }
    for (; i < count; ++i) out[i] = LerpPixel(a[i], b[i], weight);
}

void GouraudSpan(uint32_t* out, uint32_t count, const int32_t start[4], const int32_t step[4], uint32_t orMask)
{
    int32_t c[4] = {start[0], start[1], start[2], start[3]};
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) {
            // start and step hold each channel in 16.16 fixed point, in byte order blue, green,
            // red, alpha. Adding 0x8000 rounds to nearest (127.5 = 0x7F8000 becomes 128), and
            // overshoot is clamped to 0..255.
            const int32_t v = static_cast<int32_t>((static_cast<int64_t>(c[k]) + 0x8000) >> 16);
            pixel |= static_cast<uint32_t>(Clamp(v, 0, 255)) << (k * 8);
            c[k] = Step(c[k], step[k]);
        }
        // orMask is applied after clamping, so its bits are set whatever the interpolated values
        // are.
        out[i] = pixel | orMask;
    }
}

void SetWideKernels(bool enabled)
{
    g_WideKernels.store(enabled, std::memory_order_relaxed);
}

const uint32_t* SampleSpan(const TextureLevel& level, bool linear, int64_t s, int64_t t, int64_t ds, int64_t dt,
                           uint32_t count, uint32_t* out)
{
    // Whole texels one after the other: both filters give the texels themselves.
    const int64_t one = int64_t(1) << 32;
    // Texel-aligned unit steps along one row: the texels are returned in place. The result then
    // points into level's memory and out is not written, so callers must read from the return
    // value.
    if (ds == one && dt == 0 && (s & (one - 1)) == 0 && (t & (one - 1)) == 0) {
        const int32_t x = Whole(s);
        const int32_t y = Whole(t);
        // E.g. s = 3 texels and count 10 on a 16-wide level: 3 + 10 ≤ 16, so Row(y) + 3 is
        // returned.
        if (y >= 0 && y < level.height && x >= 0 && x + static_cast<int64_t>(count) <= level.width)
            return Row(level, y) + x;
    }
    // Point sampling clamps each pixel itself and needs no split.
    if (!linear) {
        SamplePoint(level, s, t, ds, dt, count, out);
        return out;
    }
    if (dt == 0) {
        SampleBilinearRow(level, s, t, ds, count, out);
        return out;
    }
    // The middle of the run reads two texels each way without clamping; its ends clamp.
    int64_t first = 0, last = count;
    // The limits are width − 1 and height − 1 texels so that the second texel of each pair also
    // exists; a level one texel wide or high therefore has no inside part.
    Inside(s, ds, int64_t(level.width - 1) << 32, first, last);
    Inside(t, dt, int64_t(level.height - 1) << 32, first, last);
    if (first >= last) {
        SampleBilinearClamped(level, s, t, ds, dt, count, out);
        return out;
    }
    // The inside steps are contiguous, so the run is clamped before first, unclamped up to last
    // and clamped after it. Each part restarts its coordinates at its own first step.
    SampleBilinearClamped(level, s, t, ds, dt, uint32_t(first), out);
    SampleBilinearInside(level, Step(s, ds * first), Step(t, dt * first), ds, dt, uint32_t(last - first), out + first);
    SampleBilinearClamped(level, Step(s, ds * last), Step(t, dt * last), ds, dt, uint32_t(count - last), out + last);
    return out;
}

}  // namespace platform::gfx
