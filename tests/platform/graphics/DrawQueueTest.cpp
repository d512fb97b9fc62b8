#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/graphics/DrawQueue.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/MemoryPresenter.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Threads.h"
#include "tests/platform/graphics/GraphicsTestScene.h"

using namespace platform::gfx;
using namespace vorn::test;

namespace {

// Every frame of the test in exactly that many bands, back to the usual rule at the end.
class ForcedBands {
public:
    explicit ForcedBands(uint32_t bands) { DrawQueue::ForceBands(bands); }
    ~ForcedBands() { DrawQueue::ForceBands(0); }
};

std::vector<uint32_t> Noise(uint32_t count, uint32_t seed, uint32_t alphaOr)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) p = random() | alphaOr;
    return pixels;
}

std::vector<TestVertex> Turned(float cx, float cy, float radius, float angle, uint32_t color)
{
    TestVertex corners[4];
    for (int k = 0; k < 4; ++k) {
        const float a = angle + float(M_PI) / 4 + float(k) * float(M_PI) / 2;
        corners[k] = MakeVertex(cx + radius * std::cos(a), cy + radius * std::sin(a), color, float(k == 1 || k == 2),
                                float(k >= 2));
    }
    return {corners[0], corners[1], corners[3], corners[3], corners[1], corners[2]};
}

// Every kind of draw the device takes, in one frame of 160 x 120: clears, a
// 1:1 rectangle, scaled and turned quads, a mip chain shrunk, a 16-bit
// texture, two stages, additive particles, a long list of rectangles after a
// lone triangle, lines, triangles reaching far outside the target and a
// non-finite one.
Image DrawEverything()
{
    TestScene scene(160, 120);
    const DeviceSurfacePtr noise = scene.MakeTexture(32, 32, Noise(32 * 32, 1, 0x20000000u));
    const DeviceSurfacePtr opaque = scene.MakeTexture(16, 16, Noise(16 * 16, 2, 0xFF000000u), SurfaceFormat::R5G6B5);
    DeviceSurfacePtr mipped;
    EXPECT_EQ(scene.device.CreateSurface(TextureDesc(64, 64, SurfaceFormat::A8R8G8B8, 4), mipped), DD_OK);
    DeviceSurfacePtr level = mipped;
    for (uint32_t side = 64; level; side /= 2) {
        TestScene::Fill(*level, Noise(side * side, side, 0x80000000u));
        DeviceSurfacePtr next;
        level->GetAttachedSurface(SurfaceCaps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0}, next);
        level = next;
    }
    const Rect band{10, 30, 150, 45};
    EXPECT_EQ(scene.d3d->Clear(1, &band, D3DCLEAR_TARGET, 0xFF204060, 0, 0), DD_OK);

    std::vector<TestVertex> quads;
    AddQuad(quads, 7.5f, 3.5f, 39.5f, 35.5f, 0xFFFFFFFF);     // 1:1
    AddQuad(quads, 40.2f, 10.7f, 131.9f, 77.3f, 0xC0FF8040);  // scaled
    scene.SetTexture(noise);
    scene.Draw(quads);
    scene.Draw(Turned(80, 60, 50, 0.4f, 0xFFFFFFFF));
    scene.SetTexture(opaque);
    scene.Draw(Turned(120, 90, 30, 1.1f, 0x80FFFFFF));
    scene.SetTexture(mipped);
    scene.SetFilter(D3DTFG_LINEAR, D3DTFN_LINEAR, D3DTFP_LINEAR);
    std::vector<TestVertex> shrunk;
    AddQuad(shrunk, 5, 70, 28.3f, 93.1f, 0xFFFFFFFF);
    scene.Draw(shrunk);

    // Two stages: the noise times the opaque texture.
    Device3D& d3d = *scene.d3d;
    EXPECT_EQ(d3d.SetTexture(0, noise), DD_OK);
    EXPECT_EQ(d3d.SetTexture(1, opaque), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), DD_OK);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0), DD_OK);
    std::vector<TestVertex> twoStages;
    AddQuad(twoStages, 90, 5, 155, 60, 0xFFFFFFFF, -0.2f, 0, 1.3f, 1);
    scene.Draw(twoStages);
    EXPECT_EQ(d3d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), DD_OK);
    EXPECT_EQ(d3d.SetTexture(1, nullptr), DD_OK);

    // Additive particles and Gouraud triangles, some far outside, one not finite.
    scene.SetTexture(noise);
    scene.SetAdditive(true);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-30, 190);
    std::vector<TestVertex> particles;
    for (int i = 0; i < 40; ++i) {
        const float x = coordinate(random), y = coordinate(random), side = 4 + float(i % 13);
        AddQuad(particles, x, y, x + side, y + side, uint32_t(random()) | 0x40000000u);
    }
    scene.Draw(particles);
    scene.SetAdditive(false);
    // A lone triangle, then rectangles down the target: the list is cut in
    // pieces between rectangles, not inside one.
    std::vector<TestVertex> shifted{MakeVertex(3, 3, 0x80FF00FF), MakeVertex(150, 9, 0x80FF00FF),
                                    MakeVertex(20, 110, 0x8000FFFF)};
    for (int i = 0; i < 150; ++i) {
        const float x = float(i % 15) * 10.3f, y = float(i / 15) * 11.7f;
        AddQuad(shifted, x, y, x + 9.6f, y + 8.2f, 0xA0FFFFFF, 0.1f, 0.2f, 0.7f, 0.9f);
    }
    scene.SetTexture(noise);
    scene.Draw(shifted);
    scene.SetTexture(nullptr);
    std::vector<TestVertex> triangles;
    for (int i = 0; i < 30; ++i)
        triangles.push_back(MakeVertex(coordinate(random), coordinate(random), uint32_t(random()) | 0x30000000u));
    triangles.insert(triangles.end(), {MakeVertex(-40000, 5, 0xFFFF0000), MakeVertex(50, 1e9f, 0xFF00FF00),
                                       MakeVertex(60, 20, 0xFF0000FF)});
    triangles.insert(triangles.end(),
                     {MakeVertex(NAN, 5, 0xFFFFFFFF), MakeVertex(50, 50, 0xFFFFFFFF), MakeVertex(60, 20, 0xFFFFFFFF)});
    scene.Draw(triangles);
    std::vector<TestVertex> lines;
    for (int i = 0; i < 24; ++i)
        lines.push_back(MakeVertex(coordinate(random), coordinate(random), uint32_t(random()) | 0xFF000000u));
    scene.Draw(lines, D3DPT_LINELIST);
    EXPECT_EQ(d3d.EndScene(), DD_OK);
    return scene.Capture();
}

