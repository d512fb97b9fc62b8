#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ImageLoader.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/ClipWidget.h"
#include "gui/Cursor.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;

const int kModalUpdates = 200;

using Point = std::pair<int, int>;

// The demo started headless and run until main.lua has opened its menu.
class MenuGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        // A failure shows the warnings and errors of the log.
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    void Start() { test::StartDemo(app, fixture); }

    gui::CWindow* Menu() const { return dynamic_cast<gui::CWindow*>(app.GetMainWindow().get()); }
    // The centre of a widget, in client pixels of the main window (the
    // window is as large as the design screen).
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    Point Centre(const std::wstring& id) const
    {
        const gui::WidgetPtr widget = app.GetMainWindow()->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        return widget ? Centre(*widget) : Point{-1, -1};
    }

    // Where a widget of a dialog will be once the menu runs it, or for an
    // empty id a point of the dialog's background near its top left corner:
    // the dialog is loaded here as the scripts load it, and its position
    // counts from the menu's.
    Point DialogPoint(const std::wstring& dialogId, const std::wstring& id) const
    {
        const core::CSettings& settings = app.GetSettings();
        const core::SettingsGroupPtr element =
            settings.GetChild(L"GUI")->GetChildByAttribute(L"window", L"id", dialogId);
        EXPECT_TRUE(element);
        if (!element) return {-1, -1};
        const gui::WindowPtr dialog(new gui::CWindow);
        dialog->Load(*element, *settings.GetChild(L"GUITemplates"));
        dialog->UpdateLayout();
        const misc::Vector<float> menu = app.GetMainWindow()->GetAbsPos(true);
        if (id.empty()) {
            const misc::Vector<float> corner = dialog->GetAbsPos(true);
            return {int(menu.X + corner.X) + 8, int(menu.Y + corner.Y) + 8};
        }
        const gui::WidgetPtr widget = dialog->GetWidget(id, true);
        EXPECT_NE(widget, nullptr) << platform::WideToUtf8(id);
        if (!widget) return {-1, -1};
        const Point centre = Centre(*widget);
        return {centre.first + int(menu.X), centre.second + int(menu.Y)};
    }

    // Queues a message for the main window, as the system does.
    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        const platform::HWND window = app.GetSystemIntegration()->GetWindow();
        platform::PostMessage(window, message, wParam, platform::MAKELPARAM(point.first, point.second));
    }
    void QueueClick(Point point)
    {
        Queue(platform::WM_MOUSEMOVE, 0, point);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Queue(platform::WM_LBUTTONUP, 0, point);
    }
    // Delivers what is queued, as the message loop does; a modal loop that a
    // message starts takes the rest of the queue.
    void Deliver()
    {
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
    }
    void Click(Point point)
    {
        QueueClick(point);
        Deliver();
        app.Tick();
    }
    // Clicks a menu button and runs the dialog's loop it opens at 40 ms of a
    // test clock a frame: the dialog grows in disabled, so its input is
    // queued once it takes input.
    void RunMenuDialog(const wchar_t* menuButton, const std::function<void()>& queueDialogInput)
    {
        if (!m_Clock) m_Clock.emplace(platform::MonotonicMs());
        bool queued = false;
        app.onUpdate = [&] {
            m_Clock->Advance(40);
            const gui::CWindow* menu = Menu();
            const gui::BaseWindowPtr dialog = menu ? menu->GetChildWindow() : nullptr;
            if (queued || !dialog || dialog->HasFlags(gui::CBaseWidget::FlagDisabled)) return;
            queueDialogInput();
            queued = true;
        };
        QueueClick(Centre(menuButton));
        app.ArmWatchdog(kModalUpdates);
        Deliver();
        app.ArmWatchdog(0);
        app.onUpdate = nullptr;
    }

    test::AppFixture fixture{""};
    WatchedApp app;
    std::optional<platform::ManualClock> m_Clock;
};

}  // namespace

TEST_F(MenuGame, MainScriptOpensTheMenuOnceLoadingEndsWithDrawnCursors)
{
    Start();
    gui::CWindow* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetId(), L"main_menu");
    EXPECT_EQ(menu->GetScriptState(), lua::CLua::GetLua(L"main"));
    EXPECT_EQ(menu->GetOverloadTable(), "menu");
    EXPECT_FALSE(menu->IsCanDrag());
    EXPECT_TRUE(gui::CCursor::Instance().IsCustomCursorsEnabled());
    for (const wchar_t* id :
         {L"scene", L"title", L"play", L"options", L"quit", L"greeting", L"continue", L"players", L"records"})
        EXPECT_NE(menu->GetWidget(id, true), nullptr) << platform::WideToUtf8(id);
    auto* scene = dynamic_cast<gui::CClipWidget*>(menu->GetWidget(L"scene", true).get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetSize(), misc::Vector<float>(480, 300));
    // Laid out: the scene, the gap and the column inside the insets.
    EXPECT_EQ(menu->GetSize(), misc::Vector<float>(692, 336));
    for (int pass = 0; pass < 3; ++pass) {
        app.Tick();
        app.Render();
    }
    // The screen's top row of buttons, as drawn, keeps as far from its left
    // edge as from its right (the pointer rests away from it).
    Queue(platform::WM_MOUSEMOVE, 0, {512, 740});
    Deliver();
    const platform::gfx::Image frame = test::Frame(app);
    misc::imagelib::ImageBuffer landscape;
    ASSERT_TRUE(misc::imagelib::LoadImageFile(platform::Utf8ToWide(fixture.Game().File("images/landscape.jpg")),
                                              landscape, true));
    int first = -1, last = -1;
    for (int x = 0; x < 1024; ++x)
        for (int y = 24; y < 64; ++y)
            if (frame.At(x, y) != landscape.Pixels[size_t(y) * landscape.Width + x]) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_LE(std::abs(first - (1023 - last)), 1) << "left margin " << first << ", right margin " << 1023 - last;
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
    EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
}

