#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/Renderer.h"
#include "gui/Cursor.h"
#include "platform/window/Input.h"
#include "tests/gui/LoopFixture.h"

namespace vorn::gui::testing {
namespace {

using FullScreen = LoopFixture;

// A square design resolution on the desktop's wider screen leaves bars left
// and right of the drawing area.
TEST_F(FullScreen, AMoveLeftOfTheAreaWarpsToItsEdgeAndDeliversNothing)
{
    graphics::CRenderer& renderer = *app.GetRenderer();
    renderer.SetSourceResolution(240, 240);
    ASSERT_TRUE(app.ChangeScreenMode(true, true, 0, 0));
    ASSERT_TRUE(renderer.IsFullscreen());
    const misc::Rect<float> area = app.GetGuiRoot().GetScreenArea();
    ASSERT_GT(area.X, 10.0f) << "the desktop is not wider than high";
    const int left = static_cast<int>(area.X);
    const int y = static_cast<int>(area.Y + area.Height / 2);

    const KeyWindowPtr main = MakeWindow("main", "main", 0, 0, 240, 240);
    SetMain(main);
    CCursor::Instance().MoveTo({7, 7});
    std::vector<platform::POINT> cursor;
    script[2] = [&] { Post(platform::WM_MOUSEMOVE, 0, Point(left - 10, y)); };
    script[3] = [&] {
        platform::POINT p{};
        EXPECT_TRUE(platform::GetCursorPos(&p));
        cursor.push_back(p);
        EXPECT_TRUE(main->events.empty()) << main->events.front();
        EXPECT_EQ(CCursor::Instance().GetPosition(), misc::Vector<int>(7, 7));
    };
    // The move the system reports after the warp, at the edge, is inside.
    script[4] = [&] { Post(platform::WM_MOUSEMOVE, 0, Point(left, y)); };
    script[5] = [&] { app.m_Integration.RequestQuit(); };
    app.Run();
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].x, left);
    EXPECT_EQ(cursor[0].y, y);
    const int guiY = static_cast<int>((y - static_cast<int>(area.Y)) / app.GetGuiRoot().GetScale().Y);
    const std::wstring inside = L"move(0," + std::to_wstring(guiY) + L")";
    // The broadcast pass; the hit test leaves out the widgets' edges.
    EXPECT_EQ(main->events, std::vector<std::wstring>{inside + L"b"});
    EXPECT_EQ(CCursor::Instance().GetPosition(), misc::Vector<int>(0, guiY));
}

}  // namespace
}  // namespace vorn::gui::testing
