#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "gui/BaseWindow.h"
#include "gui/Widget.h"
#include "platform/system/Clock.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

// How many pixels of a part of two frames differ.
int Differing(const platform::gfx::Image& one, const platform::gfx::Image& other, int x0, int y0, int width, int height)
{
    int differing = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) differing += one.At(x, y) != other.At(x, y);
    return differing;
}

}  // namespace

// Once the game has started, the menu's clip widget plays the clip
// "demo_scene", and nothing of it reaches beyond the widget.
TEST(GameClips, TheMenusClipWidgetPlaysTheSceneClip)
{
    misc::SetFileWatchingDisabled(true);
    {
        test::AppFixture fixture("");
        test::CopyDemo(fixture.Game());
        tesk::CApp app;
        ASSERT_TRUE(test::StartApp(app));
        app.SetMainWindow(tesk::CLoadWindow::CreateFromSettings());
        ASSERT_TRUE(test::RunUntilStarted(app, fixture));
        // Long enough for every object to leave its first key.
        for (int pass = 0; pass < 40; ++pass) {
            app.Tick();
            platform::SleepMs(10);
        }
        const platform::gfx::Image frame = test::Frame(app);
        const std::string landscape = fixture.Game().File("images/landscape.jpg");

        // The scene's clip fills the menu's clip widget (480 x 300): the
        // lantern, the butterfly and the sign board with its caption, over
        // the menu's background, which the frame without the clip shows.
        const gui::WidgetPtr scene = app.GetMainWindow()->GetWidget(L"scene", true);
        ASSERT_NE(scene, nullptr);
        scene->AddFlags(gui::CBaseWidget::FlagHidden);
        const platform::gfx::Image background = test::Frame(app);
        const misc::Vector<float> at = scene->GetAbsPos(true);
        const int left = int(at.X), top = int(at.Y);
        EXPECT_GT(Differing(frame, background, left, top, 480, 300), 480 * 300 / 20);
        // The sign board alone, at the bottom middle of the scene.
        EXPECT_GT(Differing(frame, background, left + 160, top + 235, 160, 30), 160 * 30 / 2);
        // Nothing of the clip above the widget.
        EXPECT_EQ(Differing(frame, background, 0, 0, 1024, top), 0);
        // Nor below it: the bottom edge shows the landscape.
        EXPECT_EQ(test::DrawnOverLandscape(frame, landscape, 0, 728, 1024, 24), 0);
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"misc/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"misc/20"), 0);
        EXPECT_EQ(fixture.CountContaining(L"graphics/30"), 0);
    }
    misc::SetFileWatchingDisabled(false);
}