// A 1024 x 768 frame, big enough to be worth drawing in bands: the threads
// its bands were handed to.
uint32_t ThreadsOfABigFrame(SoftwareDevice& device)
{
    DeviceSurfacePtr target;
    Device3DPtr d3d;
    EXPECT_EQ(device.CreateSurface(PlainDesc(1024, 768), target), DD_OK);
    EXPECT_EQ(device.CreateDevice3D(target, d3d), DD_OK);
    EXPECT_EQ(d3d->BeginScene(), DD_OK);
    EXPECT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 1024, 768, 0x80FF0000);
    EXPECT_EQ(d3d->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DD_OK);
    EXPECT_EQ(d3d->EndScene(), DD_OK);
    return device.LastThreads();
}

}  // namespace

TEST(DrawQueue, BandsOfAnySplitDrawTheFramePixelForPixel)
{
    Image one;
    {
        ForcedBands bands(1);
        one = DrawEverything();
    }
    ASSERT_EQ(one.width, 160u);
    for (const uint32_t count : {2u, 3u, 7u, 16u, 120u}) {
        ForcedBands bands(count);
        const Image banded = DrawEverything();
        ASSERT_EQ(banded.pixels.size(), one.pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < one.pixels.size(); ++i) differing += banded.pixels[i] != one.pixels[i];
        EXPECT_EQ(differing, 0u) << count << " bands";
    }
}

TEST(DrawQueue, EveryBandCountIsUsed)
{
    for (const uint32_t count : {2u, 5u}) {
        ForcedBands bands(count);
        SoftwareDevice device({});
        EXPECT_EQ(ThreadsOfABigFrame(device), count);
        EXPECT_EQ(device.LastBands(), count);
        EXPECT_EQ(device.WorkerCount(), count - 1);
    }
}

