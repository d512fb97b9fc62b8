#include <gtest/gtest.h>

#include <cstdlib>

#include "core/FileWatcher.h"
#include "game/App.h"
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
#include "tests/graphics/ImageFixtures.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// The demo's game folder: its own files, and its pictures where they are
// painted already, else stand-ins of the same kinds and sizes.
void CopyDemo(const test::TempFolder& game)
{
    for (const char* file : {"game.xml", "properties/constants.xml", "properties/fonts.xml", "properties/resources.xml",
                             "scripts/main.lua"})
        game.Write(file, test::ReadFileBytes(kDemo + file));
    for (const char* file : {"fonts/white_font_16.png", "fonts/white_font_16.xml", "fonts/heading_font_32.png",
                             "fonts/heading_font_32.xml"})
        game.Write(file, test::ReadFileBytes(kDemo + file));
    const std::string images = kDemo + "images/";
    if (platform::PathExists(images + "landscape.jpg") && platform::PathExists(images + "strip.png") &&
        platform::PathExists(images + "frame.gif") && platform::PathExists(images + "particle.png")) {
        for (const char* file : {"landscape.jpg", "strip.png", "frame.gif", "particle.png"})
            game.Write(std::string("images/") + file, test::ReadFileBytes(images + file));
        return;
    }
    test::JpegSpec landscape;
    landscape.width = 1024;
    landscape.height = 768;
    landscape.samples.assign(size_t(1024) * 768 * 3, 0);
    for (size_t i = 0; i < landscape.samples.size(); i += 3) landscape.samples[i + 2] = 200;
    game.Write("images/landscape.jpg", test::EncodeJpeg(landscape));
    game.Write("images/strip.png", test::EncodePngArgb(256, 128, std::vector<uint32_t>(256 * 128, 0xFFFF0000)));
    test::GifSpec frame;
    frame.width = frame.height = 96;
    frame.globalTable = {0, 0, 0, 0, 255, 0};
    frame.indices.assign(96 * 96, 1);
    game.Write("images/frame.gif", test::EncodeGif(frame));
    game.Write("images/particle.png", test::EncodePngArgb(32, 32, std::vector<uint32_t>(32 * 32, 0x80FFFFFF)));
}

uint32_t ImagePixel(const std::string& file, int x, int y)
{
    misc::imagelib::ImageBuffer image;
    if (!misc::imagelib::LoadImageFile(platform::Utf8ToWide(file), image, true)) return 0;
    return image.Pixels[size_t(y) * image.Width + x];
}

platform::gfx::Image Frame(tesk::CApp& app)
{
    app.Render();
    platform::gfx::Image frame;
    EXPECT_EQ(platform::gfx::CaptureSurface(*app.GetRenderer()->GetBackSurface(), frame), platform::gfx::DD_OK);
    // Set to a file name, the frame is kept there to be looked at.
    if (const char* keep = std::getenv("VORN_KEEP_DEMO_FRAME")) platform::gfx::WritePng(keep, frame, false);
    return frame;
}

// How many pixels of a part of the frame are not the landscape's.
int DrawnOverLandscape(const platform::gfx::Image& frame, const std::string& landscape, int x0, int y0, int width,
                       int height)
{
    misc::imagelib::ImageBuffer image;
    if (!misc::imagelib::LoadImageFile(platform::Utf8ToWide(landscape), image, true)) return -1;
    int drawn = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) drawn += frame.At(x, y) != image.Pixels[size_t(y) * image.Width + x];
    return drawn;
}

}  // namespace

TEST(GameDemo, LoadsInTwoStepsStartsTheGameOnceAndShowsItsPictures)
{
    misc::SetFileWatchingDisabled(true);
    test::AppFixture fixture("");
    CopyDemo(fixture.Game());
    {
        tesk::CApp app;
        ASSERT_TRUE(app.Init());
        app.SetFrameRate(0);
        const std::string landscape = fixture.Game().File("images/landscape.jpg");
        // Before the loader has brought the fonts, the frame rate is not shown.
        EXPECT_EQ(DrawnOverLandscape(Frame(app), landscape, 0, 0, 40, 20), 0);
        core::CResourceManager& resources = *app.GetResourceManager();
        // The group "load" comes during start-up, the rest with the loader.
        EXPECT_NE(resources.GetTexture(L"landscape"), nullptr);
        EXPECT_EQ(resources.GetTexture(L"strip"), nullptr);
        app.SetMainWindow(gui::BaseWindowPtr(new gui::CBaseWindow(L"loading")));

        for (int pass = 0; pass < 5000 && !fixture.Logged(L"lua/10: Run ran"); ++pass) {
            app.Tick();
            app.Render();
            platform::SleepMs(1);
        }
        for (int pass = 0; pass < 3; ++pass) app.Tick();
        EXPECT_EQ(fixture.Count(L"lua/10: Run ran"), 1);
        EXPECT_EQ(app.GetState(), core::AppStateLoaded);
        EXPECT_EQ(fixture.Count(L"core/20: Texture \"landscape\" already loaded."), 1);
        ASSERT_NE(resources.GetTexture(L"strip"), nullptr);
        EXPECT_EQ(resources.GetTexture(L"strip")->EnumFrames(), 8u);
        EXPECT_TRUE(resources.GetTexture(L"strip")->IsAnimated());
        ASSERT_NE(resources.GetTexture(L"frame"), nullptr);
        EXPECT_NE(resources.GetTexture(L"white_font_16_glyphs"), nullptr);
        EXPECT_NE(resources.GetTexture(L"heading_font_32_glyphs"), nullptr);
        EXPECT_NE(resources.GetFont(L"white_font_16"), nullptr);
        EXPECT_NE(resources.GetFont(L"heading_font_32"), nullptr);
        // Four pictures, two glyph images, two fonts.
        EXPECT_EQ(resources.GetLoadedCount(), 8u);

        const platform::gfx::Image frame = Frame(app);
        ASSERT_EQ(frame.width, 1024u);
        // The frame rate at the top left, the turned strip in the frame, the
        // title and the paragraph.
        EXPECT_GT(DrawnOverLandscape(frame, landscape, 0, 0, 40, 20), 10);
        EXPECT_GT(DrawnOverLandscape(frame, landscape, 240, 560, 32, 32), 32 * 32 / 2);
        EXPECT_GT(DrawnOverLandscape(frame, landscape, 300, 24, 424, 64), 500);
        EXPECT_GT(DrawnOverLandscape(frame, landscape, 480, 448, 480, 256), 2000);
        const std::string images = fixture.Game().File("images/");
        // The landscape fills the window; the frame's corner lies at (64, 448).
        for (auto [x, y] : {std::pair{900, 100}, std::pair{1000, 700}, std::pair{10, 200}})
            EXPECT_EQ(frame.At(x, y), ImagePixel(images + "landscape.jpg", x, y)) << x << "," << y;
        const uint32_t corner = ImagePixel(images + "frame.gif", 4, 4);
        if (corner >> 24 == 0xFF) EXPECT_EQ(frame.At(64 + 4, 448 + 4), corner);
    }
    misc::SetFileWatchingDisabled(false);
}
