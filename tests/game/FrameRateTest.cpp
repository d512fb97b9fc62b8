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

// The demo's script draws the scene of the constants behind its menu; here
// the menu is bare and the other pictures are missing, so only the scene shows.
TEST(GameDemoScene, DrawsTheTurnedStripTheTitleAndTheCentredParagraph)
{
    StartedGame game("debug=\"0\"", "");
    for (const char* script : {"scripts/main.lua", "scripts/menu_support.lua"})
        game.fixture.Game().Write(script, test::ReadFileBytes(kDemo + script));
    game.fixture.Game().Write("properties/gui.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<GUI><window id=\"main_menu\" lua=\"main\" lua_overload_table=\"menu\" /></GUI>\n");
    ASSERT_TRUE(game.app->Init());
    game.app->SetFrameRate(0);
    game.app->SetMainWindow(tesk::CLoadWindow::CreateFromSettings());
    ASSERT_TRUE(test::RunUntilStarted(*game.app, game.fixture));
    game.app->Tick();
    const platform::gfx::Image frame = Frame(*game.app);
    ASSERT_EQ(frame.width, 1024u);

    // The strip's 64-pixel frame is centred at (256, 576) and turned: its
    // middle is red, the corners of the upright square are not.
    EXPECT_EQ(frame.At(256, 576), kRed);
    EXPECT_EQ(frame.At(256 + 28, 576), kRed);
    for (auto [x, y] : {std::pair{226, 546}, std::pair{285, 546}, std::pair{226, 605}, std::pair{285, 605}})
        EXPECT_NE(frame.At(uint32_t(x), uint32_t(y)), kRed) << x << "," << y;

    // The title in the band at the top, centred.
    const misc::Rect<int> title = BrightBounds(frame, misc::Rect<int>(0, 24, 1024, 64));
    ASSERT_GT(title.Width, 0);
    EXPECT_NEAR(title.X + title.Width / 2.0, 512, 24);

    // The paragraph wraps to several lines inside its box and is centred both ways.
    const misc::Rect<int> box(480, 448, 480, 256);
    const misc::Rect<int> text = BrightBounds(frame, box);
    ASSERT_GT(text.Width, 0);
    EXPECT_GT(text.Height, 4 * 19);
    EXPECT_GT(text.Width, 300);
    EXPECT_NEAR(text.X + text.Width / 2.0, box.X + box.Width / 2.0, 24);
    EXPECT_NEAR(text.Y + text.Height / 2.0, box.Y + box.Height / 2.0, 24);
    EXPECT_TRUE(BrightBounds(frame, misc::Rect<int>(box.X, 100, box.Width, box.Y - 100)).Width == 0);
}
