#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/ResourceManager.h"
#include "gui/BaseWindow.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/graphics/ImageFixtures.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";
constexpr uint32_t kRed = 0xFFFF0000;

// A game folder with the demo's fonts and constants and a plain red strip,
// everything loaded during start-up from the group "load" except what is
// put in the group "later", on a black screen.
void WriteGame(const test::TempFolder& game, const std::string& settings, const std::string& later)
{
    game.Write("game.xml", test::GameXml(settings));
    game.Write("scripts/main.lua", "function Init() end\n");
    game.Write("properties/constants.xml", test::ReadFileBytes(kDemo + "properties/constants.xml"));
    for (const char* file : {"fonts/white_font_16.png", "fonts/white_font_16.xml", "fonts/heading_font_32.png",
                             "fonts/heading_font_32.xml"})
        game.Write(file, test::ReadFileBytes(kDemo + file));
    game.Write("images/strip.png", test::EncodePngArgb(256, 128, std::vector<uint32_t>(256 * 128, kRed)));
    const std::string elements[] = {
        "<image id=\"strip\" file=\"images/strip.png\" cols=\"4\" rows=\"2\" frame_delay=\"100\" />",
        "<image id=\"white_font_16_glyphs\" file=\"fonts/white_font_16.png\" />",
        "<image id=\"heading_font_32_glyphs\" file=\"fonts/heading_font_32.png\" />",
        "<font id=\"white_font_16\" file=\"fonts/white_font_16.xml\" image=\"white_font_16_glyphs\" />",
        "<font id=\"heading_font_32\" file=\"fonts/heading_font_32.xml\" image=\"heading_font_32_glyphs\" />",
    };
    std::string load, held;
    for (const std::string& element : elements)
        (!later.empty() && element.find(later) != std::string::npos ? held : load) += element + "\n";
    game.Write("properties/resources.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Resources>\n<group id=\"load\">\n" + load +
                   "</group>\n<group id=\"later\">\n" + held + "</group>\n</Resources>\n");
}

platform::gfx::Image Frame(tesk::CApp& app)
{
    app.Render();
    platform::gfx::Image frame;
    EXPECT_EQ(platform::gfx::CaptureSurface(*app.GetRenderer()->GetBackSurface(), frame), platform::gfx::DD_OK);
    // Set to a file name, the frame is kept there to be looked at.
    if (const char* keep = std::getenv("VORN_KEEP_FRAME")) platform::gfx::WritePng(keep, frame, false);
    return frame;
}

bool Bright(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) > 160 && ((pixel >> 8) & 0xFF) > 160 && (pixel & 0xFF) > 160;
}

// The bounding box of the bright pixels in a part of the frame; empty when none.
misc::Rect<int> BrightBounds(const platform::gfx::Image& frame, const misc::Rect<int>& area)
{
    int left = area.X + area.Width, top = area.Y + area.Height, right = area.X - 1, bottom = area.Y - 1;
    for (int y = area.Y; y < area.Y + area.Height; ++y)
        for (int x = area.X; x < area.X + area.Width; ++x)
            if (Bright(frame.At(uint32_t(x), uint32_t(y)))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return misc::Rect<int>();
    return misc::Rect<int>(left, top, right - left + 1, bottom - top + 1);
}

// Where the overlay's digits go: the top left, away from the title.
const misc::Rect<int> kOverlay(0, 0, 40, 20);

struct StartedGame {
    StartedGame(const std::string& settings, const std::string& later) : fixture("")
    {
        misc::SetFileWatchingDisabled(true);
        WriteGame(fixture.Game(), settings, later);
    }
    ~StartedGame()
    {
        app.reset();
        misc::SetFileWatchingDisabled(false);
    }
    test::AppFixture fixture;
    std::unique_ptr<tesk::CApp> app = std::make_unique<tesk::CApp>();
};

}  // namespace

TEST(GameFrameRate, OverlayOnlyWithTheExactValueTrueAndADebugLevel)
{
    const struct Case {
        const char* settings;
        bool shown;
    } cases[] = {
        {"debug=\"1\" show_fps=\"true\"", true},
        {"debug=\"1\" show_fps=\"True\"", false},
        {"debug=\"1\" show_fps=\"1\"", false},
        {"debug=\"1\" show_fps=\" true\"", false},
        {"debug=\"1\"", false},
        {"debug=\"0\" show_fps=\"true\"", false},
        {"show_fps=\"true\"", false},
    };
    for (const Case& c : cases) {
        StartedGame game(c.settings, "");
        ASSERT_TRUE(game.app->Init()) << c.settings;
        game.app->SetFrameRate(0);
        ASSERT_NE(game.app->GetResourceManager()->GetFont(L"white_font_16"), nullptr);
        const misc::Rect<int> digits = BrightBounds(Frame(*game.app), kOverlay);
        EXPECT_EQ(digits.Width > 0, c.shown) << c.settings;
        if (c.shown) {
            // One digit, 0, during the first second, at the very top left.
            EXPECT_LE(digits.X, 3);
            EXPECT_LT(digits.Width, 12);
        }
    }
}

TEST(GameFrameRate, OverlayWaitsForItsFont)
{
    StartedGame game("debug=\"1\" show_fps=\"true\"", "id=\"white_font_16\"");
    ASSERT_TRUE(game.app->Init());
    game.app->SetFrameRate(0);
    core::CResourceManager& resources = *game.app->GetResourceManager();
    ASSERT_EQ(resources.GetFont(L"white_font_16"), nullptr);
    for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(BrightBounds(Frame(*game.app), kOverlay).Width == 0);

    resources.LoadResources(
        game.app->GetSettings().GetChild(L"Resources")->GetChildByAttribute(L"group", L"id", L"later", true));
    ASSERT_NE(resources.GetFont(L"white_font_16"), nullptr);
    // Found again in the first frame after it came, drawn from the next one on.
    Frame(*game.app);
    EXPECT_GT(BrightBounds(Frame(*game.app), kOverlay).Width, 0);
}

// The overlay's font removed from the resources while it shows: the overlay
// draws nothing with the freed font, and takes the font again once it is back.
TEST(GameFrameRate, OverlayLetsItsRemovedFontGo)
{
    StartedGame game("debug=\"1\" show_fps=\"true\"", "");
    ASSERT_TRUE(game.app->Init());
    game.app->SetFrameRate(0);
    core::CResourceManager& resources = *game.app->GetResourceManager();
    ASSERT_GT(BrightBounds(Frame(*game.app), kOverlay).Width, 0);

    resources.RemoveFont(L"white_font_16");
    ASSERT_EQ(resources.GetFont(L"white_font_16"), nullptr);
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(BrightBounds(Frame(*game.app), kOverlay).Width, 0);

    resources.LoadResources(
        game.app->GetSettings().GetChild(L"Resources")->GetChildByAttribute(L"group", L"id", L"load", true));
    ASSERT_NE(resources.GetFont(L"white_font_16"), nullptr);
    Frame(*game.app);
    EXPECT_GT(BrightBounds(Frame(*game.app), kOverlay).Width, 0);
}
