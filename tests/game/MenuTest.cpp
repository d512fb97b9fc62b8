#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/LoadWindow.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/ClipWidget.h"
#include "gui/Cursor.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"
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
    template <class W>
    W* MenuWidget(const wchar_t* id) const
    {
        return dynamic_cast<W*>(app.GetMainWindow()->GetWidget(id, true).get());
    }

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

    // Where a widget of "play_dialog" will be once the menu runs it, or for
    // an empty id a point of the dialog's background near its top left
    // corner: the dialog is loaded here as main.lua loads it, and its
    // position counts from the menu's.
    Point DialogPoint(const std::wstring& id) const
    {
        const core::CSettings& settings = app.GetSettings();
        const core::SettingsGroupPtr element =
            settings.GetChild(L"GUI")->GetChildByAttribute(L"window", L"id", L"play_dialog");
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
    // Clicks Play and runs the dialog's loop at 40 ms of a test clock a
    // frame: the dialog grows in disabled, so its input is queued once it
    // takes input.
    void RunPlayDialog(const std::function<void()>& queueDialogInput)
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
        QueueClick(Centre(L"play"));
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
    for (const wchar_t* id : {L"scene", L"title", L"play", L"quit", L"progress"})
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

TEST_F(MenuGame, PlayRunsTheDialogWhoseButtonsEndItWithTheirNumber)
{
    struct Case {
        const wchar_t* button;
        const wchar_t* logged;
    } cases[] = {{L"easy", L"lua/10: Play dialog ended with 1"},
                 {L"hard", L"lua/10: Play dialog ended with 2"},
                 {L"back", L"lua/10: Play dialog ended with 0"}};
    Start();
    gui::CWindow* menu = Menu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.button));
        // The press on Play starts the dialog's loop, which takes the click
        // on the dialog's button from the queue.
        const Point button = DialogPoint(c.button);
        RunPlayDialog([&] { QueueClick(button); });
        EXPECT_EQ(fixture.Count(c.logged), 1);
        EXPECT_EQ(menu->GetChildWindow(), nullptr);
        EXPECT_EQ(app.GetMainWindow().get(), menu);
        EXPECT_EQ(app.GetState(), core::AppStateLoaded);
    }
    EXPECT_EQ(fixture.CountContaining(L"Play dialog ended"), 3);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, AfterEachPlayTheBarFillsATenthAndTheTitleNamesTheLevel)
{
    struct Case {
        const wchar_t* button;
        float bar;
        const wchar_t* title;
    } cases[] = {{L"easy", 0.1f, L"Easy"}, {L"hard", 0.2f, L"Hard"}, {L"back", 0.3f, L"Vorn"}};
    Start();
    auto* bar = MenuWidget<gui::CProgressBarWidget>(L"progress");
    auto* title = MenuWidget<gui::CLabelWidget>(L"title");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.button));
        const Point button = DialogPoint(c.button);
        RunPlayDialog([&] { QueueClick(button); });
        EXPECT_FLOAT_EQ(bar->GetValue(), c.bar);
        EXPECT_EQ(title->GetText(), c.title);
    }
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, PlayFillsTheBarNoFurtherThanFull)
{
    Start();
    for (int game = 0; game < 12; ++game) {
        const Point back = DialogPoint(L"back");
        RunPlayDialog([&] { QueueClick(back); });
    }
    EXPECT_EQ(fixture.CountContaining(L"Play dialog ended with 0"), 12);
    auto* bar = MenuWidget<gui::CProgressBarWidget>(L"progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 1);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

// The hero dialog that main.lua builds from constructors: the window with
// the panel's picture, the question and the two buttons, sliding down from
// above the screen into the middle of the menu.
TEST_F(MenuGame, HeroDialogSlidesInAndItsButtonsEndItGreyingHeroOnceChosen)
{
    struct Case {
        const wchar_t* button;
        const wchar_t* logged;
        bool heroDisabled;
    } cases[] = {{L"later", L"lua/10: Hero dialog ended with 0", false},
                 {L"knight", L"lua/10: Hero dialog ended with 1", true}};
    Start();
    gui::CWindow* menu = Menu();
    ASSERT_NE(menu, nullptr);
    auto* heroButton = MenuWidget<gui::CButtonWidget>(L"hero");
    ASSERT_NE(heroButton, nullptr);
    const Point hero = Centre(L"hero");
    // Each frame of the dialog's loop is 40 ms on the test clock.
    platform::ManualClock clock{platform::MonotonicMs()};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.button));
        std::vector<misc::Vector<float>> offsets;
        std::set<std::wstring> built;
        bool clicked = false;
        app.onUpdate = [&] {
            clock.Advance(40);
            auto* dialog = dynamic_cast<gui::CWindow*>(menu->GetChildWindow().get());
            if (!dialog || clicked) return;
            offsets.push_back(dialog->GetOffset());
            if (offsets.size() < 2 || offsets.back() != offsets[offsets.size() - 2]) return;
            // At rest: what the script made, then the click on its button.
            built.insert(dialog->GetId() + L" " + std::to_wstring(int(dialog->GetSize().X)) + L"x" +
                         std::to_wstring(int(dialog->GetSize().Y)) +
                         (dialog->GetBackground() ? L" with background" : L" bare"));
            for (const gui::WidgetPtr& child : dialog->GetChildWidgets()) {
                if (auto* label = dynamic_cast<gui::CLabelWidget*>(child.get()))
                    built.insert(L"label " + label->GetText());
                else if (auto* button = dynamic_cast<gui::CButtonWidget*>(child.get()))
                    built.insert(L"button " + button->GetId() + L" " + button->GetText());
            }
            const gui::WidgetPtr button = dialog->GetWidget(c.button, true);
            ASSERT_NE(button, nullptr);
            QueueClick(Centre(*button));
            clicked = true;
        };
        QueueClick(hero);
        app.ArmWatchdog(kModalUpdates);
        Deliver();
        app.ArmWatchdog(0);
        app.onUpdate = nullptr;
        EXPECT_EQ(built, (std::set<std::wstring>{L"hero_dialog 240x180 with background", L"label Who sets out?",
                                                 L"button knight Knight", L"button later Later"}));
        // Down from above the screen (the menu's top is at 140) in steps to
        // the middle of the menu.
        ASSERT_GE(offsets.size(), 4u);
        EXPECT_EQ(offsets.front().X, 226);
        EXPECT_LT(offsets.front().Y + menu->GetOffset().Y, 0);
        EXPECT_EQ(offsets.back(), misc::Vector<float>(226, 78));
        for (size_t i = 1; i + 1 < offsets.size(); ++i) {
            EXPECT_EQ(offsets[i].X, 226);
            EXPECT_GT(offsets[i].Y, offsets[i - 1].Y) << i;
        }
        EXPECT_EQ(fixture.Count(c.logged), 1);
        EXPECT_EQ(menu->GetChildWindow(), nullptr);
        EXPECT_EQ(heroButton->GetButtonState() == gui::CButtonWidget::StateDisabled, c.heroDisabled);
    }
    // Greyed, the button opens nothing.
    app.ArmWatchdog(kModalUpdates);
    Click(hero);
    app.ArmWatchdog(0);
    EXPECT_EQ(menu->GetChildWindow(), nullptr);
    EXPECT_EQ(fixture.CountContaining(L"Hero dialog ended"), 2);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, TheDialogCanBeDraggedAndItsButtonsFollow)
{
    Start();
    const Point grip = DialogPoint(L"");
    const Point easy = DialogPoint(L"easy");
    const Point moved = {grip.first + 40, grip.second + 30};
    RunPlayDialog([&] {
        Queue(platform::WM_MOUSEMOVE, 0, grip);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, grip);
        Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, moved);
        Queue(platform::WM_LBUTTONUP, 0, moved);
        // Where the button went; where it was, the dialog has the gap under it.
        QueueClick({easy.first + 40, easy.second + 30});
    });
    EXPECT_EQ(fixture.Count(L"lua/10: Play dialog ended with 1"), 1);
    EXPECT_EQ(Menu()->GetChildWindow(), nullptr);
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}

TEST_F(MenuGame, QuitShutsTheGameDownAndEndsItsLoop)
{
    Start();
    Click(Centre(L"quit"));
    ASSERT_EQ(app.GetState(), core::AppStateShuttingDown);
    EXPECT_EQ(fixture.Count(L"core/10: Shutdown complete"), 1);
    // The loop that would run the game now ends at once.
    app.Run();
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
