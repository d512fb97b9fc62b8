#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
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

const std::wstring kWaitingForDevice = L"graphics/0: Waiting for restore device.";

// Brings a lost device back from a thread of its own once the main thread is
// seen waiting for it: nothing else would, and the main thread would wait for
// good. End tells whether it had to.
class DeviceRescue {
public:
    explicit DeviceRescue(ResourceApp& app) : m_App(app)
    {
        const std::thread::id main = std::this_thread::get_id();
        app.SetLogHook([this, main](const std::wstring& line) {
            if (line != kWaitingForDevice || std::this_thread::get_id() != main) return;
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_MainWaited = true;
            m_Changed.notify_all();
        });
        m_Thread = std::thread([this] {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Changed.wait(lock, [this] { return m_MainWaited || m_Ended; });
                if (!m_MainWaited) return;
            }
            m_App.Renderer().GetGraphicsDevice()->RestoreDevice();
        });
    }
    ~DeviceRescue() { End(); }
    DeviceRescue(const DeviceRescue&) = delete;
    DeviceRescue& operator=(const DeviceRescue&) = delete;

    bool End()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
            m_Changed.notify_all();
        }
        if (m_Thread.joinable()) m_Thread.join();
        m_App.SetLogHook(nullptr);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_MainWaited;
    }

private:
    ResourceApp& m_App;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_MainWaited = false;
    bool m_Ended = false;
    std::thread m_Thread;
};

// Loses the device, then loads the group on a loader thread; returns once the
// loader waits for the device.
std::thread LoaderWaitingForTheDevice(ResourceApp& app, const core::SettingsGroupPtr& group, core::StateWord& state)
{
    app.Renderer().GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
    std::thread loader([&app, group, &state] {
        core::LoaderThreadProc(state, [&] {
            core::LoadResourceGroup(
                state, *group, [&](const core::SettingsGroupPtr& element) { app.Resources().LoadResource(element); });
        });
    });
    for (int waited = 0; waited < 20000 && app.Count(kWaitingForDevice) == 0; waited += 2) platform::SleepMs(2);
    EXPECT_GT(app.Count(kWaitingForDevice), 0);
    return loader;
}

// The pixel at (x, y) of a frame that draws the texture at the origin. The
// first frame after a device loss fails; the next makes the device again and
// restores the surfaces, as the main loop does.
uint32_t DrawnPixel(ResourceApp& app, graphics::CAnimatedTexture* texture, int x, int y)
{
    graphics::CRenderer& renderer = app.Renderer();
    bool open = false;
    for (int frame = 0; frame < 3 && !open; ++frame) open = renderer.BeginScene();
    EXPECT_TRUE(open);
    if (!open || !texture) return 0;
    renderer.RenderTexture(texture->GetTexture(0), 0, 0, graphics::Color(255, 255, 255, 255));
    renderer.EndScene();
    platform::gfx::Image frame;
    EXPECT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), frame), platform::gfx::DD_OK);
    return frame.At(x, y);
}

}  // namespace

// What the loader makes while it waits for a lost device is its own until it
// is whole: the main thread's collection and removals meanwhile leave it be.
TEST(ResourceManagerSurface, ARecordTheLoaderMakesForALostDeviceOutlastsACollectionMeanwhile)
{
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    const core::SettingsGroupPtr resources =
        app.Load("<Resources><group id=\"g\"><image id=\"a\" file=\"images/a.png\"/></group></Resources>");
    core::StateWord state{core::AppStateInitializing};
    std::thread loader = LoaderWaitingForTheDevice(app, resources, state);

    app.Resources().CollectUnusedResources();
    app.Resources().RemoveSurface(app.Full("images/a.png"));
    app.Renderer().GetGraphicsDevice()->RestoreDevice();
    loader.join();

    graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"a");
    ASSERT_NE(texture, nullptr);
    CSurface* surface = texture->GetTexture(0)->GetTileSurface(0);
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), surface);
    EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u);
}

