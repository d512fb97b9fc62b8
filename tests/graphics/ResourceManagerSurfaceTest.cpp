#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "core/LoaderThread.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "tests/graphics/ResourceFixture.h"

using namespace vorn;
using graphics::CSurface;
using test::DevicePixel;
using test::ResourceApp;

namespace {

constexpr int kOnDemand = CSurface::FlagLoadOnDemand;
constexpr int kUnloaded = CSurface::FlagUnloaded;

}  // namespace

TEST(ResourceManagerSurface, FirstUseLoadsAnOnDemandSurfaceFromItsFile)
{
    ResourceApp app;
    app.WritePng("images/a.png", 16, 8, 0xFF123456);
    CSurface* surface = app.Resources().LoadSurface(L"images/a.png", false, true);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetWidth(), 16);
    EXPECT_EQ(surface->GetFlags(), kOnDemand | kUnloaded);
    EXPECT_FALSE(surface->IsValid());

    // Every first-use entry loads it.
    using Use = void (*)(CSurface&);
    const Use uses[] = {
        [](CSurface& s) { s.GetDDSurface(); },
        [](CSurface& s) { s.CreateBuffer(); },
        [](CSurface& s) { s.CommitBits(); },
        [](CSurface& s) { s.LoadBuffer(); },
    };
    for (Use use : uses) {
        surface->Unload();
        surface->DropBuffer();
        EXPECT_EQ(surface->GetFlags(), kOnDemand | kUnloaded);
        use(*surface);
        EXPECT_TRUE(surface->IsValid());
        EXPECT_EQ(surface->GetFlags(), kOnDemand);
        EXPECT_EQ(DevicePixel(*surface, 15, 7), 0xFF123456u);
    }
}

TEST(ResourceManagerSurface, CommitOfAnUnloadedSurfaceWritesItsPixelCopyWithoutReadingTheFile)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF123456);
    CSurface* surface = app.Resources().LoadSurface(L"images/a.png", false, true);
    ASSERT_NE(surface, nullptr);
    surface->CreateBuffer();
    std::fill(surface->GetBuffer(), surface->GetBuffer() + 64, 0xFF00FF00u);
    surface->Unload();
    std::remove(app.Game().File("images/a.png").c_str());
    app.ClearLog();

    surface->CommitBits();
    EXPECT_TRUE(surface->IsValid());
    EXPECT_EQ(surface->GetFlags(), kOnDemand);
    EXPECT_EQ(DevicePixel(*surface, 3, 3), 0xFF00FF00u);
    EXPECT_TRUE(app.Log().empty());
}

TEST(ResourceManagerSurface, OnDemandSurfaceWhoseFileWentStaysEmptyAndSaysSo)
{
    ResourceApp app;
    app.WritePng("images/a.png", 8, 8, 0xFF123456);
    CSurface* surface = app.Resources().LoadSurface(L"images/a.png", false, true);
    ASSERT_NE(surface, nullptr);
    std::remove(app.Game().File("images/a.png").c_str());
    surface->GetDDSurface();
    EXPECT_EQ(app.Count(L"core/30: Cannot load surface '" + app.Full("images/a.png") + L"'"), 1);
    // A pixel copy made now is all zero and goes nowhere the device can't take.
    surface->CreateBuffer();
    EXPECT_EQ(surface->GetBuffer()[0], 0u);
}