// Draws are kept until the target must be complete: whoever looks at it
// then sees every draw made before.
TEST(DrawQueue, TargetIsCompleteWhenLockedShownOrFlipped)
{
    ForcedBands bands(3);
    std::vector<TestVertex> quad;
    AddQuad(quad, 2, 2, 30, 22, 0xFF00FF00);
    {
        TestScene scene(32, 24);
        scene.Draw(quad);
        EXPECT_EQ(scene.device.LastBands(), 0u);  // kept, not drawn yet
        SurfaceDesc desc;
        ASSERT_EQ(scene.target->Lock(desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
        EXPECT_EQ(static_cast<const uint32_t*>(desc.surface)[5 * desc.pitch / 4 + 5], 0xFF00FF00u);
        ASSERT_EQ(scene.target->Unlock(), DD_OK);
        EXPECT_EQ(scene.device.LastBands(), 3u);
    }
    {
        MemoryPresenter window;
        TestScene scene(32, 24);
        ASSERT_EQ(scene.device.SetCooperativeLevel(&window, DDSCL_NORMAL), DD_OK);
        SurfaceDesc primaryDesc;
        primaryDesc.flags = DDSD_CAPS;
        primaryDesc.caps.caps = DDSCAPS_PRIMARYSURFACE;
        DeviceSurfacePtr primary;
        ASSERT_EQ(scene.device.CreateSurface(primaryDesc, primary), DD_OK);
        scene.Draw(quad);
        ASSERT_EQ(primary->Blt(nullptr, scene.target.get(), nullptr, DDBLT_WAIT), DD_OK);
        EXPECT_EQ(window.LastFrame().At(5, 5), 0xFF00FF00u);
    }
    {
        MemoryPresenter window;
        SoftwareDevice device({{32, 24}});
        ASSERT_EQ(device.SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(device.SetDisplayMode(32, 24, 32, 0, 0), DD_OK);
        SurfaceDesc chain;
        chain.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        chain.backBufferCount = 1;
        chain.caps.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        DeviceSurfacePtr primary, back;
        ASSERT_EQ(device.CreateSurface(chain, primary), DD_OK);
        ASSERT_EQ(primary->GetAttachedSurface(SurfaceCaps{DDSCAPS_BACKBUFFER, 0}, back), DD_OK);
        Device3DPtr d3d;
        ASSERT_EQ(device.CreateDevice3D(back, d3d), DD_OK);
        ASSERT_EQ(d3d->BeginScene(), DD_OK);
        ASSERT_EQ(d3d->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DD_OK);
        ASSERT_EQ(primary->Flip(DDFLIP_WAIT), DD_OK);
        EXPECT_EQ(window.LastFrame().At(5, 5), 0xFF00FF00u);
        EXPECT_EQ(window.LastFrame().At(1, 1), 0u);
        primary.reset();
        ASSERT_EQ(device.SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
}

// A kept draw reads the texture as it was when drawn: a lock, a rewrite or
// the texture's release afterwards does not reach it.
TEST(DrawQueue, KeptDrawsReadTexturesAsTheyWereWhenDrawn)
{
    ForcedBands bands(2);
    for (const SurfaceFormat format : {SurfaceFormat::A8R8G8B8, SurfaceFormat::R5G6B5}) {
        TestScene scene(24, 8);
        DeviceSurfacePtr texture = scene.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u), format);
        scene.SetTexture(texture);
        std::vector<TestVertex> left, middle, right;
        AddQuad(left, 0, 0, 8, 8, 0xFFFFFFFF);
        AddQuad(middle, 8, 0, 16, 8, 0xFFFFFFFF);
        AddQuad(right, 16, 0, 24, 8, 0xFFFFFFFF);
        scene.Draw(left);
        TestScene::Fill(*texture, std::vector<uint32_t>(4, 0xFF0000FFu));
        scene.Draw(middle);
        // The last hold on a texture a kept draw reads goes.
        DeviceSurfacePtr gone = scene.MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u), format);
        scene.SetTexture(gone);
        scene.Draw(right);
        scene.SetTexture(nullptr);
        gone.reset();
        const Image image = scene.Capture();
        EXPECT_EQ(image.At(4, 4), 0xFFFF0000u);
        EXPECT_EQ(image.At(12, 4), 0xFF0000FFu);
        EXPECT_EQ(image.At(20, 4), 0xFF00FF00u);
    }
}

// Draws kept for a lost target, or for a target released, are forgotten:
// nothing can see them any more.
TEST(DrawQueue, LossAndReleasedTargetsForgetKeptDraws)
{
    ForcedBands bands(2);
    std::vector<TestVertex> quad;
    AddQuad(quad, 0, 0, 16, 16, 0xFFFFFFFF);
    {
        TestScene scene(16, 16);
        scene.Draw(quad);
        scene.device.LoseDevice(DDERR_NOEXCLUSIVEMODE);
        SurfaceDesc desc;
        EXPECT_EQ(scene.target->Lock(desc, DDLOCK_WAIT), DDERR_SURFACELOST);
        EXPECT_EQ(scene.d3d->EndScene(), DD_OK);
        EXPECT_EQ(scene.device.LastBands(), 0u);
    }
    {
        TestScene scene(16, 16);
        scene.Draw(quad);
        scene.d3d.reset();
        scene.target.reset();
        EXPECT_EQ(scene.device.LastBands(), 0u);
        // The next target's draws are kept and drawn as usual.
        ASSERT_EQ(scene.device.CreateSurface(PlainDesc(16, 16), scene.target), DD_OK);
        ASSERT_EQ(scene.device.CreateDevice3D(scene.target, scene.d3d), DD_OK);
        ASSERT_EQ(scene.d3d->BeginScene(), DD_OK);
        scene.Draw(quad);
        EXPECT_EQ(scene.d3d->EndScene(), DD_OK);
        EXPECT_EQ(scene.device.LastBands(), 2u);
        EXPECT_EQ(scene.Capture().At(8, 8), 0xFFFFFFFFu);
    }
}

// One processor: every frame drawn at once on the calling thread, no worker
// started; a limit below the processors is kept. A frame on several threads
// is cut in more bands than threads, so that none waits on a late one.
TEST(DrawQueue, ThreadsFollowTheProcessorsAndTheLimit)
{
    const uint32_t processors = platform::AllowedProcessorCount();
    ASSERT_TRUE(platform::LimitProcessors({platform::AllowedProcessors().front()}));
    EXPECT_EQ(platform::AllowedProcessorCount(), 1u);
    {
        SoftwareDevice device({});
        EXPECT_EQ(ThreadsOfABigFrame(device), 0u);
        EXPECT_EQ(device.WorkerCount(), 0u);
    }
    ASSERT_TRUE(platform::LimitProcessors({}));
    EXPECT_EQ(platform::AllowedProcessorCount(), processors);
    if (processors < 2) GTEST_SKIP() << "one processor only";
    SoftwareDevice device({});
    EXPECT_EQ(ThreadsOfABigFrame(device), processors);
    EXPECT_GE(device.LastBands(), processors);
    device.SetThreadLimit(1);
    EXPECT_EQ(ThreadsOfABigFrame(device), processors);  // not kept: the last kept frame's count stays
    device.SetThreadLimit(2);
    EXPECT_EQ(ThreadsOfABigFrame(device), 2u);
    EXPECT_GT(device.LastBands(), 2u);
}

// The workers are woken ahead of a frame only once what it keeps is worth
// bands: a frame that is drawn on one thread after all (a menu's few
// widgets) leaves them asleep rather than waiting awake for a run that
// never comes, whatever draw it starts with.
TEST(DrawQueue, AFrameTooSmallForBandsWakesNoWorker)
{
    if (platform::AllowedProcessorCount() < 2) GTEST_SKIP() << "one processor only";
    SoftwareDevice device({});
    ASSERT_GT(ThreadsOfABigFrame(device), 1u);  // the workers exist
    const uint64_t before = device.WorkersWokenAhead();
    DeviceSurfacePtr target;
    Device3DPtr d3d;
    ASSERT_EQ(device.CreateSurface(PlainDesc(1024, 768), target), DD_OK);
    ASSERT_EQ(device.CreateDevice3D(target, d3d), DD_OK);
    struct Case {
        const char* name;
        float side;  // of the one quad drawn
        bool cleared;
        bool banded;
    };
    const Case cases[] = {
        {"one small quad", 40, false, false},
        {"a clear of a small rectangle, then a small quad", 40, true, false},
        {"a quad over the whole target", 1024, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t woken = device.WorkersWokenAhead();
        ASSERT_EQ(d3d->BeginScene(), DD_OK);
        const Rect small{0, 0, 30, 30};
        if (c.cleared) {
            ASSERT_EQ(d3d->Clear(1, &small, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
        }
        std::vector<TestVertex> quad;
        AddQuad(quad, 0, 0, c.side, c.side * 0.75f, 0x80FF0000);
        ASSERT_EQ(d3d->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quad.data(), 6, 0), DD_OK);
        ASSERT_EQ(d3d->EndScene(), DD_OK);
        EXPECT_EQ(device.LastThreads(), c.banded ? device.WorkerCount() + 1 : 1u);
        if (c.banded) {
            EXPECT_GT(device.WorkersWokenAhead(), woken);
        } else {
            EXPECT_EQ(device.WorkersWokenAhead(), woken);
        }
    }
    EXPECT_GT(device.WorkersWokenAhead(), before);
}

// VORN_DRAW_THREADS caps the threads of the game's device; what is not a
// count (or is beyond any machine) leaves one per processor.
TEST(DrawQueue, DrawThreadsSettingCapsTheBands)
{
    const uint32_t processors = platform::AllowedProcessorCount();
    if (processors < 2) GTEST_SKIP() << "one processor only";
    const char* before = std::getenv("VORN_DRAW_THREADS");
    const std::string saved = before ? before : "";
    const struct {
        const char* value;
        uint32_t threads;  // 0: drawn at once, not kept
    } cases[] = {{"1", 0}, {"2", 2}, {"0", processors}, {"2x", processors}, {"-2", processors}, {"99999", processors}};
    for (const auto& c : cases) {
        setenv("VORN_DRAW_THREADS", c.value, 1);
        GraphicsDevicePtr device;
        ASSERT_EQ(CreateGraphicsDevice(device), DD_OK);
        auto* software = dynamic_cast<SoftwareDevice*>(device.get());
        ASSERT_NE(software, nullptr);
        EXPECT_EQ(ThreadsOfABigFrame(*software), c.threads) << '"' << c.value << '"';
    }
    if (before) setenv("VORN_DRAW_THREADS", saved.c_str(), 1);
    else unsetenv("VORN_DRAW_THREADS");
}

// A loader thread rewrites, with the same texels, the textures the frames
// read, and makes and drops textures of its own, while the main thread draws
// frames in bands: every frame is the frame drawn alone (run under the
// thread sanitizer too).
TEST(DrawQueue, LoaderThreadLocksTexturesTheFramesRead)
{
    ForcedBands bands(4);
    TestScene scene(96, 64);
    std::vector<DeviceSurfacePtr> textures;
    for (uint32_t i = 0; i < 4; ++i) textures.push_back(scene.MakeTexture(16, 16, Noise(16 * 16, i, 0x60000000u)));
    std::vector<std::vector<TestVertex>> quads(4);
    for (uint32_t i = 0; i < 4; ++i) AddQuad(quads[i], 4.0f + 20 * i, 3, 40.0f + 20 * i, 60, 0xFFFFFFFF);
    const auto drawFrame = [&] {
        EXPECT_EQ(scene.d3d->BeginScene(), DD_OK);
        EXPECT_EQ(scene.d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0), DD_OK);
        for (uint32_t i = 0; i < 4; ++i) {
            scene.SetTexture(textures[i]);
            // A texture the loader holds locked is not drawn with: the draw waits for it.
            Result drawn;
            while ((drawn = scene.d3d->DrawPrimitive(D3DPT_TRIANGLELIST, kTestVertexFormat, quads[i].data(), 6, 0)) ==
                   DDERR_SURFACEBUSY)
                std::this_thread::yield();
            EXPECT_EQ(drawn, DD_OK);
        }
        scene.SetTexture(nullptr);
        EXPECT_EQ(scene.d3d->EndScene(), DD_OK);
        return scene.Capture();
    };
    EXPECT_EQ(scene.d3d->EndScene(), DD_OK);
    const Image alone = drawFrame();
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (uint32_t round = 0; !stop.load(); ++round) {
            TestScene::Fill(*textures[round % 4], Noise(16 * 16, round % 4, 0x60000000u));
            DeviceSurfacePtr own = scene.MakeTexture(8, 8, Noise(8 * 8, round, 0));
        }
    });
    int differing = 0;
    for (int frame = 0; frame < 30; ++frame) differing += drawFrame().pixels != alone.pixels;
    EXPECT_EQ(differing, 0);
    stop.store(true);
    loader.join();
}
