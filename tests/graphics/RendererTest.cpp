/*
 * Drives CRenderer through gtest on a headless window whose 3D device is wrapped in a
 * RecordingDevice, so a test can both read back back-surface pixels and count the DrawPrimitive
 * calls that reached the device. Helpers turn vertex lists and clip polygons into fixed-precision
 * text for exact comparison, and build quad triangles and reversed polygons as inputs. The tests
 * cover letterbox math, display-mode filtering, the state and clip stacks, lost-device recovery,
 * surface copies, mip chains, 16-bit pixel round trips and the state cache's batching. Several
 * tests run CreateSurface with waiting on from a loader thread and watch the graphics log through
 * a CLogClient observer to check what a wait reports.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/LogClient.h"
#include "graphics/Renderer.h"
#include "graphics/Surface.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/RecordingDevice.h"

using namespace vorn;
using graphics::CRenderer;
using platform::gfx::RecordingDevice;

namespace {

// A headless renderer drawing into a back surface of the given size, its
// device calls recorded.
struct Headless {
    // Constructed with nullptr; the device wrapper is installed in the constructor body before
    // InitWindow, so the first 3D device created is already recorded.
    CRenderer renderer{nullptr};
    // Reassigned each time the renderer passes a 3D device through the wrapper, so it refers to
    // the recorder around the latest device; Draws dereferences it, so it needs InitWindow to have
    // made a device.
    std::shared_ptr<RecordingDevice> recorder;
    explicit Headless(unsigned width = 64, unsigned height = 48)
    {
        // The wrapper has to be in place before InitWindow, or the initial device would be created
        // without a recorder and Draws would dereference a null pointer.
        renderer.SetDeviceWrapper([this](const platform::gfx::Device3DPtr& inner) {
            recorder = std::make_shared<RecordingDevice>(inner);
            return recorder;
        });
        renderer.InitWindow(false, true, width, height);
    }
    platform::gfx::Image Frame()
    {
        platform::gfx::Image image;
        // Reads the current back surface into a 32-bit-per-pixel image; the lost-device test
        // checks colour (200,100,50) as 0xFFC86432, that is alpha, red, green, blue from the top
        // byte down.
        platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image);
        return image;
    }
    std::vector<RecordingDevice::Record> Draws() const
    {
        // Only DrawPrimitive records are returned, so other device calls the renderer records do
        // not change the draw counts the tests expect.
        return recorder->RecordsOf(RecordingDevice::Call::DrawPrimitive);
    }
};

}  // namespace

namespace {

// Prints each vertex as (x,y u,v) with two and three decimals; vertices of one triangle are
// separated by a space and each new triple by " | ", so six vertices read "a b c | d e f". Diffuse
// is not printed.
std::string Describe(const std::vector<graphics::Vertex>& vertices)
{
    std::string text;
    char buffer[96];
    for (size_t i = 0; i < vertices.size(); ++i) {
        const graphics::Vertex& v = vertices[i];
        // Adding 0.0f turns -0.0 into +0.0, so a coordinate that ends up as negative zero still
        // prints as 0.00 and matches the expected strings.
        std::snprintf(buffer, sizeof buffer, "%s(%.2f,%.2f %.3f,%.3f)",
                      i % 3 ? " "
                      : i   ? " | "
                            : "",
                      v.x + 0.0f, v.y + 0.0f, v.u + 0.0f, v.v + 0.0f);
        text += buffer;
    }
    return text;
}

// Prints clip polygon points as (x,y) separated by spaces; an empty polygon gives the empty string
// that the disjoint and outside cases expect.
std::string Describe(const std::vector<misc::Vector<float>>& points)
{
    std::string text;
    char buffer[48];
    for (const misc::Vector<float>& p : points) {
        // text is empty only before the first point, since every point appends characters, so no
        // leading space is written.
        std::snprintf(buffer, sizeof buffer, "%s(%.2f,%.2f)", text.empty() ? "" : " ", p.X + 0.0f, p.Y + 0.0f);
        text += buffer;
    }
    return text;
}

// The two triangles of a texture quad: (TL, TR, BL) and (BL, TR, BR), uv 0..1.
std::vector<graphics::Vertex> QuadTriangles(misc::Vector<float> tl, misc::Vector<float> tr, misc::Vector<float> br,
                                            misc::Vector<float> bl)
{
    // Corners are listed as TL, TR, BL then BL, TR, BR, and uv pairs follow the same order, so
    // each corner carries its own 0..1 texture coordinate.
    const misc::Vector<float> corners[] = {tl, tr, bl, bl, tr, br};
    const float uv[][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    std::vector<graphics::Vertex> vertices(6);
    for (int i = 0; i < 6; ++i) {
        vertices[i].x = corners[i].X;
        vertices[i].y = corners[i].Y;
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
        // Corners get colours rising from 0xFF102030 by index; the clipping test expects every
        // clipped vertex to carry 0xFF102030, the first corner's value.
        vertices[i].diffuse = 0xFF102030u + uint32_t(i);
    }
    return vertices;
}

// Reverses the winding over the same four points: point i takes point 3 - i, so (a,b,c,d) becomes
// (d,c,b,a).
misc::Poly<4> Reversed(const misc::Poly<4>& poly)
{
    misc::Poly<4> reversed;
    for (int i = 0; i < 4; ++i) reversed.Point(i) = poly.Point(3 - i);
    return reversed;
}

}  // namespace

// Each case is source size, window size and expected scale and offset; a zero source gives
// identity. For 1920x1080 from 1024x768, 1080/768 = 1.40625 scales both axes, the picture is 1440
// wide and (1920 - 1440)/2 = 240 centres it. The other offsets are also half the unused extent:
// (1280 - 1066)/2 = 107 and (1024 - 959)/2 = 32.5.
TEST(Renderer, LetterboxMapping)
{
    struct Case {
        unsigned sw, sh, ww, wh;
        float scaleX, scaleY, offsetX, offsetY;
    } cases[] = {
        {0, 0, 800, 600, 1, 1, 0, 0},
        {1024, 768, 1024, 768, 1, 1, 0, 0},
        {1024, 768, 1280, 1024, 1.25f, 959.0f / 768, 0, 32.5f},
        {1024, 768, 1920, 1080, 1.40625f, 1.40625f, 240, 0},
        {1024, 768, 1280, 800, 1066.0f / 1024, 800.0f / 768, 107, 0},
        {1024, 768, 2048, 1537, 2.0f, 1537.0f / 768, 0, 0},  // aspects within 0.001 stretch
    };
    for (const Case& c : cases) {
        misc::Vector<float> scale, offset;
        CRenderer::CalculateScaleAndOffset(c.sw, c.sh, c.ww, c.wh, scale, offset);
        EXPECT_FLOAT_EQ(scale.X, c.scaleX) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(scale.Y, c.scaleY) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(offset.X, c.offsetX) << c.ww << "x" << c.wh;
        EXPECT_FLOAT_EQ(offset.Y, c.offsetY) << c.ww << "x" << c.wh;
    }
    Headless h(1920, 1080);
    h.renderer.SetSourceResolution(1024, 768);
    // The rect is x, y, width, height: the 1440x1080 picture starting 240 pixels in, matching the
    // 1920x1080 case above.
    EXPECT_EQ(h.renderer.GetActiveRect(), (misc::Rect<float>(240, 0, 1440, 1080)));
}

TEST(Renderer, OfferedDisplayModes)
{
    using Mode = platform::gfx::DisplayMode;
    struct Case {
        Mode mode;
        bool kept;
    } cases[] = {{{1152, 864, 32}, true}, {{1280, 720, 16}, true}, {{1024, 768, 32}, true},  {{800, 600, 16}, true},
                 {{720, 480, 32}, false}, {{800, 480, 32}, false}, {{768, 1024, 32}, false}, {{1280, 1024, 24}, false}};
    // The width is streamed only to identify a failing case; the filter's verdicts are the ones
    // listed in cases.
    for (const Case& c : cases) EXPECT_EQ(CRenderer::EnumDisplayModesFilter(c.mode), c.kept) << c.mode.width;
}

TEST(Renderer, WindowedResizeKeepsTheDeviceFullScreenRecreatesIt)
{
    Headless h(64, 48);
    const auto device = h.renderer.GetGraphicsDevice();
    ASSERT_TRUE(device);
    // Re-initialising with the same size is expected to succeed without doing anything; a new
    // windowed size must keep the very same device object while GetWidth follows the new size.
    EXPECT_TRUE(h.renderer.InitWindow(false, true, 64, 48));  // unchanged: nothing happens
    EXPECT_TRUE(h.renderer.InitWindow(false, true, 80, 60));
    EXPECT_EQ(h.renderer.GetGraphicsDevice(), device);
    EXPECT_EQ(h.renderer.GetWidth(), 80u);
}

TEST(Renderer, StateAfterBeginSceneAndClipping)
{
    Headless h;
    // BeginScene is expected to reset the matrix, colour, blend mode and clip to these defaults.
    ASSERT_TRUE(h.renderer.BeginScene());
    EXPECT_EQ(h.renderer.GetMatrix(), misc::MatrixIdentity());
    EXPECT_EQ(h.renderer.GetColor(), graphics::Color(255, 255, 255, 255));
    EXPECT_EQ(h.renderer.GetBlendMode(), CRenderer::BlendNormal);
    EXPECT_FALSE(h.renderer.GetStateStack().HasClip());

    std::vector<graphics::Vertex> v(1);
    v[0].x = 10;
    v[0].y = 20;
    // With the identity matrix, TransformAndClip only moves vertices half a pixel toward the
    // origin: (10,20) becomes (9.5,19.5).
    h.renderer.TransformAndClip(v);
    EXPECT_EQ(v[0].x, 9.5f);
    EXPECT_EQ(v[0].y, 19.5f);

    h.renderer.PushState();
    h.renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(0, 0, 10, 10)));
    // A second clip at the same level is intersected with the first: 0..10 and 5..15 leave the
    // square 5..10 on both axes, listed from (10,10).
    h.renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(5, 5, 10, 10)));
    const auto clip = h.renderer.GetStateStack().GetClip();
    EXPECT_EQ(Describe(clip), "(10.00,10.00) (5.00,10.00) (5.00,5.00) (10.00,5.00)");
    // A quad far from the clip polygon is removed; lines are never clipped.
    h.renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(30, 30, 5, 5)), graphics::Color());
    h.renderer.RenderLine({30, 30}, {40, 40}, graphics::Color());
    // Popping the level drops the clip pushed with it.
    h.renderer.PopState();
    EXPECT_FALSE(h.renderer.GetStateStack().HasClip());
    // Nothing visible under alpha 0.
    h.renderer.SetColor(graphics::Color(255, 255, 255, 0));
    h.renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, 0, 5, 5)), graphics::Color());
    ASSERT_TRUE(h.renderer.EndScene());
    // Of the three draws, only the line reaches the device: the quad outside the clip and the
    // alpha-0 quad produce no DrawPrimitive, leaving one line-list record.
    const auto draws = h.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, platform::gfx::D3DPT_LINELIST);
}

TEST(Renderer, LostDeviceSkipsFramesAndRecoversTheSamePicture)
{
    Headless h;
    // Returns false when BeginScene refuses or EndScene fails, so each call reports whether the
    // frame got through.
    auto draw = [&] {
        if (!h.renderer.BeginScene()) return false;
        h.renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(8, 8, 20, 16)),
                                     graphics::Color(200, 100, 50, 255));
        h.renderer.RenderLine({0, 40}, {60, 40}, graphics::Color(0, 255, 0, 255));
        return h.renderer.EndScene();
    };
    ASSERT_TRUE(draw());
    const platform::gfx::Image before = h.Frame();
    EXPECT_EQ(before.At(10, 10), 0xFFC86432u);
    EXPECT_EQ(before.At(2, 2), 0xFF000000u);

    // While the device is lost both frames are refused; after RestoreDevice the next frame must
    // equal the first pixel for pixel, so whatever recovery rebuilds must not change the picture.
    h.renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
    EXPECT_FALSE(draw());
    EXPECT_FALSE(draw());
    h.renderer.GetGraphicsDevice()->RestoreDevice();
    ASSERT_TRUE(draw());
    EXPECT_EQ(h.Frame().pixels, before.pixels);
    // A stray EndScene is harmless.
    EXPECT_FALSE(h.renderer.EndScene());
}

TEST(Renderer, SurfacesMipLevelsAndCopies)
{
    Headless h;
    struct Case {
        int w, h, flags, levels;
    } cases[] = {{64, 64, 1, 4}, {64, 32, 1, 0}, {48, 48, 1, 0}, {16, 16, 1, 0}, {64, 64, 0, 0}};
    for (const Case& c : cases) {
        graphics::CSurface surface(c.w, c.h, graphics::PF_A8R8G8B8, c.flags);
        ASSERT_TRUE(h.renderer.CreateSurface(surface, false));
        EXPECT_EQ(surface.GetMipLevels(), c.levels) << c.w << "x" << c.h;
    }
    graphics::CSurface source(4, 4, graphics::PF_A8R8G8B8, 0);
    ASSERT_TRUE(h.renderer.CreateSurface(source, false));
    source.CreateBuffer();
    // The top two rows of the 4x4 source are black and the bottom two blue, so the 2x2 reduction
    // averages whole-colour 2x2 blocks: its first pixel is black and its last blue.
    for (int i = 0; i < 16; ++i) source.GetBuffer()[i] = i < 8 ? 0xFF000000u : 0xFF0000FFu;
    graphics::CSurface reduced;
    ASSERT_TRUE(h.renderer.CreateSurfaceCopy(source, reduced, 2, 2));
    EXPECT_EQ(reduced.GetBuffer()[0], 0xFF000000u);
    EXPECT_EQ(reduced.GetBuffer()[3], 0xFF0000FFu);
    graphics::CSurface none;
    // A zero side and a side larger than the 4x4 source are both expected to fail.
    EXPECT_FALSE(h.renderer.CreateSurfaceCopy(source, none, 0, 2));
    EXPECT_FALSE(h.renderer.CreateSurfaceCopy(source, none, 8, 8));
    graphics::CSurface copy;
    ASSERT_TRUE(h.renderer.CreateSurfaceCopy(source, copy));
    // Dropping and reloading the buffer shows the full copy was committed to the device surface,
    // not only written to memory.
    copy.DropBuffer();
    copy.CreateBuffer();
    copy.LoadBuffer();
    EXPECT_EQ(copy.GetBuffer()[15], 0xFF0000FFu);
}

TEST(Renderer, SixteenBitPixelsWrittenAndReadBack)
{
    Headless h;
    struct Case {
        int format;
        uint32_t in, out;
    } cases[] = {{graphics::PF_R5G6B5, 0xFFFFFFFFu, 0xFFF8FCF8u},
                 {graphics::PF_A1R5G5B5, 0x01FFFFFFu, 0xFFF8F8F8u},
                 {graphics::PF_A1R5G5B5, 0x00FFFFFFu, 0x00F8F8F8u},
                 {graphics::PF_A4R4G4B4, 0x8812345Fu, 0x80103050u}};
    for (const Case& c : cases) {
        graphics::CSurface surface(2, 1, c.format, 0);
        ASSERT_TRUE(h.renderer.CreateSurface(surface, false));
        surface.CreateBuffer();
        surface.GetBuffer()[0] = c.in;
        surface.CommitBits();
        // Clearing the pixel before LoadBuffer makes sure the value compared comes from the device
        // surface, not from the buffer that was written.
        surface.GetBuffer()[0] = 0;
        surface.LoadBuffer();
        EXPECT_EQ(surface.GetBuffer()[0], c.out) << c.format;
    }
}

TEST(Renderer, WithoutADeviceDrawsAreDropped)
{
    // A renderer that never got InitWindow has no device: the scene does not open, draws are not
    // batched, and Flush leaves it without a device.
    CRenderer renderer(nullptr);
    EXPECT_FALSE(renderer.BeginScene());  // no window size yet: no device
    EXPECT_FALSE(renderer.EndScene());
    renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, 0, 5, 5)), graphics::Color());
    EXPECT_EQ(renderer.GetStateCache().GetBatchedCount(), 0u);
    renderer.GetStateCache().Flush();
    EXPECT_FALSE(renderer.GetStateCache().HasDevice());
}

TEST(RenderStateCache, Batching)
{
    Headless h;
    ASSERT_TRUE(h.renderer.BeginScene());
    graphics::CSurface a(32, 32, graphics::PF_A8R8G8B8, 0), b(32, 32, graphics::PF_A8R8G8B8, 0);
    ASSERT_TRUE(h.renderer.CreateSurface(a, false));
    ASSERT_TRUE(h.renderer.CreateSurface(b, false));
    graphics::CRenderStateCache& cache = h.renderer.GetStateCache();
    std::vector<graphics::Vertex> quad(6);
    // Sets texture stage 0 and queues the quad's six vertices, or two for a line list; a null
    // texture passes a null surface.
    auto add = [&](const graphics::CSurface* texture, uint32_t type = platform::gfx::D3DPT_TRIANGLELIST) {
        cache.SetTexture(0, texture ? const_cast<graphics::CSurface*>(texture)->GetDDSurface() : nullptr);
        cache.DrawPrimitives(type, quad.data(), type == platform::gfx::D3DPT_LINELIST ? 2 : 6);
    };
    // Records are cleared before each scenario so Draws counts only what the following DrawBatch
    // sends.
    h.recorder->ClearRecords();
    add(&a);
    add(&a);
    cache.DrawBatch();
    EXPECT_EQ(h.Draws().size(), 1u);  // one texture: one draw

    h.recorder->ClearRecords();
    add(&a);
    add(&b);
    cache.DrawBatch();
    EXPECT_EQ(h.Draws().size(), 2u);  // a texture switch: two

    h.recorder->ClearRecords();
    add(&a);
    // The texture changes here have no vertices between them, so only the texture in force when
    // vertices arrive is expected to matter.
    cache.SetTexture(0, b.GetDDSurface());
    cache.SetTexture(0, a.GetDDSurface());
    add(&a);
    cache.DrawBatch();
    EXPECT_EQ(h.Draws().size(), 1u);  // A, B, A before any vertex: no break

    h.recorder->ClearRecords();
    add(&a);
    add(&a, platform::gfx::D3DPT_LINELIST);
    cache.DrawBatch();
    EXPECT_EQ(h.Draws().size(), 2u);  // lines after triangles: a new batch

    h.recorder->ClearRecords();
    // 70000 vertices exceed 65535 per draw: the first 65535 go out as one draw and 70000 - 65535 =
    // 4465 stay batched until DrawBatch sends them as the second.
    std::vector<graphics::Vertex> many(70000);
    cache.DrawPrimitives(platform::gfx::D3DPT_TRIANGLELIST, many.data(), 70000);
    EXPECT_EQ(cache.GetBatchedCount(), 4465u);
    cache.DrawBatch();
    const auto draws = h.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 65535u);
    EXPECT_EQ(draws[1].vertexCount, 4465u);
    h.renderer.EndScene();
}

// A destination that was used before keeps nothing of its old pixel buffer:
// whatever its size, it ends up holding exactly the copy.
TEST(Renderer, CopiesIntoUsedDestinationsOfAnySize)
{
    Headless h;
    graphics::CSurface source(8, 8, graphics::PF_A8R8G8B8, 0);
    ASSERT_TRUE(h.renderer.CreateSurface(source, false));
    source.CreateBuffer();
    // Each pixel gets distinct channels, i times 1, 2 and 3 in blue, green and red, with full
    // alpha, so averaging mistakes show; for i = 63 red is 189, still below 256, so no byte
    // carries into the next.
    for (uint32_t i = 0; i < 64; ++i) source.GetBuffer()[i] = 0xFF000000u | i * 0x010203u;
    struct Case {
        int usedSide;  // size of the destination's earlier life
        int copySide;  // 0: full copy, else the reduced copy's side
    } cases[] = {{2, 0}, {16, 0}, {2, 4}, {16, 4}, {4, 2}};
    for (const Case& c : cases) {
        graphics::CSurface destination(c.usedSide, c.usedSide, graphics::PF_A8R8G8B8, 0);
        ASSERT_TRUE(h.renderer.CreateSurface(destination, false));
        destination.CreateBuffer();
        const bool copied = c.copySide ? h.renderer.CreateSurfaceCopy(source, destination, c.copySide, c.copySide)
                                       : h.renderer.CreateSurfaceCopy(source, destination);
        ASSERT_TRUE(copied) << c.usedSide << " " << c.copySide;
        const int side = c.copySide ? c.copySide : 8;
        // block is source pixels per destination pixel along a side: 1 for a full copy, 2 for a
        // 4x4 copy, 4 for a 2x2 one; expected pixels average each block per channel with
        // truncating division.
        const int block = 8 / side;
        ASSERT_EQ(destination.GetWidth(), side);
        std::vector<uint32_t> expected(size_t(side) * side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int by = 0; by < block; ++by)
                    for (int bx = 0; bx < block; ++bx)
                        for (int ch = 0; ch < 4; ++ch)
                            sum[ch] += (source.GetBuffer()[(y * block + by) * 8 + x * block + bx] >> (8 * ch)) & 0xFF;
                uint32_t p = 0;
                for (int ch = 0; ch < 4; ++ch) p |= (sum[ch] / uint32_t(block * block)) << (8 * ch);
                expected[size_t(y) * side + x] = p;
            }
        }
        EXPECT_EQ(std::vector<uint32_t>(destination.GetBuffer(), destination.GetBuffer() + expected.size()), expected)
            << c.usedSide << " " << c.copySide;
        // Dropping and reloading compares the committed device pixels against the same
        // expectation.
        destination.DropBuffer();
        destination.CreateBuffer();
        destination.LoadBuffer();
        EXPECT_EQ(std::vector<uint32_t>(destination.GetBuffer(), destination.GetBuffer() + expected.size()), expected)
            << "committed " << c.usedSide << " " << c.copySide;
    }
}

namespace {

// One mip level from the level above: 2x2 averages per channel, truncated.
std::vector<uint32_t> HalveLevel(const std::vector<uint32_t>& above, int side)
{
    // side is taken to be even; each output pixel averages the 2x2 block at (2x,2y). Each byte sum
    // is at most 1020, so after >> 2 it fits in 8 bits and cannot spill into the next channel;
    // bytes 1, 2, 3, 4 give 10 >> 2 = 2.
    const int half = side / 2;
    std::vector<uint32_t> level(size_t(half) * half);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            const size_t i = size_t(2 * y) * side + 2 * x;
            const uint32_t q[4] = {above[i], above[i + 1], above[i + side], above[i + side + 1]};
            uint32_t p = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : q) sum += (v >> shift) & 0xFF;
                p |= (sum >> 2) << shift;
            }
            level[size_t(y) * half + x] = p;
        }
    }
    return level;
}

}  // namespace

TEST(Renderer, MipChainsHoldTheAveragedLevelsAtEverySize)
{
    Headless h;
    // For each side, level 0 gets a pattern that varies in every channel, is committed, and the
    // device's attached mip surfaces are walked, each expected to equal HalveLevel of the one
    // before.
    for (const int side : {32, 64, 1024, 2048}) {
        graphics::CSurface surface(side, side, graphics::PF_A8R8G8B8, graphics::CSurface::FlagMipmaps);
        ASSERT_TRUE(h.renderer.CreateSurface(surface, false));
        ASSERT_EQ(surface.GetMipLevels(), 4);
        surface.CreateBuffer();
        std::vector<uint32_t> level(size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                level[size_t(y) * side + x] = (uint32_t(x * 37 + y * 11) & 0xFF) << 24 |
                                              (uint32_t(x * y + 5) & 0xFF) << 16 | (uint32_t(x ^ y) & 0xFF) << 8 |
                                              (uint32_t(x * 3 + y * 7) & 0xFF);
        std::copy(level.begin(), level.end(), surface.GetBuffer());
        surface.CommitBits();

        platform::gfx::DeviceSurfacePtr device = surface.GetDDSurface();
        int levelSide = side;
        for (int index = 0; index < 4; ++index) {
            ASSERT_TRUE(device) << side << " level " << index;
            platform::gfx::Image image;
            ASSERT_EQ(platform::gfx::CaptureSurface(*device, image), platform::gfx::DD_OK);
            ASSERT_EQ(image.width, uint32_t(levelSide));
            EXPECT_TRUE(image.pixels == level) << side << " level " << index;
            platform::gfx::DeviceSurfacePtr next;
            // The query with texture and mipmap caps yields the next smaller level; after the
            // fourth level the test expects next to stay null, ending the chain.
            device->GetAttachedSurface({platform::gfx::DDSCAPS_TEXTURE | platform::gfx::DDSCAPS_MIPMAP, 0}, next);
            device = next;
            level = HalveLevel(level, levelSide);
            levelSide /= 2;
        }
        EXPECT_FALSE(device) << side;
    }
}

TEST(Renderer, ClippingRederivesTextureCoordinates)
{
    Headless h;
    ASSERT_TRUE(h.renderer.BeginScene());
    const misc::Poly<4> square = misc::Poly4FromRect(misc::Rect<float>(0, 0, 10, 10));
    const misc::Poly<4> tall = misc::Poly4FromRect(misc::Rect<float>(0, 0, 10, 20));
    // Vertices are shifted by half a pixel, the clip polygon is not; the cut
    // lies where the edge function is 0, and each clipped polygon is fanned
    // from its first point. The rectangle keeps (4.5..10)^2 with u and v up to
    // 0.55; the quad turned by 45 degrees keeps its left half, and its corners
    // lying on the cut give the empty triangles the polygon walk produces.
    struct Case {
        const char* name;
        misc::Poly<4> clip;
        std::vector<graphics::Vertex> vertices;
        const char* expected;
    } cases[] = {
        {"rectangle", square, QuadTriangles({5, 5}, {15, 5}, {15, 15}, {5, 15}),
         "(4.50,10.00 0.000,0.550) (4.50,4.50 0.000,0.000) (10.00,4.50 0.550,0.000) | "
         "(4.50,10.00 0.000,0.550) (10.00,4.50 0.550,0.000) (10.00,9.00 0.550,0.450) | "
         "(4.50,10.00 0.000,0.550) (10.00,9.00 0.550,0.450) (9.00,10.00 0.450,0.550) | "
         "(10.00,10.00 0.550,0.550) (9.00,10.00 0.450,0.550) (10.00,9.00 0.550,0.450)"},
        {"rectangle, clip wound the other way", Reversed(square), QuadTriangles({5, 5}, {15, 5}, {15, 15}, {5, 15}),
         "(4.50,10.00 0.000,0.550) (4.50,4.50 0.000,0.000) (10.00,4.50 0.550,0.000) | "
         "(4.50,10.00 0.000,0.550) (10.00,4.50 0.550,0.000) (10.00,9.00 0.550,0.450) | "
         "(4.50,10.00 0.000,0.550) (10.00,9.00 0.550,0.450) (9.00,10.00 0.450,0.550) | "
         "(10.00,10.00 0.550,0.550) (9.00,10.00 0.450,0.550) (10.00,9.00 0.550,0.450)"},
        {"rotated quad", tall, QuadTriangles({10.5f, 0.5f}, {20.5f, 10.5f}, {10.5f, 20.5f}, {0.5f, 10.5f}),
         "(10.00,0.00 0.000,0.000) (10.00,0.00 0.000,0.000) (10.00,10.00 0.500,0.500) | "
         "(10.00,0.00 0.000,0.000) (10.00,10.00 0.500,0.500) (0.00,10.00 0.000,1.000) | "
         "(0.00,10.00 0.000,1.000) (10.00,10.00 0.500,0.500) (10.00,20.00 1.000,1.000) | "
         "(0.00,10.00 0.000,1.000) (10.00,20.00 1.000,1.000) (10.00,20.00 1.000,1.000)"},
        {"outside", square, QuadTriangles({30, 30}, {40, 30}, {40, 40}, {30, 40}), ""},
    };
    for (Case& c : cases) {
        // Each case pushes its own state, so its clip is removed again by PopState before the next
        // case.
        h.renderer.PushState();
        h.renderer.SetClipPoly(c.clip);
        h.renderer.TransformAndClip(c.vertices);
        EXPECT_EQ(Describe(c.vertices), c.expected) << c.name;
        // Clipped vertices are expected to carry the first corner's colour even where other
        // corners contributed.
        for (const graphics::Vertex& v : c.vertices) EXPECT_EQ(v.diffuse, 0xFF102030u) << c.name;
        h.renderer.PopState();
    }
    h.renderer.EndScene();
}

TEST(Renderer, ClipPolygonsNarrowOrAreReplacedWithinHalfAPixel)
{
    Headless h;
    ASSERT_TRUE(h.renderer.BeginScene());
    const auto rect = [](float x, float y, float w, float hh) {
        return misc::Poly4FromRect(misc::Rect<float>(x, y, w, hh));
    };
    struct Case {
        const char* name;
        misc::Poly<4> first, second;
        const char* expected;
    } cases[] = {
        {"within 0.5: replaced", rect(0, 0, 10, 10), rect(0.4f, -0.4f, 10, 10),
         "(0.40,-0.40) (10.40,-0.40) (10.40,9.60) (0.40,9.60)"},
        {"0.5 apart: intersected", rect(0, 0, 10, 10), rect(0.5f, 0, 10, 10),
         "(0.50,0.00) (10.00,0.00) (10.00,10.00) (0.50,10.00)"},
        {"overlapping: intersected", rect(0, 0, 10, 10), rect(5, 5, 10, 10),
         "(10.00,10.00) (5.00,10.00) (5.00,5.00) (10.00,5.00)"},
        // Point by point the reversed polygon is far off: intersected, same square.
        {"other winding, same place", rect(0, 0, 10, 10), Reversed(rect(0, 0, 10, 10)),
         "(0.00,10.00) (10.00,10.00) (10.00,0.00) (0.00,0.00)"},
        {"disjoint: empty", rect(0, 0, 10, 10), rect(20, 20, 5, 5), ""},
    };
    for (const Case& c : cases) {
        h.renderer.PushState();
        // The first clip's text is saved so that popping the inner level can be checked to restore
        // it exactly.
        h.renderer.SetClipPoly(c.first);
        const std::string first = Describe(h.renderer.GetStateStack().GetClip());
        h.renderer.PushState();
        h.renderer.SetClipPoly(c.second);
        EXPECT_EQ(Describe(h.renderer.GetStateStack().GetClip()), c.expected) << c.name;
        h.renderer.PopState();
        EXPECT_EQ(Describe(h.renderer.GetStateStack().GetClip()), first) << c.name;
        h.renderer.PopState();
        EXPECT_FALSE(h.renderer.GetStateStack().HasClip()) << c.name;
    }
    // An empty clip stays empty and hides even lines, until its level is popped.
    h.renderer.PushState();
    h.renderer.SetClipPoly(rect(0, 0, 10, 10));
    h.renderer.SetClipPoly(rect(20, 20, 5, 5));
    // Intersecting the empty result with the original square again is expected to leave it empty
    // rather than start over.
    h.renderer.SetClipPoly(rect(0, 0, 10, 10));
    EXPECT_TRUE(h.renderer.GetStateStack().HasClip());
    EXPECT_TRUE(h.renderer.GetStateStack().GetClip().empty());
    std::vector<graphics::Vertex> line(2);
    // Even a line, which clipping otherwise passes through untouched, is removed under an empty
    // clip.
    h.renderer.TransformAndClip(line);
    EXPECT_TRUE(line.empty());
    h.renderer.PopState();
    h.renderer.EndScene();
}

// The loader thread's surface creation waits out a lost device, in steps that
// leave the renderer free, and succeeds once the device is back; without
// waiting it fails at once.
TEST(Renderer, WaitingSurfaceCreationOutlastsADeviceLoss)
{
    Headless h;
    std::atomic<int> waits{0}, refusals{0};
    // The observer may run on the loader thread, so the counters are atomics; only these exact two
    // graphics messages are counted.
    core::CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        if (channel == L"graphics" && level == 0 && text == L"Waiting for restore device.") ++waits;
        if (channel == L"graphics" && level == 30 && text == L"Create surface failed, result: DDERR_UNSUPPORTEDMODE")
            ++refusals;
    });
    h.renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);

    graphics::CSurface now(32, 32, graphics::PF_A8R8G8B8, 0);
    // Without waiting, creation fails at once, logging one refusal and no wait message.
    EXPECT_FALSE(h.renderer.CreateSurface(now, false));
    EXPECT_FALSE(now.IsValid());
    EXPECT_EQ(refusals.load(), 1);
    EXPECT_EQ(waits.load(), 0);

    graphics::CSurface later(64, 64, graphics::PF_A8R8G8B8, graphics::CSurface::FlagMipmaps);
    std::atomic<bool> created{false}, returned{false};
    std::thread loader([&] {
        created = h.renderer.CreateSurface(later, true);
        returned = true;
    });
    while (waits.load() < 1 && !returned.load()) std::this_thread::yield();
    EXPECT_FALSE(returned.load()) << "gave up while the device was lost";
    // Between its tries the loader holds no renderer lock.
    EXPECT_FALSE(h.renderer.CreateSurface(now, false));
    // Restoring lets the loader's next try succeed; the join has to come before the observer is
    // removed so no callback touches the counters afterwards.
    h.renderer.GetGraphicsDevice()->RestoreDevice();
    loader.join();
    core::CLogClient::Instance().SetObserver(nullptr);

    EXPECT_TRUE(created.load());
    ASSERT_TRUE(later.IsValid());
    EXPECT_EQ(later.GetMipLevels(), 4);
    EXPECT_EQ(later.GetDDSurface()->IsLost(), platform::gfx::DD_OK);
    // A refusal for each call that does not wait; the wait tells itself once.
    EXPECT_EQ(refusals.load(), 2);
    EXPECT_EQ(waits.load(), 1);
}

namespace {

// A device that stays lost for a number of tries, then is back by itself:
// while it is away each texture it is asked for and each test of its
// cooperative level fails as a lost device's do.
class StaysLostDevice : public platform::gfx::GraphicsDevice {
public:
    // m_Left is the number of tries still to fail; the methods that do not consume tries forward
    // to the inner device unchanged.
    StaysLostDevice(platform::gfx::GraphicsDevicePtr inner, int tries) : m_Inner(std::move(inner)), m_Left(tries) {}

    platform::gfx::Result EnumDisplayModes(
        const std::function<bool(const platform::gfx::DisplayMode&)>& callback) override
    {
        return m_Inner->EnumDisplayModes(callback);
    }
    platform::gfx::Result SetCooperativeLevel(platform::gfx::Presenter* window, uint32_t flags) override
    {
        return m_Inner->SetCooperativeLevel(window, flags);
    }
    platform::gfx::Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                                         uint32_t flags) override
    {
        return m_Inner->SetDisplayMode(width, height, bitsPerPixel, refreshRate, flags);
    }
    platform::gfx::Result CreateSurface(const platform::gfx::SurfaceDesc& desc,
                                        platform::gfx::DeviceSurfacePtr& surface) override
    {
        // Only texture requests use up a try; other surfaces pass through even while the device is
        // away.
        if ((desc.caps.caps & platform::gfx::DDSCAPS_TEXTURE) && Away()) return platform::gfx::DDERR_UNSUPPORTEDMODE;
        return m_Inner->CreateSurface(desc, surface);
    }
    platform::gfx::Result TestCooperativeLevel() override
    {
        return Away() ? platform::gfx::DDERR_NOEXCLUSIVEMODE : m_Inner->TestCooperativeLevel();
    }
    platform::gfx::Result CreateDevice3D(const platform::gfx::DeviceSurfacePtr& target,
                                         platform::gfx::Device3DPtr& device) override
    {
        return m_Inner->CreateDevice3D(target, device);
    }
    void LoseDevice(platform::gfx::Result testResult) override { m_Inner->LoseDevice(testResult); }
    void RestoreDevice() override { m_Inner->RestoreDevice(); }

    int FailedTries() const { return m_Failed.load(); }

private:
    // fetch_sub returns the value before the decrement: with 40 left, the first 40 calls see 40
    // down to 1 and fail, the next sees 0 and the device is back. m_Left keeps falling below 0
    // afterwards, which still reads as back.
    bool Away()
    {
        if (m_Left.fetch_sub(1) <= 0) return false;
        // Counts only failing calls, so FailedTries equals the starting number of tries once the
        // device is back.
        ++m_Failed;
        return true;
    }

    platform::gfx::GraphicsDevicePtr m_Inner;
    std::atomic<int> m_Left;
    std::atomic<int> m_Failed{0};
};

// How many tries the fake device stays lost for.
constexpr int kTries = 40;

// The graphics log lines while it lives, from any thread, each figure of
// milliseconds as "#".
class GraphicsLines {
public:
    GraphicsLines()
    {
        // The observer may be called from any thread, so each line is built outside the lock and
        // only the append is done under m_Mutex.
        core::CLogClient::Instance().SetObserver([this](const std::wstring& channel, int level, const std::wstring& text) {
            if (channel != L"graphics") return;
            std::wstring line = std::to_wstring(level) + L": ";
            // Each run of digits becomes one '#': a digit is written as '#' only when the
            // character before it is not a digit, so "Waited 1234 ms" becomes "Waited # ms" and
            // timing cannot change the comparison.
            for (size_t i = 0; i < text.size(); ++i) {
                const bool digit = text[i] >= L'0' && text[i] <= L'9';
                if (!digit) line += text[i];
                else if (i == 0 || text[i - 1] < L'0' || text[i - 1] > L'9') line += L'#';
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Text += line + L"\n";
        });
    }
    // Removes the observer so logging after this object is gone no longer calls into it.
    ~GraphicsLines() { core::CLogClient::Instance().SetObserver(nullptr); }
    std::wstring Text() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Text;
    }

private:
    mutable std::mutex m_Mutex;
    std::wstring m_Text;
};

}  // namespace

// However many tries a wait for a lost device takes, it is one line when it
// begins and one when it ends: for a loader's surface and for the frames.
TEST(Renderer, AWaitForALostDeviceIsOneLineWhenItBeginsAndOneWhenItEnds)
{
    struct Case {
        const char* name;
        // Waits the device out; whether it then did what it waited to do.
        std::function<bool(CRenderer&)> wait;
        std::wstring lines;
    };
    const Case cases[] = {
        {"a loader's surface",
         [](CRenderer& renderer) {
             graphics::CSurface surface(64, 64, graphics::PF_A8R8G8B8, 0);
             bool created = false;
             std::thread loader([&] { created = renderer.CreateSurface(surface, true); });
             loader.join();
             return created && surface.IsValid();
         },
         L"0: Waiting for restore device.\n"
         L"0: Waited # ms for restore device: the device is back\n"},
        {"the frames",
         [](CRenderer& renderer) {
             // Each of the first kTries frames is expected to be refused; FailedTries equal to
             // kTries afterwards shows each refused frame used exactly one try. The next frame
             // must open and close a scene.
             for (int frame = 0; frame < kTries; ++frame)
                 if (renderer.BeginScene()) return false;
             return renderer.BeginScene() && renderer.EndScene();
         },
         L"0: Waiting for restore device: Test cooperative level failed, result: DDERR_NOEXCLUSIVEMODE\n"
         L"0: Initing DDraw...\n"
         L"0: Finished initing DDraw.\n"
         L"0: Waited # ms for restore device: the device is back\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<StaysLostDevice> fake;
        CRenderer renderer(nullptr);
        // Only the first graphics device is wrapped; later calls return inner unchanged, so
        // recreating the device does not bring a fresh fake with its tries reset.
        renderer.SetGraphicsDeviceWrapper([&fake](const platform::gfx::GraphicsDevicePtr& inner) {
            if (fake) return inner;
            fake = std::make_shared<StaysLostDevice>(inner, kTries);
            return std::static_pointer_cast<platform::gfx::GraphicsDevice>(fake);
        });
        ASSERT_TRUE(renderer.InitWindow(false, true, 64, 48));
        ASSERT_TRUE(fake);
        // Starts listening only after InitWindow, so the lines compared are those of the wait
        // alone.
        GraphicsLines lines;
        EXPECT_TRUE(c.wait(renderer));
        EXPECT_EQ(fake->FailedTries(), kTries);
        EXPECT_EQ(lines.Text(), c.lines);
    }
}

// The loader makes surfaces while the main thread draws a frame: creation
// does not wait for the scene to end.
TEST(Renderer, SurfacesAreMadeWhileAFrameIsDrawn)
{
    Headless h;
    ASSERT_TRUE(h.renderer.BeginScene());
    graphics::CSurface surface(64, 64, graphics::PF_A8R8G8B8, graphics::CSurface::FlagMipmaps);
    std::atomic<bool> created{false}, returned{false};
    std::thread loader([&] {
        created = h.renderer.CreateSurface(surface, true);
        returned = true;
    });
    // The deadline makes a creation that blocks on the open scene a failed expectation rather than
    // a hang; join still waits for the loader either way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(returned.load()) << "surface creation waited for the scene";
    // The scene is still open after creation returned, so the surface was made while the frame was
    // being drawn.
    EXPECT_TRUE(h.renderer.IsSceneOpen());
    h.renderer.EndScene();
    loader.join();
    EXPECT_TRUE(created.load());
    ASSERT_TRUE(surface.IsValid());
    EXPECT_EQ(surface.GetMipLevels(), 4);
}