// The loader loads a group while the main thread draws; the device is lost
// and comes back in the middle. Every texture ends on the device in use with
// its own pixels.
TEST(ResourceManagerSurface, LoaderThreadOutlastsADeviceLossWhileTheMainThreadDraws)
{
    ResourceApp app;
    constexpr int kImages = 24;
    constexpr int kLoseAt = 6;
    std::string xml = "<Resources><group id=\"g\">\n";
    for (int i = 0; i < kImages; ++i) {
        const std::string name = "images/p" + std::to_string(i) + ".png";
        app.WritePng(name, 32, 32, 0xFF000000u | uint32_t(i * 9 + 7) << 16 | uint32_t(255 - i) << 8 | uint32_t(i));
        xml += "<image id=\"p" + std::to_string(i) + "\" file=\"" + name + "\"/>\n";
    }
    xml += "</group><group id=\"m\" flags=\"mipmaps\"><image id=\"mip\" file=\"images/p0.png\"/></group></Resources>";
    const core::SettingsGroupPtr resources = app.Load(xml);
    auto colour = [](int i) { return 0xFF000000u | uint32_t(i * 9 + 7) << 16 | uint32_t(255 - i) << 8 | uint32_t(i); };

    core::StateWord state{core::AppStateInitializing};
    std::atomic<int> handed{0};
    std::atomic<bool> lost{false};
    std::thread loader([&] {
        core::LoaderThreadProc(state, [&] {
            core::LoadResourceGroup(state, *resources, [&](const core::SettingsGroupPtr& element) {
                if (handed.load() == kLoseAt)
                    while (!lost.load()) platform::SleepMs(1);
                ++handed;
                app.Resources().LoadResource(element);
            });
        });
    });

    graphics::CRenderer& renderer = app.Renderer();
    int frames = 0, failed = 0;
    while (state.load() != core::AppStateLoaded) {
        if (handed.load() == kLoseAt && !lost.load()) {
            renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
            lost = true;
        }
        if (renderer.BeginScene()) {
            for (int i = 0; i < kImages; ++i)
                if (graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"p" + std::to_wstring(i)))
                    renderer.RenderTexture(texture->GetTexture(0), 0, 0, graphics::Color(255, 255, 255, 255));
            renderer.EndScene();
            ++frames;
        } else if (++failed == 5) {
            renderer.GetGraphicsDevice()->RestoreDevice();
        }
        platform::SleepMs(1);
    }
    loader.join();
    EXPECT_GE(failed, 5);

    for (int i = 0; i < kImages; ++i) {
        graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"p" + std::to_wstring(i));
        ASSERT_NE(texture, nullptr) << i;
        CSurface* surface = texture->GetTexture(0)->GetTileSurface(0);
        EXPECT_EQ(DevicePixel(*surface, 31, 31), colour(i)) << i;
        // Drawn through the device now in use, the picture shows.
        ASSERT_TRUE(renderer.BeginScene());
        renderer.RenderTexture(texture->GetTexture(0), 0, 0, graphics::Color(255, 255, 255, 255));
        renderer.EndScene();
        platform::gfx::Image frame;
        ASSERT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), frame), platform::gfx::DD_OK);
        EXPECT_EQ(frame.At(16, 16), colour(i)) << i;
    }
    EXPECT_EQ(app.Count(L"core/20: Surface '" + app.Full("images/p0.png") +
                        L"' was load without mipmaps first, asked to load with them next"),
              1);
}

// A loader waiting for a lost device (the game is away from the full
// screen) does not keep the loading lock meanwhile: the main thread that
// changes the screen mode then invalidates the surfaces without waiting for
// it, and the loader goes on once the new device is there.
TEST(ResourceManagerSurface, ALoaderWaitingForALostDeviceLetsTheMainThreadChangeIt)
{
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    const core::SettingsGroupPtr resources =
        app.Load("<Resources><group id=\"g\"><image id=\"a\" file=\"images/a.png\"/></group></Resources>");
    graphics::CRenderer& renderer = app.Renderer();
    renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
    core::StateWord state{core::AppStateInitializing};
    std::thread loader([&] {
        core::LoaderThreadProc(state, [&] {
            core::LoadResourceGroup(state, *resources,
                                    [&](const core::SettingsGroupPtr& element) { app.Resources().LoadResource(element); });
        });
    });
    const std::wstring waiting = L"graphics/0: Waiting for restore device.";
    for (int waited = 0; waited < 20000 && app.Count(waiting) == 0; waited += 2) platform::SleepMs(2);
    ASSERT_GT(app.Count(waiting), 0);

    std::atomic<bool> invalidated{false};
    std::thread change([&] {
        app.Resources().InvalidateSurfaces();
        invalidated = true;
    });
    for (int waited = 0; waited < 10000 && !invalidated; waited += 2) platform::SleepMs(2);
    const bool changedAtOnce = invalidated.load();
    // The device comes back with the new mode, the surfaces with it.
    renderer.GetGraphicsDevice()->RestoreDevice();
    change.join();
    app.Resources().RestoreLostSurfaces();
    loader.join();
    EXPECT_TRUE(changedAtOnce);
    EXPECT_EQ(state.load(), core::AppStateLoaded);
    graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"a");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(DevicePixel(*texture->GetTexture(0)->GetTileSurface(0), 31, 31), 0xFF336699u);
}