TEST_F(MenuGame, TheMenusOwnHandlersRouteTheMouseToItsButtons)
{
    Start();
    Queue(platform::WM_MOUSEMOVE, 0, Centre(L"play"));
    Deliver();
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorHand);
    auto* play = dynamic_cast<gui::CButtonWidget*>(Menu()->GetWidget(L"play", true).get());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetButtonState(), gui::CButtonWidget::StateOver);
    // Away from the buttons the pointer comes back.
    Queue(platform::WM_MOUSEMOVE, 0, {2, 2});
    Deliver();
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorPointer);
    EXPECT_EQ(play->GetButtonState(), gui::CButtonWidget::StateNormal);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

// Play needs a player: without one it opens the "New player" dialog first,
// whose Cancel starts nothing.
TEST_F(MenuGame, PlayWithoutAPlayerAsksForOneAndCancelStartsNothing)
{
    Start();
    std::wstring opened;
    const Point cancel = DialogPoint(L"new_player_dialog", L"cancel");
    RunMenuDialog(L"play", [&] {
        opened = Menu()->GetChildWindow()->GetId();
        QueueClick(cancel);
    });
    EXPECT_EQ(opened, L"new_player_dialog");
    EXPECT_EQ(Menu()->GetChildWindow(), nullptr);
    for (int pass = 0; pass < 3; ++pass) app.Tick();
    EXPECT_EQ(Menu()->GetChildWindow(), nullptr);
    EXPECT_EQ(fixture.CountContaining(L"level_demo.lua: level"), 0);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

// The hand of a dialog's button does not outlive the dialog: once Cancel has
// closed it, the pointer resting there shows what the menu has under it.
TEST_F(MenuGame, TheCursorFollowsWhatIsUnderTheRestingPointerOnceADialogCloses)
{
    Start();
    const Point cancel = DialogPoint(L"new_player_dialog", L"cancel");
    gui::CCursor& cursor = gui::CCursor::Instance();
    int overCancel = -1;
    RunMenuDialog(L"play", [&] {
        Queue(platform::WM_MOUSEMOVE, 0, cancel);
        Deliver();
        overCancel = cursor.GetCursor();
        QueueClick(cancel);
    });
    EXPECT_EQ(overCancel, gui::CCursor::CursorHand);
    ASSERT_EQ(Menu()->GetChildWindow(), nullptr);
    app.Tick();
    const int resting = cursor.GetCursor();
    Queue(platform::WM_MOUSEMOVE, 0, cancel);
    Deliver();
    EXPECT_EQ(resting, cursor.GetCursor());
    EXPECT_NE(resting, gui::CCursor::CursorHand);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, TheDialogCanBeDraggedAndItsButtonsFollow)
{
    Start();
    const Point grip = DialogPoint(L"players_dialog", L"");
    const Point close = DialogPoint(L"players_dialog", L"close");
    const Point moved = {grip.first + 40, grip.second + 30};
    RunMenuDialog(L"players", [&] {
        Queue(platform::WM_MOUSEMOVE, 0, grip);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, grip);
        Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, moved);
        Queue(platform::WM_LBUTTONUP, 0, moved);
        // Where the button went; where it was, the dialog has the gap under it.
        QueueClick({close.first + 40, close.second + 30});
    });
    EXPECT_EQ(Menu()->GetChildWindow(), nullptr);
    EXPECT_EQ(app.GetState(), core::AppStateLoaded);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, QuitEndsTheGamesLoopAndTheEntryPointShutsItDown)
{
    Start();
    Click(Centre(L"quit"));
    // The shutdown waits for the loop: the loop that would run the game now ends at once.
    EXPECT_NE(app.GetState(), core::AppStateShuttingDown);
    app.Run();
    app.DoShutdown();
    EXPECT_EQ(app.GetState(), core::AppStateShuttingDown);
    EXPECT_EQ(fixture.Count(L"core/10: Shutting down..."), 1);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, MissingMenuIsLoggedAndTheGameRunsOn)
{
    fixture.Game().Write("properties/gui.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI />\n");
    Start();
    // Without its element the loading window is an empty one; it still starts the game.
    EXPECT_NE(dynamic_cast<tesk::CLoadWindow*>(app.GetMainWindow().get()), nullptr);
    EXPECT_EQ(fixture.Count(L"core/20: No window \"loading\": loading shows nothing"), 1);
    EXPECT_EQ(fixture.Count(L"lua/30: main.lua: no window \"main_menu\" in the group \"GUI\""), 1);
    for (int pass = 0; pass < 3; ++pass) app.Tick();
    EXPECT_EQ(app.GetState(), core::AppStateLoaded);
}

TEST_F(MenuGame, BadNumberInTheMenuIsReportedAndTheGameRunsOn)
{
    fixture.Game().Write("properties/gui.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<GUI><window id=\"main_menu\" x=\"wide\" /></GUI>\n");
    Start();
    EXPECT_GE(fixture.CountContaining(L"lua/30"), 1);
    for (int pass = 0; pass < 3; ++pass) {
        app.Tick();
        app.Render();
    }
    EXPECT_EQ(app.GetState(), core::AppStateLoaded);
}