// An element the loader skips after waiting for a lost device takes back
// only the records it made: the main thread collected the record that was
// last before the element and loaded another one meanwhile, which stays.
TEST(ResourceManagerSurface, AnElementSkippedAfterWaitingForTheDeviceDropsOnlyItsOwnRecords)
{
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    app.WritePng("images/before.png", 8, 8, 0xFF00FF00);
    app.WritePng("images/meanwhile.png", 16, 16, 0xFF0000CC);
    ASSERT_NE(app.Resources().LoadSurface(L"images/before.png", false, false), nullptr);
    const core::SettingsGroupPtr resources = app.Load(
        "<Resources><group id=\"g\"><image id=\"bad\" file=\"images/a.png\" cols=\"two\"/></group></Resources>");
    core::StateWord state{core::AppStateInitializing};
    std::thread loader = LoaderWaitingForTheDevice(app, resources, state);

    app.Resources().CollectUnusedResources();
    CSurface* meanwhile = app.Resources().LoadSurface(L"images/meanwhile.png", false, false);
    ASSERT_NE(meanwhile, nullptr);
    app.Renderer().GetGraphicsDevice()->RestoreDevice();
    loader.join();

    EXPECT_EQ(app.Count(L"core/30: Image \"bad\" skipped: image \"bad\": \"cols\" = \"two\" is not a number"), 1);
    EXPECT_EQ(app.Resources().GetTexture(L"bad"), nullptr);
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/before.png")), nullptr);
    EXPECT_EQ(app.Resources().GetSurface(app.Full("images/meanwhile.png")), meanwhile);
    app.Resources().InvalidateSurfaces();
    app.Resources().RestoreLostSurfaces();
    EXPECT_EQ(app.Resources().GetSurfacePath(meanwhile), app.Full("images/meanwhile.png"));
    EXPECT_EQ(DevicePixel(*meanwhile, 15, 15), 0xFF0000CCu);
}

// The device comes back and goes again at once, between the loader's making
// of its surface and its writing of the picture: the loader waits again, as
// for the first loss, and the picture loads once the device is back.
TEST(ResourceManagerSurface, ALoaderWaitsAgainForADeviceThatGoesAgainAsItResumes)
{
    std::atomic<bool> armed{false}, lostAgain{false};
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    const core::SettingsGroupPtr resources =
        app.Load("<Resources><group id=\"g\"><image id=\"a\" file=\"images/a.png\"/></group></Resources>");
    graphics::CRenderer& renderer = app.Renderer();
    renderer.SetSurfaceHook([&](const CSurface&) {
        if (!armed.exchange(false)) return;
        app.ClearLog();
        renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
        lostAgain = true;
    });
    core::StateWord state{core::AppStateInitializing};
    std::thread loader = LoaderWaitingForTheDevice(app, resources, state);
    armed = true;
    renderer.GetGraphicsDevice()->RestoreDevice();
    for (int waited = 0; waited < 20000 && !lostAgain; waited += 2) platform::SleepMs(2);
    ASSERT_TRUE(lostAgain);
    for (int waited = 0; waited < 20000 && app.Count(kWaitingForDevice) == 0 && state.load() != core::AppStateLoaded;
         waited += 2)
        platform::SleepMs(2);
    EXPECT_GT(app.Count(kWaitingForDevice), 0) << "the loader did not wait again";
    renderer.GetGraphicsDevice()->RestoreDevice();
    loader.join();

    EXPECT_EQ(app.Count(L"core/30: Cannot load surface '" + app.Full("images/a.png") + L"'"), 0);
    graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"a");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u);
}

// The main thread loads the picture the loader is making while the device is
// lost: the path keeps one record, and both textures draw it once the device
// is back, through a device change too.
TEST(ResourceManagerSurface, APictureLoadedOnBothThreadsWhileTheDeviceIsLostIsRegisteredOnceAndDrawnByBoth)
{
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    const core::SettingsGroupPtr loaderGroup =
        app.Load("<Resources><group id=\"g\"><image id=\"loaded\" file=\"images/a.png\"/></group></Resources>");
    const core::SettingsGroupPtr mainGroup =
        app.Load("<Resources><image id=\"mine\" file=\"images/a.png\"/></Resources>");
    core::StateWord state{core::AppStateInitializing};
    std::thread loader = LoaderWaitingForTheDevice(app, loaderGroup, state);

    DeviceRescue rescue(app);
    app.Resources().LoadResources(mainGroup);
    EXPECT_FALSE(rescue.End()) << "the main thread waited for the device";
    app.Renderer().GetGraphicsDevice()->RestoreDevice();
    loader.join();

    graphics::CAnimatedTexture* loaded = app.Resources().GetTexture(L"loaded");
    graphics::CAnimatedTexture* mine = app.Resources().GetTexture(L"mine");
    ASSERT_TRUE(loaded && mine);
    CSurface* surface = app.Resources().GetSurface(app.Full("images/a.png"));
    EXPECT_EQ(loaded->GetTexture(0)->GetTileSurface(0), surface);
    EXPECT_EQ(mine->GetTexture(0)->GetTileSurface(0), surface);
    for (int change = 0; change < 2; ++change) {
        SCOPED_TRACE(change ? "after a device change" : "once the device is back");
        EXPECT_EQ(DrawnPixel(app, loaded, 31, 31), 0xFF336699u);
        EXPECT_EQ(DrawnPixel(app, mine, 31, 31), 0xFF336699u);
        app.Resources().InvalidateSurfaces();
        app.Resources().RestoreLostSurfaces();
    }
}

