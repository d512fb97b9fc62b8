/*
 * Tests the application's loader thread in a game folder built by LoadingApp: a 4 x 4 PNG and a
 * resources.xml whose groups name it twice, the second time through a nested group and a backslash
 * path with two columns. One test pumps Tick and Render until the state is loaded, then checks
 * both textures and their shared surface. The other loses the graphics device first and checks
 * that DoShutdown ends the loader's wait for a restore, with one log line when the wait begins and
 * one when it ends.
 */
#include <gtest/gtest.h>

#include "graphics/ResourceManager.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "tests/core/app/AppTestSupport.h"

using namespace vorn;
using test::AppFixture;
using test::GameXml;
using test::TestApp;

namespace {

// An application with a device, a picture and the resources naming it.
struct LoadingApp {
    // Members are initialised in declaration order, so the fixture's folders, game.xml and current
    // folder exist before the app is constructed.
    explicit LoadingApp(const char* product) : fixture(GameXml(std::string("product=\"") + product + "\""))
    {
        platform::gfx::Image image;
        image.width = image.height = 4;
        image.pixels.assign(16, 0xFF204060);
        fixture.Game().Write("images/a.png", "");
        platform::gfx::WritePng(fixture.Game().File("images/a.png"), image, false);
        fixture.Game().Write("properties/resources.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources>
  <group id="first"><image id="a" file="images/a.png"/></group>
  <group id="second"><group id="deep"><image id="b" file="images\a.png" cols="2"/></group></group>
</Resources>
)");
        EXPECT_TRUE(app.Init());
        app.SetFrameRate(0);
        // The window and device must exist before the loader needs a device; the resources file is
        // read into the settings only after that.
        EXPECT_TRUE(app.ChangeScreenMode(false, true, 64, 48));
        app.GetSettings().LoadXml(L"properties/resources.xml");
    }
    AppFixture fixture;
    TestApp app;
};

}  // namespace

TEST(ApplicationLoad, LoaderThreadLoadsEveryImageOfTheResourceGroups)
{
    LoadingApp loading("LoadGroups");
    TestApp& app = loading.app;
    app.StartLoadThread();
    // At most 5000 passes of 1 ms each, so a stuck load fails the test instead of hanging it; the
    // main thread keeps ticking and rendering meanwhile.
    for (int pass = 0; pass < 5000 && app.GetState() != core::AppStateLoaded; ++pass) {
        app.Tick();
        app.Render();
        platform::SleepMs(1);
    }
    ASSERT_EQ(app.GetState(), core::AppStateLoaded);
    core::CResourceManager& resources = *app.GetResourceManager();
    ASSERT_NE(resources.GetTexture(L"a"), nullptr);
    ASSERT_NE(resources.GetTexture(L"b"), nullptr);
    // cols="2" splits image b into two frames.
    EXPECT_EQ(resources.GetTexture(L"b")->EnumFrames(), 2u);
    // Both ids name the same file, and their first frames share one tile surface; the loaded count
    // of 2 counts ids a and b.
    EXPECT_EQ(resources.GetTexture(L"a")->GetTexture(0)->GetTileSurface(0),
              resources.GetTexture(L"b")->GetFrames()[0].Texture.GetTileSurface(0));
    EXPECT_EQ(resources.GetLoadedCount(), 2u);
}

// A loader that waits for a lost device to come back gives up once the
// application shuts down, so that the shut-down can join it.
TEST(ApplicationLoad, ShutDownEndsALoadThatWaitsForTheDevice)
{
    LoadingApp loading("LoadShutdown");
    TestApp& app = loading.app;
    // The device is lost before the loader starts, so the load has to wait for a restore.
    app.GetRenderer()->GetGraphicsDevice()->LoseDevice(platform::gfx::DDERR_NOEXCLUSIVEMODE);
    app.StartLoadThread();
    for (int pass = 0; pass < 5000 && !loading.fixture.Logged(L"graphics/0: Waiting for restore device."); ++pass)
        platform::SleepMs(1);
    ASSERT_TRUE(loading.fixture.Logged(L"graphics/0: Waiting for restore device."));
    // DoShutdown has to end the wait and join the loader; the load of a then fails, as the
    // level-30 core line shows.
    app.DoShutdown();
    EXPECT_EQ(app.GetState(), core::AppStateShuttingDown);
    EXPECT_EQ(app.GetResourceManager()->GetTexture(L"a"), nullptr);
    // The wait is a line when it begins and one when the shut-down ends it.
    EXPECT_EQ(loading.fixture.Count(L"graphics/0: Waiting for restore device."), 1);
    EXPECT_EQ(loading.fixture.CountContaining(L" ms for restore device: the game shuts down"), 1);
    EXPECT_TRUE(loading.fixture.Logged(L"core/30: Cannot load surface '" +
                                       platform::Utf8ToWide(loading.fixture.Game().File("images/a.png")) + L"'"));
}
