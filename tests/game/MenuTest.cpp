#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/DemoMenuWindow.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/ClipWidget.h"
#include "gui/Cursor.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// The demo started headless and run until its menu is the main window.
class MenuGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override { misc::SetFileWatchingDisabled(false); }

    void Start()
    {
        ASSERT_TRUE(test::StartApp(app));
        app.SetMainWindow(gui::BaseWindowPtr(new gui::CBaseWindow(L"loading")));
        ASSERT_TRUE(test::RunUntilStarted(app, fixture));
        app.Tick();
    }

    // The centre of a widget of the menu, in client pixels of the main window
    // (the window is as large as the design screen).
    std::pair<int, int> Centre(const std::wstring& id) const
    {
        const gui::WidgetPtr widget = app.GetMainWindow()->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        if (!widget) return {-1, -1};
        const misc::Vector<float> pos = widget->GetAbsPos(true);
        return {int(pos.X + widget->GetSize().X / 2), int(pos.Y + widget->GetSize().Y / 2)};
    }

    // Posts the message to the main window and delivers what is queued, as
    // the message loop does.
    void Post(platform::UINT message, platform::WPARAM wParam, std::pair<int, int> point)
    {
        const platform::HWND window = app.GetSystemIntegration()->GetWindow();
        platform::PostMessage(window, message, wParam, platform::MAKELPARAM(point.first, point.second));
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&queued);
    }

    void Click(std::pair<int, int> point)
    {
        Post(platform::WM_MOUSEMOVE, 0, point);
        Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Post(platform::WM_LBUTTONUP, 0, point);
        app.Tick();
    }

    template <class Widget>
    Widget* Find(const std::wstring& id) const
    {
        return dynamic_cast<Widget*>(app.GetMainWindow()->GetWidget(id, true).get());
    }

    test::AppFixture fixture{""};
    tesk::CApp app;
};

}  // namespace

TEST_F(MenuGame, OpensOnceLoadingEndsWithDrawnCursors)
{
    Start();
    ASSERT_NE(dynamic_cast<tesk::CDemoMenuWindow*>(app.GetMainWindow().get()), nullptr);
    EXPECT_TRUE(gui::CCursor::Instance().IsCustomCursorsEnabled());
    for (const wchar_t* id : {L"scene", L"title", L"play", L"quit", L"progress"})
        EXPECT_NE(app.GetMainWindow()->GetWidget(id, true), nullptr) << platform::WideToUtf8(id);
    ASSERT_NE(Find<gui::CClipWidget>(L"scene"), nullptr);
    EXPECT_EQ(Find<gui::CClipWidget>(L"scene")->GetSize(), misc::Vector<float>(480, 300));
    EXPECT_EQ(fixture.CountContaining(L"Demo menu"), 0);
}

TEST_F(MenuGame, MovesAndClicksOverPlayShowTheHandAndFillTheBarATenth)
{
    Start();
    auto* bar = Find<gui::CProgressBarWidget>(L"progress");
    auto* title = Find<gui::CLabelWidget>(L"title");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    const std::wstring before = title->GetText();

    Post(platform::WM_MOUSEMOVE, 0, Centre(L"play"));
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorHand);
    EXPECT_EQ(Find<gui::CButtonWidget>(L"play")->GetButtonState(), gui::CButtonWidget::StateOver);
    Click(Centre(L"play"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.1f);
    EXPECT_NE(title->GetText(), before);
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorHand);

    // Away from the buttons the pointer comes back.
    Post(platform::WM_MOUSEMOVE, 0, {2, 2});
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorPointer);
}

TEST_F(MenuGame, TenPlaysFillTheBarAndTheNextEmptiesIt)
{
    Start();
    auto* bar = Find<gui::CProgressBarWidget>(L"progress");
    ASSERT_NE(bar, nullptr);
    for (int press = 0; press < 10; ++press) Click(Centre(L"play"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f);
    Click(Centre(L"play"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.0f);
}

TEST_F(MenuGame, QuitAsksTheApplicationToQuit)
{
    Start();
    Click(Centre(L"quit"));
    EXPECT_EQ(app.GetState(), core::AppStateShuttingDown);
    EXPECT_EQ(fixture.Count(L"core/10: Shutdown complete"), 1);
}

TEST_F(MenuGame, MissingMenuIsLoggedAndTheGameRunsOn)
{
    fixture.Game().Write("properties/gui.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI />\n");
    Start();
    EXPECT_EQ(dynamic_cast<tesk::CDemoMenuWindow*>(app.GetMainWindow().get()), nullptr);
    EXPECT_EQ(fixture.CountContaining(L"Demo menu: no window \"main_menu\""), 1);
    for (int pass = 0; pass < 3; ++pass) app.Tick();
    EXPECT_EQ(app.GetState(), core::AppStateLoaded);
}

TEST_F(MenuGame, BadNumberInTheMenuIsLoggedAndTheGameRunsOn)
{
    fixture.Game().Write("properties/gui.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<GUI><window id=\"main_menu\" x=\"wide\" /></GUI>\n");
    Start();
    EXPECT_EQ(dynamic_cast<tesk::CDemoMenuWindow*>(app.GetMainWindow().get()), nullptr);
    EXPECT_EQ(fixture.CountContaining(L"Demo menu: a value of \"main_menu\" does not convert"), 1);
    for (int pass = 0; pass < 3; ++pass) app.Tick();
    EXPECT_EQ(app.GetState(), core::AppStateLoaded);
}