// The main thread alone brings a lost device back (its focus handling), so
// its loads never wait for it: a picture loaded meanwhile is drawn once the
// device is back; one that does not load fails at once, with its line.
TEST(ResourceManagerSurface, TheMainThreadLoadsWhileTheDeviceIsLostWithoutWaitingForIt)
{
    ResourceApp app;
    app.WritePng("images/a.png", 32, 32, 0xFF336699);
    app.WritePng("images/m.png", 64, 64, 0xFF0000CC);
    const std::string whole = test::EncodePngArgb(16, 16, std::vector<uint32_t>(256, 0xFF00FF00));
    app.Game().Write("images/header.png", whole.substr(0, 20));
    app.Game().Write("images/rows.png", whole.substr(0, whole.size() - 16));
    const core::SettingsGroupPtr resources = app.Load(R"(<Resources>
        <group id="g">
            <image id="a" file="images/a.png"/>
            <image id="header" file="images/header.png"/>
            <image id="rows" file="images/rows.png"/>
        </group>
        <group id="m" flags="mipmaps"><image id="m" file="images/m.png"/></group>
    </Resources>)");
    app.Renderer().GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);

    DeviceRescue rescue(app);
    app.Resources().LoadResources(resources);
    EXPECT_FALSE(rescue.End()) << "the main thread waited for the device";

    for (const char* broken : {"images/header.png", "images/rows.png"}) {
        EXPECT_EQ(app.Count(L"core/30: Cannot load surface '" + app.Full(broken) + L"'"), 1) << broken;
        EXPECT_EQ(app.Resources().GetSurface(app.Full(broken)), nullptr) << broken;
    }
    EXPECT_EQ(app.Resources().GetTexture(L"header"), nullptr);
    graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"a");
    graphics::CAnimatedTexture* mipped = app.Resources().GetTexture(L"m");
    ASSERT_TRUE(texture && mipped);
    EXPECT_FALSE(texture->GetTexture(0)->GetTileSurface(0)->IsValid());

    app.Renderer().GetGraphicsDevice()->RestoreDevice();
    EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u);
    EXPECT_EQ(DrawnPixel(app, mipped, 63, 63), 0xFF0000CCu);
    EXPECT_EQ(mipped->GetTexture(0)->GetTileSurface(0)->GetMipLevels(), 4);
}

// A script may unregister a picture's path while a texture still draws it:
// the record refills itself from its own file whenever the device comes back
// or changes, and an on-demand one loads from it at its next first use.
TEST(ResourceManagerSurface, APictureWhosePathWasRemovedIsDrawnAgainAfterADeviceLoss)
{
    const struct {
        const char* name;
        const char* flags;
        bool byRecord;
    } cases[] = {
        {"removed by path", "", false},
        {"removed by record", "", true},
        {"on demand, removed by path", "load_on_demand", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceApp app;
        app.WritePng("images/a.png", 32, 32, 0xFF336699);
        app.Resources().LoadResources(app.Load(std::string("<Resources><group id=\"g\" flags=\"") + c.flags +
                                               "\"><image id=\"a\" file=\"images/a.png\"/></group></Resources>"));
        graphics::CAnimatedTexture* texture = app.Resources().GetTexture(L"a");
        ASSERT_NE(texture, nullptr);
        CSurface* surface = texture->GetTexture(0)->GetTileSurface(0);
        EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u);
        if (c.byRecord) app.Resources().RemoveSurface(surface);
        else app.Resources().RemoveSurface(app.Full("images/a.png"));
        ASSERT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);

        graphics::CRenderer& renderer = app.Renderer();
        renderer.GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
        EXPECT_FALSE(renderer.BeginScene());
        renderer.GetGraphicsDevice()->RestoreDevice();
        EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u) << "after the device came back";
        app.Resources().InvalidateSurfaces();
        app.Resources().RestoreLostSurfaces();
        EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u) << "after a device change";
        app.Resources().UnloadAllOnDemandSurfaces();
        app.Resources().CollectUnusedResources();
        EXPECT_EQ(DrawnPixel(app, texture, 31, 31), 0xFF336699u) << "after an unload and a collection";
        EXPECT_EQ(texture->GetTexture(0)->GetTileSurface(0), surface);
        EXPECT_TRUE(surface->IsValid());
        EXPECT_EQ(app.Resources().GetSurface(app.Full("images/a.png")), nullptr);
    }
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
