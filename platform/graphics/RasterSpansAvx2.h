#pragma once
// The row kernels of RasterSpans in 256-bit AVX2 loops, for processors that
// have them (HasAvx2). Each does the same integer arithmetic per pixel as the
// SSE2 loop it stands for, so the pixels are the same on every machine. Each
// takes the longest front of the run its loop fills and returns the number of
// pixels it did; the caller does the rest.
#include <cstdint>

#include "platform/graphics/RasterSpans.h"

namespace platform::gfx::avx2 {

// Whether the processor runs AVX2 code.
bool HasAvx2();

uint32_t FillNormal(uint32_t* target, uint32_t count, uint32_t color);
uint32_t FillAdditive(uint32_t* target, uint32_t count, uint32_t color);
uint32_t BlendNormal(uint32_t* target, const uint32_t* source, uint32_t count);
uint32_t BlendAdditive(uint32_t* target, const uint32_t* source, uint32_t count);
// BlendNormal and BlendAdditive of (source | orMask) × color.
uint32_t BlendModulatedNormal(uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color,
                              uint32_t orMask);
uint32_t BlendModulatedAdditive(uint32_t* target, const uint32_t* source, uint32_t count, uint32_t color,
                                uint32_t orMask);

// Bilinear pixels whose four texels all lie inside the level, at s, t
// stepping by ds, dt (32.32 texels).
uint32_t SampleBilinearInside(const TextureLevel& level, int64_t s, int64_t t, int64_t ds, int64_t dt, uint32_t count,
                              uint32_t* out);
// Bilinear pixels between two given rows, blended by the row weight wy, at
// columns s stepping by ds, both columns of each inside the rows.
uint32_t SampleBilinearRow(const uint32_t* row0, const uint32_t* row1, int wy, int64_t s, int64_t ds, uint32_t count,
                           uint32_t* out);
// The same one texel apart: the column weight is that of s for every pixel.
uint32_t SampleBilinearUnitStep(const uint32_t* row0, const uint32_t* row1, int wy, int64_t s, uint32_t count,
                                uint32_t* out);

}  // namespace platform::gfx::avx2