namespace {

// Rows of their own: a pixel shows which row and column it came from.
std::vector<uint32_t> Gradient(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(y * 4) << 16 | uint32_t(x * 4) << 8 | 0x40u;
    return pixels;
}

std::vector<uint32_t> DevicePixels(const platform::gfx::DeviceSurfacePtr& device, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    graphics::ReadPixels(device, graphics::PF_A8R8G8B8, pixels.data(), width, height);
    return pixels;
}

}  // namespace

// The decoder writes straight into the new surface's rows, whose distance
// differs from the picture's width; the mip levels come from those rows.
TEST(ResourceManagerSurface, DecodedPictureLandsWholeInTheSurfaceAndItsMipLevels)
{
    ResourceApp app;
    const std::vector<uint32_t> narrow = Gradient(5, 3), square = Gradient(64, 64);
    app.Game().Write("images/narrow.png", test::EncodePngArgb(5, 3, narrow));
    app.Game().Write("images/square.png", test::EncodePngArgb(64, 64, square));

    CSurface* surface = app.Resources().LoadSurface(L"images/narrow.png", false, false);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(DevicePixels(surface->GetDDSurface(), 5, 3), narrow);

    CSurface* mipped = app.Resources().LoadSurface(L"images/square.png", true, false);
    ASSERT_NE(mipped, nullptr);
    ASSERT_EQ(mipped->GetMipLevels(), 4);
    EXPECT_EQ(DevicePixels(mipped->GetDDSurface(), 64, 64), square);
    platform::gfx::DeviceSurfacePtr level;
    ASSERT_EQ(mipped->GetDDSurface()->GetAttachedSurface(
                  platform::gfx::SurfaceCaps{platform::gfx::DDSCAPS_TEXTURE | platform::gfx::DDSCAPS_MIPMAP, 0}, level),
              platform::gfx::DD_OK);
    // Each pixel of level 1 the average of a 2x2 block: rows 2y and 2y + 1 average to 8y + 2.
    const std::vector<uint32_t> half = DevicePixels(level, 32, 32);
    EXPECT_EQ(half[size_t(5) * 32 + 7], 0xFF000000u | uint32_t(8 * 5 + 2) << 16 | uint32_t(8 * 7 + 2) << 8 | 0x40u);
}

// A picture that breaks part way through its rows (cut short, or damaged
// data) has been written partly into a new surface: none of it stays
// registered, the failure is said once, and the same path loads whole once the
// file is mended. What was loaded before is untouched.
TEST(ResourceManagerSurface, PictureThatBreaksPartWayLeavesNoSurfaceBehind)
{
    ResourceApp app;
    const std::vector<uint32_t> pixels = Gradient(64, 64);
    const std::string good = test::EncodePngArgb(64, 64, pixels);
    app.Game().Write("images/kept.png", good);
    CSurface* kept = app.Resources().LoadSurface(L"images/kept.png", false, false);
    ASSERT_NE(kept, nullptr);

    std::string damaged = good;
    const size_t idat = damaged.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    for (size_t i = idat + 40; i < idat + 60; ++i) damaged[i] = char(damaged[i] ^ 0x5A);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"cut in the rows", good.substr(0, idat + (good.size() - idat) / 2)},
        {"cut before the end", good.substr(0, good.size() - 16)},
        {"damaged data", damaged},
    };
    for (const bool mipmaps : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mipmaps ? ", mip levels" : ""));
            app.Game().Write("images/a.png", c.file);
            app.ClearLog();
            EXPECT_EQ(app.Resources().LoadSurface(L"images/a.png", mipmaps, false), nullptr);
            EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);
            EXPECT_EQ(app.Count(L"core/30: Cannot load surface '" + app.Full("images/a.png") + L"'"), 1);
            // A device change restores registered surfaces only: nothing comes back for the path.
            app.Resources().InvalidateSurfaces();
            app.Resources().RestoreLostSurfaces();
            EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);
            EXPECT_EQ(DevicePixels(kept->GetDDSurface(), 64, 64), pixels);
        }
        app.Game().Write("images/a.png", good);
        CSurface* mended = app.Resources().LoadSurface(L"images/a.png", mipmaps, false);
        ASSERT_NE(mended, nullptr);
        EXPECT_EQ(DevicePixels(mended->GetDDSurface(), 64, 64), pixels);
        app.Resources().RemoveSurface(mended);
    }
}
