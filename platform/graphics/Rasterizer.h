#pragma once
// The software rasterizer: pre-transformed triangles and lines into a 32-bit
// target. Pixel centres lie at integer coordinates; vertices are snapped to
// 1/256 pixel and covered pixels are found with exact integer edge functions
// under the top-left rule. Colours and texture coordinates are interpolated
// affinely (along a row in 16.16 and 32.32 fixed point, from an exact start
// per row), textures are clamp-addressed,
// point or bilinear filtered, with point or linear mip selection per
// triangle. The same input gives the same pixels on every run and machine.
//
// A draw may be limited to a band of rows: each pixel comes out the same
// whatever the band, so bands of one frame can be drawn on several threads.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/RasterSpans.h"

namespace platform::gfx {

constexpr uint32_t kMaxMipLevels = 16;
// The largest side of a surface.
constexpr uint32_t kMaxSurfaceSide = 16384;

struct RasterTarget {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t pitch = 0;
};

struct RasterTexture {
    TextureLevel levels[kMaxMipLevels];
    uint32_t levelCount = 0;
    bool opaque = false;  // every texel of every level has alpha 255
};

// One texture stage. A stage without a texture samples opaque white.
struct RasterStage {
    uint32_t colorOp = D3DTOP_DISABLE;
    uint32_t colorArg1 = D3DTA_TEXTURE;
    uint32_t colorArg2 = D3DTA_CURRENT;
    uint32_t alphaOp = D3DTOP_DISABLE;
    uint32_t alphaArg1 = D3DTA_TEXTURE;
    uint32_t alphaArg2 = D3DTA_CURRENT;
    uint32_t magFilter = D3DTFG_POINT;
    uint32_t minFilter = D3DTFN_POINT;
    uint32_t mipFilter = D3DTFP_NONE;
    const RasterTexture* texture = nullptr;
};

struct RasterState {
    RasterStage stages[kTextureStageCount];
    BlendMode blend = BlendMode::Replace;
};

// A vertex as drawn: stage k reads the coordinates u[k], v[k]; diffuse is 0xAARRGGBB.
struct RasterVertex {
    float x = 0, y = 0;
    uint32_t diffuse = 0xFFFFFFFF;
    float u[kTextureStageCount] = {0, 0};
    float v[kTextureStageCount] = {0, 0};
};

// Rows [top, bottom) of the target a draw may change.
struct RowBand {
    int32_t top = 0;
    int32_t bottom = INT32_MAX;
};

class Rasterizer {
public:
    // Triangles of three vertices each (a remainder is ignored). Primitives
    // with a non-finite position or coordinate are dropped; everything is
    // clipped to the target.
    static void DrawTriangles(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                              size_t count, RowBand band = {});
    // Whether six vertices of a triangle list, the first of them starting a
    // triangle, are drawn together as one rectangle: a list may be cut for
    // bands only where DrawTriangles does not take six together.
    static bool IsRectangle(const RasterVertex* vertices);
    // Whether six vertices are two triangles (P0, P1, P2) and (P2, P1, P3)
    // sharing an edge as a quad's do: what a rectangle needs first, and cheap.
    static bool IsQuad(const RasterVertex* vertices);
    // Line segments of two vertices each. A segment lights one pixel per step
    // along its longer axis, from its start rounded to the nearest pixel centre
    // up to but not including its end, at the pixel centres nearest the line.
    static void DrawLines(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                          size_t count, RowBand band = {});
    // Sets the pixels of the rectangle (clipped to the target and band) to a colour.
    static void Fill(const RasterTarget& target, const Rect& rect, uint32_t color, RowBand band = {});
    // Off, axis-aligned rectangles are shaded row by row like any triangle,
    // so that tests can hold the shortcuts for rectangles to the same pixels.
    static void SetRectangleShortcuts(bool enabled);
};

}  // namespace platform::gfx
