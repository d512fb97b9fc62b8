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
