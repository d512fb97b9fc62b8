/*
 * Tests the software rasterizer through TestScene's device calls and, directly, through
 * Rasterizer::DrawTriangles and DrawLines. Each test sets state, draws and captures the target,
 * which starts black (0xFF000000), as the checks on untouched pixels show. Expected pixels come
 * from several sources: exact arithmetic through NormalBlend, ReferenceTriangle drawn over a
 * capture taken before the draw and compared within one, golden images, or the same draw through
 * another path (row bands, rectangle shortcuts). Pixel centres lie on integer coordinates, so
 * quads meant to map texels one to one are shifted by -0.5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/graphics/PngFile.h"
#include "platform/graphics/Rasterizer.h"
#include "tests/platform/graphics/GraphicsTestScene.h"
#include "tests/platform/graphics/ReferenceRasterizer.h"

using namespace platform::gfx;
using namespace vorn::test;

namespace {

std::vector<uint32_t> Noise(uint32_t count, uint32_t seed, bool opaque)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    // Random 32-bit texels; opaque forces alpha to 255, otherwise alpha is as random as the
    // colour.
    for (uint32_t& p : pixels) p = random() | (opaque ? 0xFF000000u : 0u);
    return pixels;
}

// A texture whose alpha is 0 in a disc around its middle and 255 outside.
std::vector<uint32_t> Disc(uint32_t side, uint32_t color)
{
    std::vector<uint32_t> pixels(side * side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Texel centres sit at x + 0.5, so the disc is symmetric about the middle; for side 32
            // its radius is 0.375 × 32 = 12.
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            pixels[y * side + x] =
                (std::sqrt(dx * dx + dy * dy) < side * 0.375 ? 0u : 0xFF000000u) | (color & 0xFFFFFF);
        }
    }
    return pixels;
}

uint32_t NormalBlend(uint32_t d, uint32_t s)
{
    // Every channel, alpha included, is mixed as s·a + d·(255 − a) and divided by 255 with Div255,
    // so callers OR in 0xFF000000 to compare with captured pixels. Over black with a = 128 and red
    // 255, red is Div255(32640) = 128.
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Div255(((s >> shift) & 255) * a + ((d >> shift) & 255) * (255 - a)) << shift;
    return out;
}

}  // namespace

TEST(Rasterizer, RoundedDivisionBy255IsExact)
{
    // All 65536 pairs: Mul255 must equal a·b/255 rounded to nearest, so 128·128/255 = 64.25 must
    // give 64.
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(Mul255(a, b), uint32_t(std::lround(a * b / 255.0))) << a << " " << b;
    }
}

TEST(Rasterizer, SharedEdgesAreNeitherBlendedTwiceNorLeftOpen)
{
    TestScene scene(64, 64);
    const uint32_t color = Argb(128, 255, 96, 0);
    std::vector<TestVertex> vertices;
    // A fan of triangles about an off-grid centre, and a row of quads sharing
    // fractional edges.
    const float cx = 30.3f, cy = 20.6f, radius = 17.7f;
    TestVertex rim[9];
    // Nine rim points at 40° steps about (30.3, 20.6); joined with the centre they make nine
    // triangles whose edges all lie off the pixel grid.
    for (int i = 0; i < 9; ++i)
        rim[i] = MakeVertex(cx + radius * float(std::cos(i * 2 * M_PI / 9)),
                            cy + radius * float(std::sin(i * 2 * M_PI / 9)), color);
    for (int i = 0; i < 9; ++i) vertices.insert(vertices.end(), {MakeVertex(cx, cy, color), rim[i], rim[(i + 1) % 9]});
    // Five quads, each 11.6 wide, run from x = 2.25 to 60.25, and each shares its right edge with
    // the next one's left.
    for (int i = 0; i < 5; ++i) AddQuad(vertices, 2.25f + i * 11.6f, 44.5f, 2.25f + (i + 1) * 11.6f, 58.7f, color);
    scene.Draw(vertices);
    const Image image = scene.Capture();

    // The half-transparent colour over black, blended once; blending twice would give another
    // value.
    const uint32_t once = NormalBlend(0xFF000000, color) | 0xFF000000u;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t p = image.At(x, y);
            // A pixel on a shared edge drawn by both neighbours would blend twice and fail here;
            // one drawn by neither would stay black and fail the inner check below.
            ASSERT_TRUE(p == 0xFF000000u || p == once) << x << "," << y << " " << std::hex << p;
            // Pixel centres well inside the fan's polygon or the quads' band are covered.
            const double r = std::hypot(x - cx, y - cy);
            // The nine-sided polygon's inscribed radius is radius·cos(π/9) = 17.7 × 0.940 ≈ 16.63;
            // the 0.01 keeps centres lying on the boundary out of the check.
            const bool inFan = r < radius * std::cos(M_PI / 9) - 0.01;
            // Pixel centres x = 3 … 60 lie inside 2.25 … 60.25 and y = 45 … 58 inside 44.5 … 58.7;
            // x = 2 and y = 44 fall just outside.
            const bool inBand = x >= 3 && x <= 60 && y >= 45 && y <= 58;
            if (inFan || inBand) {
                ASSERT_EQ(p, once) << x << "," << y;
            }
        }
    }
    ExpectGolden(image, "fill_rule");
}

TEST(Rasterizer, QuadShiftedByHalfMapsTexelsOneToOne)
{
    // Both filters must return the texel itself: each pixel centre lands on a texel centre, so
    // bilinear weights put everything on one texel.
    for (const uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR}) {
        TestScene scene(48, 40);
        scene.SetFilter(filter, filter);
        const std::vector<uint32_t> opaque = Noise(17 * 13, 1, true);
        const std::vector<uint32_t> translucent = Noise(17 * 13, 2, false);
        std::vector<TestVertex> first, second;
        // Spanning 2.5 … 19.5 by 1.5 … 14.5, the quad covers pixel centres 3 … 19 and 2 … 14,
        // which is 17 × 13 pixels for the 17 × 13 texture.
        AddQuad(first, 3 - 0.5f, 2 - 0.5f, 3 + 17 - 0.5f, 2 + 13 - 0.5f, 0xFFFFFFFF);
        AddQuad(second, 25 - 0.5f, 20 - 0.5f, 25 + 17 - 0.5f, 20 + 13 - 0.5f, 0xFFFFFFFF);
        scene.SetTexture(scene.MakeTexture(17, 13, opaque));
        scene.Draw(first);
        scene.SetTexture(scene.MakeTexture(17, 13, translucent));
        scene.Draw(second);
        const Image image = scene.Capture();
        for (uint32_t y = 0; y < 13; ++y) {
            for (uint32_t x = 0; x < 17; ++x) {
                ASSERT_EQ(image.At(3 + x, 2 + y), opaque[y * 17 + x]) << x << "," << y;
                // The translucent texture over black, blended once per pixel.
                ASSERT_EQ(image.At(25 + x, 20 + y), NormalBlend(0xFF000000, translucent[y * 17 + x]) | 0xFF000000u);
            }
        }
        // The pixels just left of, right of and below the first quad stay black, so the quad
        // covers no more than its 17 × 13 pixels.
        EXPECT_EQ(image.At(2, 2), 0xFF000000u);
        EXPECT_EQ(image.At(20, 2), 0xFF000000u);
        EXPECT_EQ(image.At(3, 15), 0xFF000000u);
    }
}

TEST(Rasterizer, BilinearAtOneAndAHalfMatchesReference)
{
    TestScene scene(40, 40);
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = ((x / 4 + y / 4) % 2 ? Argb(255, 250, 230, 40) : Argb(255, 20, 60, 200)) + x * 3;
    }
    const DeviceSurfacePtr texture = scene.MakeTexture(16, 16, texels);
    scene.SetTexture(texture);
    std::vector<TestVertex> quad;
    // 24 pixels for 16 texels: a magnification of 1.5, with the -0.5 shift.
    AddQuad(quad, 4 - 0.5f, 6 - 0.5f, 4 + 24 - 0.5f, 6 + 24 - 0.5f, 0xFFFFFFFF);
    const Image before = scene.Capture();
    scene.Draw(quad);
    const Image image = scene.Capture();

    // The expectation starts from the target as it was before the draw, so pixels outside the quad
    // must agree too.
    Image expected = before;
    Image sampled;
    ASSERT_EQ(CaptureSurface(*texture, sampled), DD_OK);
    RefState state;
    state.stages[0] = RefStage{4, 2, 1, 4, 2, 1, &sampled, true};
    const auto ref = [&](int i) { return RefVertex{quad[i].x, quad[i].y, quad[i].diffuse, quad[i].u, quad[i].v}; };
    // The quad's two triangles, drawn by the reference in the same order as the device draws them.
    ReferenceTriangle(expected, state, ref(0), ref(1), ref(2));
    ReferenceTriangle(expected, state, ref(3), ref(4), ref(5));
    for (uint32_t i = 0; i < image.pixels.size(); ++i)
        ASSERT_LE(ChannelDistance(image.pixels[i], expected.pixels[i]), 1) << i;
    ExpectGolden(image, "bilinear_1_5");
}

TEST(Rasterizer, NormalAndAdditiveBlending)
{
    TestScene scene(64, 32);
    std::vector<TestVertex> normal, additive;
    AddQuad(normal, 2, 2, 30, 30, Argb(255, 40, 80, 160));
    // A quad with alpha 100 over part of the opaque one; (20, 16) lies in both.
    AddQuad(normal, 12, 8, 40, 24, Argb(100, 250, 20, 20));
    AddQuad(additive, 34, 4, 62, 28, Argb(160, 30, 200, 60));
    AddQuad(additive, 44, 10, 60, 20, Argb(255, 240, 100, 100));
    scene.Draw(normal);
    // From here on the source is scaled by its alpha and added to the target, as the comment below
    // works out.
    scene.SetAdditive(true);
    scene.Draw(additive);
    const Image image = scene.Capture();
    const uint32_t base = Argb(255, 40, 80, 160);
    EXPECT_EQ(image.At(5, 5), base);
    EXPECT_EQ(image.At(20, 16), NormalBlend(base, Argb(100, 250, 20, 20)) | 0xFF000000u);
    // Additive: 30·160/255 = 18.8 -> 19, 200·160/255 = 125.5 -> 125 (exactly 125.49), 60·160/255 = 37.6 -> 38.
    EXPECT_EQ(image.At(36, 6), Argb(255, 19, 125, 38));
    // The second additive quad over the first: 19 + 240 clamps to 255, 125 + 100 = 225 and 38 +
    // 100 = 138.
    EXPECT_EQ(image.At(50, 15), Argb(255, 255, 225, 138));
    ExpectGolden(image, "blending");
}

TEST(Rasterizer, UnboundTextureSamplesOpaqueWhite)
{
    TestScene scene(16, 16);
    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 8, 8, Argb(255, 10, 20, 30));
    scene.Draw(quad);  // MODULATE (TEXTURE, CURRENT) with nothing bound: the vertex colour
    EXPECT_EQ(scene.d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), DD_OK);
    quad.clear();
    AddQuad(quad, 8, 8, 16, 16, Argb(255, 10, 20, 30));
    scene.Draw(quad);  // SELECTARG1 (TEXTURE) with nothing bound: white
    const Image image = scene.Capture();
    EXPECT_EQ(image.At(0, 0), Argb(255, 10, 20, 30));
    EXPECT_EQ(image.At(7, 7), Argb(255, 10, 20, 30));
    EXPECT_EQ(image.At(8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(15, 15), 0xFFFFFFFFu);
    // (8, 0) lies in neither quad and stays black.
    EXPECT_EQ(image.At(8, 0), 0xFF000000u);
}

TEST(Rasterizer, SecondStageCutsAHoleWithTheLightAlpha)
{
    TestScene scene(64, 48);
    std::vector<TestVertex> background;
    // An opaque background over the whole 64 × 48 target.
    AddQuad(background, -0.5f, -0.5f, 63.5f, 47.5f, Argb(255, 200, 180, 40));
    scene.Draw(background);
    const DeviceSurfacePtr overlay = scene.MakeTexture(8, 8, std::vector<uint32_t>(64, Argb(255, 10, 10, 60)));
    // Disc(32, 0): alpha 0 within radius 12 of the light's middle, 255 outside, colour black.
    const DeviceSurfacePtr light = scene.MakeTexture(32, 32, Disc(32, 0));
    // The overlay over the whole target, the light texture centred on (24, 20) at its own size.
    const float W = 64, H = 48, w = 32, h = 32, x0 = 24 - 16, y0 = 20 - 16;
    // Light coordinates map pixel x to (x − 8) / 32, so the 32-pixel light spans x 8 … 40 and y 4
    // … 36: lu0 = −0.25, lu1 = 1.75, lv0 = −0.125, lv1 = 1.375.
    const float lu0 = -x0 / w, lu1 = (W - x0) / w, lv0 = -y0 / h, lv1 = (H - y0) / h;
    const auto vertex = [&](float x, float y, float u, float v, float u1, float v1) {
        return TestVertex2{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, u, v, u1, v1};
    };
    const std::vector<TestVertex2> vertices = {vertex(0, 0, 0, 0, lu0, lv0), vertex(W, 0, 1, 0, lu1, lv0),
                                               vertex(0, H, 0, 1, lu0, lv1), vertex(0, H, 0, 1, lu0, lv1),
                                               vertex(W, 0, 1, 0, lu1, lv0), vertex(W, H, 1, 1, lu1, lv1)};
    Device3D& d3d = *scene.d3d;
    scene.SetTexture(overlay, 0);
    scene.SetTexture(light, 1);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), DD_OK);
    // Stage 1 keeps the overlay's colour and multiplies its alpha by the light's, so the overlay
    // turns clear where the light's alpha is 0.
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT), DD_OK);
    // Stage 1 reads the second coordinate set, which places the light.
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTFG_LINEAR), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR), DD_OK);
    EXPECT_EQ(d3d.DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertex2Format, vertices.data(), 6, 0), DD_OK);
    const Image image = scene.Capture();
    EXPECT_EQ(image.At(24, 20), Argb(255, 200, 180, 40));  // inside the hole: the background
    EXPECT_EQ(image.At(2, 2), Argb(255, 10, 10, 60));      // clamped light edge: the overlay
    EXPECT_EQ(image.At(60, 44), Argb(255, 10, 10, 60));
    // (24, 3) is one row above the light's top edge, so clamping reads the top row, whose alpha is
    // 255.
    EXPECT_EQ(image.At(24, 3), Argb(255, 10, 10, 60));
    ExpectGolden(image, "flashlight");
}

TEST(Rasterizer, SixteenBitTexturesSampleWidenedChannels)
{
    TestScene scene(8, 2);
    scene.SetFilter(D3DTFG_POINT, D3DTFN_POINT);
    const std::vector<uint32_t> pixels = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255),
                                          Argb(255, 255, 255, 255)};
    const SurfaceFormat formats[] = {SurfaceFormat::R5G6B5, SurfaceFormat::A1R5G5B5};
    for (uint32_t i = 0; i < 2; ++i) {
        scene.SetTexture(scene.MakeTexture(4, 1, pixels, formats[i]));
        std::vector<TestVertex> quad;
        // Format i draws into row i of the target.
        AddQuad(quad, -0.5f, i - 0.5f, 3.5f, i + 0.5f, 0xFFFFFFFF);
        scene.Draw(quad);
    }
    // Each channel of 0x88, 0x11, 0x22, 0x33 repeats its nibble, and the test expects A4R4G4B4 to
    // keep them exactly; the other three texels are 0, so their alpha is 0.
    scene.SetTexture(scene.MakeTexture(4, 1, {Argb(0x88, 0x11, 0x22, 0x33), 0, 0, 0}, SurfaceFormat::A4R4G4B4));
    std::vector<TestVertex> quad;
    AddQuad(quad, 3.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFF);
    scene.Draw(quad);
    const Image image = scene.Capture();
    for (uint32_t i = 0; i < 2; ++i) {
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image.At(x, i), pixels[x]) << i << " " << x;
    }
    EXPECT_EQ(image.At(4, 0), NormalBlend(0xFF000000, Argb(0x88, 0x11, 0x22, 0x33)) | 0xFF000000u);
    // The second texel has alpha 0 and leaves the pixel black.
    EXPECT_EQ(image.At(5, 0), 0xFF000000u);
}

TEST(Rasterizer, LinesLightPixelCentresAndCloseOutlines)
{
    TestScene scene(48, 48);
    // An outline drawn as the renderer draws a rectangle: P0-P3, P1-P0, P2-P1, P3-P2, shifted by -0.5.
    const float x = 10, y = 10, w = 20, h = 10;
    const uint32_t color = Argb(128, 255, 255, 255);
    const auto v = [&](float px, float py) { return MakeVertex(px - 0.5f, py - 0.5f, color); };
    // Left edge, top edge from right to left, right edge from bottom to top, then bottom edge:
    // each corner is an end of two lines.
    std::vector<TestVertex> lines = {v(x, y),         v(x, y + h), v(x + w, y), v(x, y),
                                     v(x + w, y + h), v(x + w, y), v(x, y + h), v(x + w, y + h)};
    scene.Draw(lines, D3DPT_LINELIST);
    const Image outline = scene.Capture();
    const uint32_t once = NormalBlend(0xFF000000, color) | 0xFF000000u;
    for (uint32_t py = 0; py < 48; ++py) {
        for (uint32_t px = 0; px < 48; ++px) {
            // Every pixel of the 21 × 11 outline, corners included, must be blended exactly once,
            // and nothing else may be touched.
            const bool onEdge =
                (px >= 10 && px <= 30 && (py == 10 || py == 20)) || (py >= 10 && py <= 20 && (px == 10 || px == 30));
            ASSERT_EQ(outline.At(px, py), onEdge ? once : 0xFF000000u) << px << "," << py;
        }
    }
    // Slopes in every octant, with colours interpolated along them.
    lines.clear();
    for (int i = 0; i < 8; ++i) {
        // The 0.3 radian offset keeps each of the eight lines off the axes and diagonals, so there
        // is one line inside each octant.
        const double angle = i * M_PI / 4 + 0.3;
        lines.push_back(MakeVertex(24, 36, Argb(255, 255, 0, 0)));
        lines.push_back(
            MakeVertex(24 + 11 * float(std::cos(angle)), 36 + 11 * float(std::sin(angle)), Argb(255, 0, 0, 255)));
    }
    scene.Draw(lines, D3DPT_LINELIST);
    const Image image = scene.Capture();
    // Every line starts at (24, 36) in opaque red, so that pixel must be exactly red.
    EXPECT_EQ(image.At(24, 36), Argb(255, 255, 0, 0));
    ExpectGolden(image, "lines");
}

TEST(Rasterizer, FarAndNonFinitePrimitivesAreClippedOrDropped)
{
    TestScene scene(32, 32);
    const float nan = std::nanf(""), inf = INFINITY;
    // Four triangles: one wholly off to the lower right at 10^6, one far to the left, one with a
    // NaN x, and one whose second vertex has an infinite fourth argument.
    std::vector<TestVertex> vertices = {
        MakeVertex(1e6f, 1e6f, 0xFFFF0000), MakeVertex(2e6f, 1e6f, 0xFFFF0000), MakeVertex(1e6f, 3e6f, 0xFFFF0000),
        MakeVertex(-5e7f, -10, 0xFFFF0000), MakeVertex(-4e7f, 40, 0xFFFF0000),  MakeVertex(-6e7f, 40, 0xFFFF0000),
        MakeVertex(2, 2, 0xFFFF0000),       MakeVertex(nan, 2, 0xFFFF0000),     MakeVertex(2, 30, 0xFFFF0000),
        MakeVertex(2, 2, 0xFFFF0000),       MakeVertex(30, 2, 0xFFFF0000, inf), MakeVertex(2, 30, 0xFFFF0000)};
    scene.Draw(vertices);
    std::vector<TestVertex> lines = {MakeVertex(0, 5, 0xFFFF0000), MakeVertex(nan, 5, 0xFFFF0000)};
    scene.Draw(lines, D3DPT_LINELIST);
    TestVertex2 z = {4, 4, nan, 1, 0xFFFF0000, 0, 0, 0, 0, 0};
    const std::vector<TestVertex2> withNanDepth = {
        z, {28, 4, 0, 1, 0xFFFF0000, 0, 0, 0, 0, 0}, {4, 28, 0, 1, 0xFFFF0000, 0, 0, 0, 0, 0}};
    EXPECT_EQ(scene.d3d->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertex2Format, withNanDepth.data(), 3, 0), DD_OK);
    // Nothing may have been drawn: every pixel is still black.
    for (uint32_t p : scene.Capture().pixels) ASSERT_EQ(p, 0xFF000000u);

    // A huge triangle that covers the target: every pixel exactly once.
    vertices = {MakeVertex(-1e7f, -1e7f, Argb(128, 0, 255, 0)), MakeVertex(3e7f, -1e7f, Argb(128, 0, 255, 0)),
                MakeVertex(-1e7f, 3e7f, Argb(128, 0, 255, 0))};
    scene.Draw(vertices);
    // Even with corners at ±10^7, the triangle must reach every pixel and blend each once.
    for (uint32_t p : scene.Capture().pixels) ASSERT_EQ(p, NormalBlend(0xFF000000, Argb(128, 0, 255, 0)) | 0xFF000000u);
}

// Coordinates too large to step in fixed point are evaluated per pixel and
// clamp like any other.
TEST(Rasterizer, HugeTextureCoordinatesClampLikeSmallOnes)
{
    TestScene scene(32, 32);
    const DeviceSurfacePtr texture = scene.MakeTexture(8, 8, Noise(64, 9, true));
    Image sampled;
    ASSERT_EQ(CaptureSurface(*texture, sampled), DD_OK);
    scene.SetTexture(texture);
    const std::vector<TestVertex> vertices = {MakeVertex(1, 1, 0xFFFFFFFF, -3000.5f, 0.5f),
                                              MakeVertex(31, 4, 0xFFFFFFFF, 4000.25f, -1e6f),
                                              MakeVertex(6, 30, 0xFFFFFFFF, 0.3f, 1e7f)};
    // Captured before drawing, so the reference paints over the same target the device draws on.
    Image expected = scene.Capture();
    RefState state;
    // Set up as in the scale-1.5 test, with linear filtering on the captured texels.
    state.stages[0] = RefStage{4, 2, 1, 4, 2, 1, &sampled, true};
    const auto ref = [&](int i) {
        return RefVertex{vertices[i].x, vertices[i].y, vertices[i].diffuse, vertices[i].u, vertices[i].v};
    };
    ReferenceTriangle(expected, state, ref(0), ref(1), ref(2));
    scene.Draw(vertices);
    const Image image = scene.Capture();
    int drawn = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        ASSERT_LE(ChannelDistance(image.pixels[i], expected.pixels[i]), 1) << i;
        drawn += image.pixels[i] != 0xFF000000u;
    }
    // The triangle (1,1), (31,4), (6,30) has an area of 427.5, so more than 300 changed pixels
    // show that it was drawn rather than dropped.
    EXPECT_GT(drawn, 300);
}

TEST(Rasterizer, MipLevelsFollowTheScale)
{
    TestScene scene(64, 16);
    DeviceSurfacePtr texture;
    // Four levels: 32, 16, 8 and 4 texels wide.
    ASSERT_EQ(scene.device.CreateSurface(TextureDesc(32, 32, SurfaceFormat::A8R8G8B8, 4), texture), DD_OK);
    const uint32_t colors[4] = {Argb(255, 200, 0, 0), Argb(255, 0, 200, 0), Argb(255, 0, 0, 200),
                                Argb(255, 200, 200, 200)};
    DeviceSurfacePtr level = texture;
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(level);
        TestScene::Fill(*level, std::vector<uint32_t>((32 >> i) * (32 >> i), colors[i]));
        DeviceSurfacePtr next;
        // Each level's attached mipmap is the next one; filling every level with its own colour
        // shows which level was sampled.
        level->GetAttachedSurface(SurfaceCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, next);
        level = next;
    }
    scene.SetTexture(texture);
    scene.SetFilter(D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_LINEAR);
    std::vector<TestVertex> quads;
    AddQuad(quads, -0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFF);  // half size: level 1
    AddQuad(quads, 15.5f, -0.5f, 23.5f, 7.5f, 0xFFFFFFFF);   // quarter size: level 2
    AddQuad(quads, 23.5f, -0.5f, 35.5f, 11.5f, 0xFFFFFFFF);  // 32 -> 12: between levels 1 and 2
    scene.Draw(quads);
    // For the 2 × 2 quad, 32 → 2 would ask for level 4, past the last of the four levels, so the
    // checks expect level 3's colour.
    scene.SetFilter(D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_POINT);
    quads.clear();
    AddQuad(quads, 39.5f, -0.5f, 41.5f, 1.5f, 0xFFFFFFFF);  // 32 -> 2: the smallest level
    scene.Draw(quads);
    const Image image = scene.Capture();
    EXPECT_EQ(image.At(8, 8), colors[1]);
    EXPECT_EQ(image.At(20, 4), colors[2]);
    EXPECT_EQ(image.At(40, 0), colors[3]);
    // 32 texels on 12 pixels: rho² = 7.11 = 0.889·2³, log2 read linearly off the
    // mantissa 2 + 0.778, lambda 1.389: level 1 and 99/256 of level 2.
    EXPECT_EQ(image.At(28, 5), Argb(255, 0, (200 * (256 - 99) + 128) >> 8, (200 * 99 + 128) >> 8));
}

TEST(Rasterizer, BandsGiveTheSamePixelsAsOneDraw)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-10, 74);
    std::vector<RasterVertex> vertices;
    for (int i = 0; i < 60; ++i) {
        RasterVertex v;
        v.x = coordinate(random);
        v.y = coordinate(random);
        // Setting bit 0x40000000 keeps every vertex alpha at 64 or more.
        v.diffuse = random() | 0x40000000u;
        v.u[0] = coordinate(random) / 64;
        v.v[0] = coordinate(random) / 64;
        vertices.push_back(v);
    }
    // Rectangles too, which take their own path.
    for (int i = 0; i < 4; ++i) {
        RasterVertex corners[4];
        const float x0 = coordinate(random), y0 = coordinate(random), x1 = x0 + 20.3f, y1 = y0 + 17.6f;
        const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        for (int k = 0; k < 4; ++k) {
            corners[k].x = xs[k];
            corners[k].y = ys[k];
            corners[k].diffuse = 0xC0FFFFFF;
            // u runs from -0.1 to 1.2 and v from 0.05 to 0.9, so the rectangles also sample past
            // the texture's edges.
            corners[k].u[0] = k % 2 ? 1.2f : -0.1f;
            corners[k].v[0] = k / 2 ? 0.9f : 0.05f;
        }
        // Each rectangle becomes two triangles sharing the diagonal from corner 1 to corner 2.
        vertices.insert(vertices.end(), {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]});
    }
    const std::vector<uint32_t> texels = Noise(16 * 16, 3, false);
    RasterTexture texture;
    texture.levelCount = 1;
    texture.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(texels.data()), 16, 16, 64};
    RasterState state;
    state.blend = BlendMode::Normal;
    state.stages[0].colorOp = state.stages[0].alphaOp = D3DTOP_MODULATE;
    state.stages[0].magFilter = state.stages[0].minFilter = D3DTFG_LINEAR;
    state.stages[0].texture = &texture;
    std::vector<uint32_t> whole(64 * 64, 0xFF102030), banded = whole;
    const auto target = [](std::vector<uint32_t>& pixels) {
        return RasterTarget{reinterpret_cast<uint8_t*>(pixels.data()), 64, 64, 256};
    };
    Rasterizer::DrawTriangles(target(whole), state, vertices.data(), vertices.size());
    // The same vertices read in pairs as lines.
    Rasterizer::DrawLines(target(whole), state, vertices.data(), vertices.size());
    // Bands of 13 rows start at 0, 13, 26, 39 and 52; the last reaches row 65, past the target's
    // 64 rows.
    for (int32_t top = 0; top < 64; top += 13) {
        Rasterizer::DrawTriangles(target(banded), state, vertices.data(), vertices.size(), RowBand{top, top + 13});
        Rasterizer::DrawLines(target(banded), state, vertices.data(), vertices.size(), RowBand{top, top + 13});
    }
    // The comparison is pixel for pixel, so no edge, span or texel step may depend on where a band
    // starts.
    EXPECT_EQ(whole, banded);
}

// Random triangles and quads in random states, each compared with the plain
// reference drawing over the same target.
TEST(Rasterizer, AgreesWithTheReferenceWithinOne)
{
    TestScene scene(80, 64);
    std::mt19937 random(2024);
    // An integer in 0 … n − 1.
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // A real in [lo, hi), from a 32-bit draw divided by 2^32.
    const auto real = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };

    std::vector<TestVertex> background;
    // A full-target quad of opaque noise, so blends land on varied colours.
    AddQuad(background, -0.5f, -0.5f, 79.5f, 63.5f, 0xFFFFFFFF);
    scene.SetTexture(scene.MakeTexture(80, 64, Noise(80 * 64, 5, true)));
    scene.Draw(background);

    struct Source {
        DeviceSurfacePtr surface;
        Image sampled;
    };
    std::vector<Source> textures;
    const SurfaceFormat formats[] = {SurfaceFormat::A8R8G8B8, SurfaceFormat::R5G6B5, SurfaceFormat::A4R4G4B4,
                                     SurfaceFormat::A8R8G8B8};
    const uint32_t sizes[][2] = {{16, 16}, {13, 7}, {32, 8}, {5, 9}};
    for (int i = 0; i < 4; ++i) {
        Source source;
        source.surface =
            scene.MakeTexture(sizes[i][0], sizes[i][1], Noise(sizes[i][0] * sizes[i][1], 10 + i, i == 1), formats[i]);
        // The reference samples the captured texels, which are the device's texels in each format.
        ASSERT_EQ(CaptureSurface(*source.surface, source.sampled), DD_OK);
        textures.push_back(std::move(source));
    }

    for (int round = 0; round < 300; ++round) {
        RefState state;
        const int blend = pick(3);
        state.blend = blend == 0 ? BlendMode::Normal : (blend == 1 ? BlendMode::Additive : BlendMode::Replace);
        // Replace (blend 2) is alpha blending turned off.
        EXPECT_EQ(scene.d3d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, blend == 2 ? 0 : 1), DD_OK);
        scene.SetAdditive(blend == 1);
        const int textureIndex = pick(5);
        // Index 4 draws with no texture bound.
        const Source* source = textureIndex < 4 ? &textures[textureIndex] : nullptr;
        scene.SetTexture(source ? source->surface : nullptr);
        const bool linear = pick(2) == 0;
        scene.SetFilter(linear ? D3DTFG_LINEAR : D3DTFG_POINT, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
        RefStage& stage = state.stages[0];
        stage.texture = source ? &source->sampled : nullptr;
        stage.linear = linear;
        const int ops = pick(4);
        stage.colorOp = ops == 1 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE;
        // ops 0 modulates both; 1 selects the texture's colour; 2 selects its alpha; 3 disables
        // the alpha op.
        stage.alphaOp = ops == 2 ? D3DTOP_SELECTARG1 : (ops == 3 ? D3DTOP_DISABLE : D3DTOP_MODULATE);
        stage.colorArg1 = stage.alphaArg1 = D3DTA_TEXTURE;
        stage.colorArg2 = stage.alphaArg2 = D3DTA_CURRENT;
        EXPECT_EQ(scene.d3d->SetTextureStageState(0, D3DTSS_COLOROP, stage.colorOp), DD_OK);
        EXPECT_EQ(scene.d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, stage.alphaOp), DD_OK);
        // Sometimes a second stage that multiplies the alpha by the first texture again.
        const bool second = pick(4) == 0;
        // The reference's second stage mirrors the device calls below: colour passed through,
        // alpha multiplied by the same texture, with the same filter.
        if (second)
            state.stages[1] = RefStage{D3DTOP_SELECTARG1, D3DTA_CURRENT, 1,     D3DTOP_MODULATE, D3DTA_TEXTURE,
                                       D3DTA_CURRENT,     stage.texture, linear};
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_COLOROP, second ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE),
                  DD_OK);
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), DD_OK);
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_ALPHAOP, second ? D3DTOP_MODULATE : D3DTOP_DISABLE), DD_OK);
        // Stage 1 samples the same texture through coordinate set 0.
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0), DD_OK);
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT), DD_OK);
        EXPECT_EQ(scene.d3d->SetTextureStageState(1, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT), DD_OK);
        scene.SetTexture(second && source ? source->surface : nullptr, 1);

        // One colour in three is made opaque; the rest keep random alpha.
        const uint32_t color = random() | (pick(3) == 0 ? 0xFF000000u : 0u);
        const bool gouraud = pick(3) == 0;
        // With gouraud, each vertex gets its own random colour.
        const auto vertexColor = [&] { return gouraud ? uint32_t(random()) : color; };
        std::vector<TestVertex> vertices;
        const int shape = pick(4);
        if (shape == 0) {
            for (int i = 0; i < 3; ++i)
                vertices.push_back(MakeVertex(float(real(-15, 95)), float(real(-15, 80)), vertexColor(),
                                              float(real(-0.3, 1.3)), float(real(-0.3, 1.3))));
        } else if (shape == 1) {
            // An axis-aligned quad, on the pixel grid and 1:1 or anywhere.
            const bool grid = pick(2) == 0 && source;
            const float x0 = grid ? pick(70) - 0.5f : float(real(-10, 75)),
                        y0 = grid ? pick(56) - 0.5f : float(real(-10, 60));
            const float w = grid ? float(source->sampled.width) : float(real(1, 40));
            const float h = grid ? float(source->sampled.height) : float(real(1, 40));
            AddQuad(vertices, x0, y0, x0 + w, y0 + h, color, grid ? 0 : float(real(-0.2, 0.5)),
                    grid ? 0 : float(real(-0.2, 0.5)), grid ? 1 : float(real(0.5, 1.2)),
                    grid ? 1 : float(real(0.5, 1.2)));
        } else {
            // A rotated quad.
            const double angle = real(0, 2 * M_PI), cx = real(0, 80), cy = real(0, 64), r = real(3, 30);
            TestVertex corners[4];
            for (int i = 0; i < 4; ++i) {
                const double a = angle + i * M_PI / 2;
                corners[i] = MakeVertex(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), vertexColor(),
                                        float(i == 1 || i == 2), float(i >= 2));
            }
            // The corners go round the circle, so triangles 0, 1, 3 and 3, 1, 2 split the quad
            // along its 1–3 diagonal.
            vertices = {corners[0], corners[1], corners[3], corners[3], corners[1], corners[2]};
        }
        // Recaptured each round: the target keeps the earlier rounds' drawing, and the reference
        // starts from it.
        Image expected = scene.Capture();
        // The reference draws whole triangles only, three vertices at a time.
        for (size_t i = 0; i + 3 <= vertices.size(); i += 3) {
            const auto ref = [&](size_t k) {
                return RefVertex{vertices[k].x, vertices[k].y, vertices[k].diffuse, vertices[k].u, vertices[k].v};
            };
            ReferenceTriangle(expected, state, ref(i), ref(i + 1), ref(i + 2));
        }
        scene.Draw(vertices);
        const Image image = scene.Capture();
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            ASSERT_LE(ChannelDistance(image.pixels[i], expected.pixels[i]), 1)
                << "round " << round << " pixel " << i % 80 << "," << i / 80 << std::hex << " got " << image.pixels[i]
                << " expected " << expected.pixels[i];
        }
    }
}

// An overlay and a light over it in one two-stage pass, as the flashlight
// draws them: the shortcuts for such rectangles give exactly the pixels of
// the general path, wherever the light lies, however it is scaled or
// mirrored, under every filter, blend and combination of the two textures.
TEST(Rasterizer, TwoTextureRectanglesMatchTheGeneralPathExactly)
{
    constexpr int32_t kWidth = 96, kHeight = 64;
    // A one-level texture over the given texels; the level only points at them, so the vector must
    // outlive the texture.
    const auto texture = [](const std::vector<uint32_t>& texels, int32_t width, int32_t height) {
        RasterTexture out;
        out.levelCount = 1;
        out.levels[0] = TextureLevel{reinterpret_cast<const uint8_t*>(texels.data()), width, height, width * 4};
        return out;
    };
    const std::vector<uint32_t> overlayTexels = Noise(48 * 40, 21, false);
    const RasterTexture overlay = texture(overlayTexels, 48, 40);
    // Lights with translucent, clear and opaque white edges.
    std::vector<uint32_t> noiseLight = Noise(16 * 12, 22, false), clearEdged = Disc(16, 0x336699);
    // Flipping alpha gives clear edges around an opaque disc.
    for (uint32_t& p : clearEdged) p ^= 0xFF000000u;
    const std::vector<uint32_t> whiteEdged = Disc(16, 0xFFFFFF);
    const RasterTexture lights[] = {texture(noiseLight, 16, 12), texture(clearEdged, 16, 16),
                                    texture(whiteEdged, 16, 16)};

    struct Case {
        const char* what;
        float left, top, right, bottom;  // the overlay's quad
        float lightX, lightY, lightWidth, lightHeight;
    };
    const Case cases[] = {
        {"half-texel overlay, light at its own size inside", 0, 0, 48, 40, 20.3f, 11.7f, 16, 16},
        {"one-to-one overlay, light across the left edge", -0.5f, -0.5f, 47.5f, 39.5f, -6.25f, 4, 16, 16},
        {"overlay off the grid, light across the bottom right", 3.3f, 2.6f, 51.3f, 42.6f, 40.5f, 33.2f, 16, 16},
        {"light wholly left of the overlay", 10, 5, 58, 45, -30, 8, 16, 16},
        {"light wholly below the overlay", 10, 5, 58, 45, 20, 52, 16, 16},
        {"scaled overlay, light enlarged", -7.4f, 1.2f, 90.2f, 63.7f, 25.1f, 14.6f, 37.3f, 29.9f},
        {"light shrunk", 0, 0, 96, 64, 40.4f, 20.2f, 5.5f, 4.25f},
        {"light mirrored", 0, 0, 96, 64, 60.7f, 10.1f, -24, 20},
        {"light narrower than a pixel", 0, 0, 96, 64, 30.5f, 30.5f, 0.3f, 16},
    };
    struct Ops {
        uint32_t colorOp1, colorArg1, alphaOp1, alphaArg1;
        uint32_t colorOp0, colorArg2;  // of the first stage
    };
    const Ops ops[] = {
        // The flashlight's: colour from the overlay, alpha from both.
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT},
        // The diffuse colour in the product too.
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE},
    };
    const BlendMode blends[] = {BlendMode::Normal, BlendMode::Additive, BlendMode::Replace};
    const std::vector<uint32_t> background = Noise(kWidth * kHeight, 23, true);

    for (const Case& c : cases) {
        // As in the flashlight test, the light's left edge sits at lightX and its coordinates
        // scale by its size; a negative width mirrors it.
        const float lu0 = (c.left - c.lightX) / c.lightWidth, lu1 = (c.right - c.lightX) / c.lightWidth;
        const float lv0 = (c.top - c.lightY) / c.lightHeight, lv1 = (c.bottom - c.lightY) / c.lightHeight;
        const auto vertex = [](float x, float y, float u, float v, float u1, float v1) {
            RasterVertex out;
            out.x = x;
            out.y = y;
            // The diffuse colour matters only where the first stage modulates with D3DTA_DIFFUSE.
            out.diffuse = 0xC080FF40;
            out.u[0] = u;
            out.v[0] = v;
            out.u[1] = u1;
            out.v[1] = v1;
            return out;
        };
        const RasterVertex topLeft = vertex(c.left, c.top, 0, 0, lu0, lv0);
        const RasterVertex topRight = vertex(c.right, c.top, 1, 0, lu1, lv0);
        const RasterVertex bottomLeft = vertex(c.left, c.bottom, 0, 1, lu0, lv1);
        const RasterVertex bottomRight = vertex(c.right, c.bottom, 1, 1, lu1, lv1);
        // Two triangles sharing the diagonal from top right to bottom left.
        const RasterVertex quad[6] = {topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight};
        for (size_t light = 0; light < std::size(lights); ++light) {
            for (size_t op = 0; op < std::size(ops); ++op) {
                for (const BlendMode blend : blends) {
                    // Bit 0 picks the overlay's filter and bit 1 the light's.
                    for (int filters = 0; filters < 4; ++filters) {
                        RasterState state;
                        state.blend = blend;
                        RasterStage& first = state.stages[0];
                        first.colorOp = ops[op].colorOp0;
                        first.colorArg2 = ops[op].colorArg2;
                        first.alphaOp = D3DTOP_SELECTARG1;
                        first.magFilter = first.minFilter = filters & 1 ? D3DTFG_LINEAR : D3DTFG_POINT;
                        first.texture = &overlay;
                        RasterStage& second = state.stages[1];
                        second.colorOp = ops[op].colorOp1;
                        second.colorArg1 = ops[op].colorArg1;
                        second.alphaOp = ops[op].alphaOp1;
                        second.alphaArg1 = ops[op].alphaArg1;
                        second.magFilter = second.minFilter = filters & 2 ? D3DTFG_LINEAR : D3DTFG_POINT;
                        second.texture = &lights[light];
                        std::vector<uint32_t> general = background, shortcut = background;
                        // The toggle is global: the same state draws onto equal copies of the
                        // background, first through the general path and then with shortcuts
                        // allowed.
                        Rasterizer::SetRectangleShortcuts(false);
                        Rasterizer::DrawTriangles(
                            RasterTarget{reinterpret_cast<uint8_t*>(general.data()), kWidth, kHeight, kWidth * 4},
                            state, quad, 6);
                        Rasterizer::SetRectangleShortcuts(true);
                        Rasterizer::DrawTriangles(
                            RasterTarget{reinterpret_cast<uint8_t*>(shortcut.data()), kWidth, kHeight, kWidth * 4},
                            state, quad, 6);
                        // 9 cases × 3 lights × 5 ops × 3 blends × 4 filter pairs give 1620
                        // comparisons, each of which must match exactly.
                        ASSERT_EQ(shortcut, general) << c.what << ", light " << light << ", ops " << op << ", blend "
                                                     << int(blend) << ", filters " << filters;
                    }
                }
            }
        }
    }
}
