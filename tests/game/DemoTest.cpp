#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/FileWatcher.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ImageLoader.h"
#include "graphics/ResourceManager.h"
#include "gui/BaseWindow.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/graphics/ImageFixtures.h"

using namespace vorn;

TEST(GameDemo, LoadsInTwoStepsStartsTheGameOnceAndShowsItsPictures)
{
    misc::SetFileWatchingDisabled(true);
    test::AppFixture fixture("");
    test::CopyDemo(fixture.Game());
    {
        tesk::CApp app;
        ASSERT_TRUE(test::StartApp(app));
        const std::string landscape = fixture.Game().File("images/landscape.jpg");
        // Before the loader has brought the fonts the frame rate is not shown,
        // and before the menu opens nothing draws the landscape.
        const platform::gfx::Image early = test::Frame(app);
        int differing = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) differing += early.At(x, y) != early.At(0, 0);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(test::DrawnOverLandscape(early, landscape, 0, 0, 40, 20), 40 * 20 / 2);
        core::CResourceManager& resources = *app.GetResourceManager();
        // The loading screen's pictures come with the loading window, the game's with the loader.
        EXPECT_EQ(resources.GetTexture(L"loading_back"), nullptr);
        EXPECT_EQ(resources.GetTexture(L"landscape"), nullptr);
        app.SetMainWindow(tesk::CLoadWindow::CreateFromSettings());
        EXPECT_NE(resources.GetTexture(L"loading_back"), nullptr);
        EXPECT_EQ(resources.GetTexture(L"strip"), nullptr);

        for (int pass = 0; pass < 5000 && !fixture.Logged(L"lua/10: Run ran"); ++pass) {
            app.Tick();
            app.Render();
            platform::SleepMs(1);
        }
        for (int pass = 0; pass < 3; ++pass) app.Tick();
        EXPECT_EQ(fixture.Count(L"lua/10: Run ran"), 1);
        EXPECT_EQ(app.GetState(), core::AppStateLoaded);
        // The loader meets nothing twice: a clean start warns of nothing.
        test::ReportLogProblems(fixture);
        EXPECT_EQ(fixture.CountContaining(L"already loaded."), 0);
        ASSERT_NE(resources.GetTexture(L"strip"), nullptr);
        EXPECT_EQ(resources.GetTexture(L"strip")->EnumFrames(), 8u);
        EXPECT_TRUE(resources.GetTexture(L"strip")->IsAnimated());
        ASSERT_NE(resources.GetTexture(L"frame"), nullptr);
        EXPECT_NE(resources.GetTexture(L"white_font_16_glyphs"), nullptr);
        EXPECT_NE(resources.GetTexture(L"heading_font_32_glyphs"), nullptr);
        EXPECT_NE(resources.GetFont(L"white_font_16"), nullptr);
        EXPECT_NE(resources.GetFont(L"heading_font_32"), nullptr);
        // Seven pictures, nine GUI pictures, fourteen of the controls, fifteen of the quest, five of the extras,
        // ten of the editor, two glyph images, two fonts and the nine sounds.
        EXPECT_EQ(resources.GetLoadedCount(), 75u);
        for (const wchar_t* id :
             {L"gui_button", L"gui_window", L"gui_tool_tip", L"gui_bar_frame", L"gui_bar_fill", L"gui_cursors_pointer",
              L"gui_cursors_hand", L"gui_cursors_text", L"gui_cursors_hourglass"})
            EXPECT_NE(resources.GetTexture(id), nullptr) << id;

        const platform::gfx::Image frame = test::Frame(app);
        ASSERT_EQ(frame.width, 1024u);
        // The frame rate at the top left; the menu's script draws the
        // landscape over the whole window behind the menu.
        EXPECT_GT(test::DrawnOverLandscape(frame, landscape, 0, 0, 40, 20), 10);
        const std::string images = fixture.Game().File("images/");
        for (auto [x, y] : {std::pair{900, 100}, std::pair{1000, 700}, std::pair{10, 200}, std::pair{68, 452}})
            EXPECT_EQ(frame.At(x, y), test::ImagePixel(images + "landscape.jpg", x, y)) << x << "," << y;
    }
    misc::SetFileWatchingDisabled(false);
}

TEST(GameDemo, WithTheImageCacheOnItsTextsShow)
{
    misc::SetFileWatchingDisabled(true);
    test::AppFixture fixture("");
    test::CopyDemo(fixture.Game());
    // debug="2" switches the image cache on, which mirrors the image folders, but not the fonts' pictures.
    std::string settings = test::ReadFileBytes(fixture.Game().File("game.xml"));
    const size_t debug = settings.find("debug=\"");
    ASSERT_NE(debug, std::string::npos);
    settings.replace(debug, settings.find('"', debug + 7) + 1 - debug, "debug=\"2\"");
    fixture.Game().Write("game.xml", settings);
    // At that level the game sends its standard output and error into files: they come back after start-up.
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1), err = dup(2);
    {
        tesk::CApp app;
        const bool started = test::StartApp(app);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out, 1);
        dup2(err, 2);
        ASSERT_TRUE(started);
        ASSERT_EQ(app.GetDebugLevel(), 2u);
        ASSERT_TRUE(test::RunUntilStarted(app, fixture));
        core::CResourceManager& resources = *app.GetResourceManager();
        for (const wchar_t* id : {L"white_font_16", L"heading_font_32"}) EXPECT_NE(resources.GetFont(id), nullptr) << id;
        // The frame rate is written at the top left, over the landscape.
        const std::string landscape = fixture.Game().File("images/landscape.jpg");
        EXPECT_GT(test::DrawnOverLandscape(test::Frame(app), landscape, 0, 0, 40, 20), 10);
        test::ReportLogProblems(fixture);
    }
    close(out);
    close(err);
    misc::SetFileWatchingDisabled(false);
}

// The log service learns the game's name from the first record of each start
// on: the demo's "log.ini" names it as "game.xml" does, before the game has
// read its settings.
TEST(GameDemo, ItsLogNamesTheGameFromTheFirstRecordOn)
{
    test::AppFixture fixture("");
    const std::string demo = VORN_SOURCE_DIR "/demo/";
    fixture.Game().Write("log.ini", test::ReadFileBytes(demo + "log.ini"));
    core::CSettings settings;
    settings.LoadXml(platform::Utf8ToWide(demo + "game.xml"));
    const std::wstring product = settings.GetChild(L"settings")->GetValue(L"product");
    ASSERT_FALSE(product.empty());
    const core::CLogClient client(L"untitled_project", false);
    EXPECT_EQ(client.GetProjectName(), product);
}
