#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "gui/BaseWindow.h"
#include "platform/system/Clock.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

// Once the game has started, the start window plays the clip "demo_scene"
// beside the stage, and main.lua plays the clip "title_glow" it loads by id
// and a text object of its own, after logging the clip library's ids.
TEST(GameClips, DemoPlaysItsClipsAndTheScriptsOwnTextObject)
{
    misc::SetFileWatchingDisabled(true);
    {
        test::AppFixture fixture("");
        test::CopyDemo(fixture.Game());
        tesk::CApp app;
        ASSERT_TRUE(app.Init());
        app.SetFrameRate(0);
        app.SetMainWindow(gui::BaseWindowPtr(new gui::CBaseWindow(L"loading")));
        ASSERT_TRUE(test::RunUntilStarted(app, fixture));
        // Long enough for every object to leave its first key.
        for (int pass = 0; pass < 40; ++pass) {
            app.Tick();
            platform::SleepMs(10);
        }
        const platform::gfx::Image frame = test::Frame(app);
        const std::string landscape = fixture.Game().File("images/landscape.jpg");

        for (const wchar_t* id : {L"lantern", L"flight", L"demo_scene", L"title_glow"})
            EXPECT_EQ(fixture.Count(std::wstring(L"lua/10: clip library: ") + id), 1) << id;
        // The scene's clip (480 x 300 around (250, 290)): the lantern, the
        // butterfly and the sign board with its caption.
        EXPECT_GT(test::DrawnOverLandscape(frame, landscape, 10, 140, 480, 300), 480 * 300 / 20);
        // The sign board alone, at the bottom middle of the scene.
        EXPECT_GT(test::DrawnOverLandscape(frame, landscape, 170, 375, 160, 30), 160 * 30 / 2);
        // The script's banner drifts along the bottom edge.
        EXPECT_GT(test::DrawnOverLandscape(frame, landscape, 0, 728, 1024, 24), 50);
        // The title glow breathes just below the title line too.
        EXPECT_GT(test::DrawnOverLandscape(frame, landscape, 400, 137, 220, 12), 200);
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"misc/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"misc/20"), 0);
        // The particle object's empty description before its "p_id" is read.
        EXPECT_EQ(fixture.CountContaining(L"graphics/30"), 1);
        EXPECT_EQ(fixture.Count(L"graphics/30: Error setting texture tex_id="), 1);
    }
    misc::SetFileWatchingDisabled(false);
}
