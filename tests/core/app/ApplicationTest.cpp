/*
 * Tests CApplication through TestApp and AppFixture, reading results from the window, renderer and
 * audio state and from the captured log, whose lines are "channel/level: text". The settings in
 * game.xml set the window title, the data folder and Init errors. ChangeScreenMode is tested for
 * validating, refusing or applying modes and for placing the window on the fixture's 1920 x 1080
 * work area. The LoopApp tests drive Run through onUpdate, which runs after each update, to post
 * messages, enter modal loops and request a quit. Further tests cover shutdown order,
 * loader-thread starts, errors escaping a pass, letterboxing, pacing, full-screen device loss and
 * focus return through SDL events.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/StringTable.h"
#include "gui/BaseWindow.h"
#include "gui/Cursor.h"
#include "gui/Window.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/Window.h"
#include "sound/AudioManager.h"
#include "tests/core/app/AppTestSupport.h"

using namespace vorn;
using test::AppFixture;
using test::GameXml;
using test::TestApp;

TEST(Application, WindowTitleCompanyAndProduct)
{
    // The version is read as hundredths: 105 gives "1.5" and 1000 gives "10.0". full_version
    // replaces the number, window_title replaces the whole title, "$n" takes string n from
    // strings.xml, and empty settings give an empty product followed by " 0.0".
    struct Case {
        std::string settings;
        std::wstring title;
    } cases[] = {
        {"product=\"Prod\" version=\"105\"", L"Prod 1.5"},
        {"product=\"Prod\" version=\"1000\"", L"Prod 10.0"},
        {"product=\"Prod\" version=\"7\" full_version=\"2.0 beta\"", L"Prod 2.0 beta"},
        {"product=\"Prod\" version=\"105\" window_title=\"Own $1\"", L"Own One"},
        {"product=\"$2\"", L"Second 0.0"},
        {"", L" 0.0"},
    };
    for (const Case& c : cases) {
        AppFixture fixture(GameXml(c.settings));
        fixture.Game().Write("strings.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><strings><string id=\"1\">One</string>"
                             "<string id=\"2\">Second</string></strings>");
        // The string table is a process-wide singleton and the path is relative to each case's own
        // game folder; at the end it is pointed at a path that does not exist, so later tests do
        // not read this folder's file.
        misc::CStringTable::Instance().SetFileName(L"strings.xml");
        TestApp app;
        ASSERT_TRUE(app.Init()) << c.settings;
        EXPECT_EQ(app.GetWindowTitle(), c.title) << c.settings;
    }
    misc::CStringTable::Instance().SetFileName(L"/nonexistent/strings.xml");
}

TEST(Application, MissingGameXmlAndMalformedNumbers)
{
    {
        // An empty argument means no game.xml is written; Init still succeeds, with an empty
        // product.
        AppFixture fixture("");
        TestApp app;
        EXPECT_TRUE(app.Init());
        EXPECT_EQ(app.GetInitError(), L"");
        EXPECT_TRUE(app.GetProduct().empty());
        EXPECT_EQ(app.GetNotifyMessage(), 0u);  // no product: no single-instance lock
    }
    // A number with a leading space or a fraction is refused: Init fails, the error is logged
    // exactly once at core/30, and the same text is the init error.
    const struct {
        const char* bad;
        const wchar_t* error;
    } cases[] = {{"debug=\" 1\"", L"game.xml: settings: \"debug\" = \" 1\" is not written as a whole number"},
                 {"version=\"1.5\"", L"game.xml: settings: \"version\" = \"1.5\" is not written as a whole number"}};
    for (const auto& c : cases) {
        AppFixture fixture(GameXml(std::string("product=\"P\" ") + c.bad));
        TestApp app;
        EXPECT_FALSE(app.Init()) << c.bad;
        EXPECT_EQ(std::count(fixture.m_Log.begin(), fixture.m_Log.end(), L"core/30: " + std::wstring(c.error)), 1)
            << c.bad;
        EXPECT_EQ(app.GetInitError(), c.error) << c.bad;
    }
}

TEST(Application, DataFolderUnderTheUsersDataHome)
{
    AppFixture fixture(GameXml("company=\"Comp\" product=\"Prod\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    // The data folder is XDG_DATA_HOME/company/product; the fixture points XDG_DATA_HOME at its
    // own temporary folder, and Init creates the folder.
    const std::string expected = std::string(getenv("XDG_DATA_HOME")) + "/Comp/Prod";
    EXPECT_EQ(app.GetAppDataFolder(), platform::Utf8ToWide(expected));
    EXPECT_TRUE(platform::IsDirectory(expected));
}

TEST(Application, ScreenModeValidation)
{
    using Mode = core::CApplication::ScreenMode;
    // A request is matched against the mode list: a size known only at the other depth takes that
    // depth, and an unknown size takes the last mode whole, so the windowed 640 x 360 request
    // becomes full screen.
    const std::vector<Mode> modes = {
        {true, false, 800, 600}, {true, true, 1024, 768}, {true, false, 1024, 768}, {true, true, 1280, 1024}};
    struct Case {
        Mode request, expected;
    } cases[] = {
        {{true, true, 1024, 768}, {true, true, 1024, 768}},  // offered as asked
        {{true, true, 800, 600}, {true, false, 800, 600}},   // size known at the other depth only
        {{true, false, 1280, 1024}, {true, true, 1280, 1024}},
        {{true, true, 1920, 1080}, {true, true, 1280, 1024}},  // unknown size: the last mode
        {{false, true, 640, 360}, {true, true, 1280, 1024}},
    };
    for (const Case& c : cases) {
        Mode m = c.request;
        ASSERT_TRUE(core::CApplication::ValidateScreenMode(modes, m));
        EXPECT_EQ(m.fullScreen, c.expected.fullScreen);
        EXPECT_EQ(m.bpp32, c.expected.bpp32);
        EXPECT_EQ(m.width, c.expected.width);
        EXPECT_EQ(m.height, c.expected.height);
    }
    Mode m{true, true, 1024, 768};
    // An empty mode list cannot be validated, and the call returns false.
    EXPECT_FALSE(core::CApplication::ValidateScreenMode({}, m));
}

TEST(Application, ChangeScreenModeCreatesTheWindowAndReportsChanges)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(app.m_Integration.GetWindow(), nullptr);  // no window before the first mode change
    EXPECT_TRUE(app.ChangeScreenMode(false, true, 800, 600));
    const platform::HWND window = app.m_Integration.GetWindow();
    ASSERT_NE(window, nullptr);
    platform::RECT client{};
    platform::GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    // The return value reports a change, so repeating the current mode returns false.
    EXPECT_FALSE(app.ChangeScreenMode(false, true, 800, 600));  // nothing changed
    EXPECT_TRUE(app.ChangeScreenMode(false, true, 1024, 768));
    EXPECT_EQ(app.m_Integration.GetWindow(), window);  // the same window, resized
    EXPECT_TRUE(fixture.Logged(L"core/0: Changing screen mode..."));
    EXPECT_TRUE(fixture.Logged(L"core/0: Screen mode changed."));
}

TEST(Application, AWindowOfANewSizeIsCentredOnTheDesktopAndKeptReachable)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    platform::RECT work{};
    // The work area comes from the fixture's hook: 0, 0, 1920, 1080.
    ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETWORKAREA, 0, &work, 0));
    const platform::DWORD style = platform::WS_POPUP | platform::WS_VISIBLE | platform::WS_CAPTION |
                                  platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
    // The outer top-left corner of the main window, and where it belongs for a client size.
    const auto corner = [&] {
        platform::POINT origin{0, 0};
        platform::ClientToScreen(app.m_Integration.GetWindow(), &origin);
        platform::RECT frame{0, 0, 0, 0};
        platform::AdjustWindowRect(&frame, style, 0);
        return std::make_pair(int(origin.x + frame.left), int(origin.y + frame.top));
    };
    // The outer size is the client size plus the frame, centred in the work area and clamped to
    // its left and top edges when it is larger, e.g. left = (1920 - outerWidth) / 2.
    const auto centred = [&](int width, int height) {
        platform::RECT frame{0, 0, width, height};
        platform::AdjustWindowRect(&frame, style, 0);
        const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
        return std::make_pair(int(work.left + std::max(0, (work.right - work.left - outerWidth) / 2)),
                              int(work.top + std::max(0, (work.bottom - work.top - outerHeight) / 2)));
    };
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    ASSERT_TRUE(app.ChangeScreenMode(false, true, 320, 240));
    EXPECT_EQ(corner(), centred(320, 240));
    EXPECT_TRUE(app.WindowFitsDesktop(320, 240));
    // A new size moves it to the middle again; one larger than the desktop
    // is refused and the window stays.
    ASSERT_TRUE(app.ChangeScreenMode(false, true, 400, 300));
    EXPECT_EQ(corner(), centred(400, 300));
    // tooHigh equals the work area's height, so the client alone would fit but the frame's title
    // bar pushes the outer height past it.
    const unsigned tooWide = unsigned(workWidth) + 100, tooHigh = unsigned(workHeight);
    EXPECT_FALSE(app.WindowFitsDesktop(tooWide, 240));
    EXPECT_FALSE(app.WindowFitsDesktop(320, tooHigh));  // the title bar does not fit
    EXPECT_FALSE(app.ChangeScreenMode(false, true, tooWide, tooHigh));
    EXPECT_EQ(corner(), centred(400, 300));
    // A window that keeps its size stays where the player put it.
    platform::SetWindowPos(app.m_Integration.GetWindow(), nullptr, work.left + 5, work.top + 7, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
    const auto moved = corner();
    // The same size again changes nothing and returns false, so the window is not moved back to
    // the centre.
    app.ChangeScreenMode(false, true, 400, 300);
    EXPECT_EQ(corner(), moved);
}

// Whatever size is asked for, a refused one leaves the window and the
// device as they were, and the frames go on being drawn.
TEST(Application, AWindowThePlatformCannotShowIsRefusedAndThePreviousModeDrawsOn)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    TestApp app;
    // The smallest window is set before Init, so 639 x 480 and 1 x 1 fall below it.
    app.SetSmallestWindow(640, 480);
    ASSERT_TRUE(app.Init());
    app.SetFrameRate(0);
    ASSERT_TRUE(app.ChangeScreenMode(false, true, 800, 600));
    const platform::HWND window = app.m_Integration.GetWindow();
    // After each refusal, the renderer keeps 800 x 600 windowed, the client area keeps that size,
    // and a frame still renders without a BeginScene failure.
    const auto keptMode = [&](const std::wstring& request) {
        const graphics::CRenderer& renderer = *app.GetRenderer();
        EXPECT_FALSE(renderer.IsFullscreen()) << request;
        EXPECT_EQ(renderer.GetWidth(), 800u) << request;
        EXPECT_EQ(renderer.GetHeight(), 600u) << request;
        platform::RECT client{};
        EXPECT_TRUE(platform::GetClientRect(window, &client));
        EXPECT_EQ(client.right, 800) << request;
        EXPECT_EQ(client.bottom, 600) << request;
        const int renders = app.renders;
        app.Render();
        EXPECT_EQ(app.renders, renders + 1) << request;
        EXPECT_EQ(fixture.Count(L"core/20: BeginScene failed!"), 0) << request;
    };
    const std::wstring asked = L"core/20: ChangeScreenMode: a window of ";
    // Width and height above 16777216 are refused before the desktop check, and the width is
    // tested first (both at 4294967295 give the width's reason); 1915 x 600 fits the 1920 work
    // area but not with its frame.
    struct Case {
        unsigned width, height;
        std::wstring why;
    } const cases[] = {
        {2147483648u, 600, L"the width is above 16777216"},
        {800, 2147483648u, L"the height is above 16777216"},
        {4294967295u, 4294967295u, L"the width is above 16777216"},
        {16384, 16384, L"larger than the desktop's work area"},
        {40000, 30000, L"larger than the desktop's work area"},
        {1915, 600, L"larger than the desktop's work area"},  // with its frame
        {639, 480, L"smaller than the smallest window, 640 x 480"},
        {1, 1, L"smaller than the smallest window, 640 x 480"},
    };
    for (const Case& c : cases) {
        const std::wstring request = std::to_wstring(c.width) + L" x " + std::to_wstring(c.height);
        EXPECT_FALSE(app.ChangeScreenMode(false, true, c.width, c.height)) << request;
        EXPECT_EQ(fixture.Count(asked + request + L" refused: " + c.why), 1) << request;
        keptMode(request);
    }
    // Each refusal logs exactly one line that contains "ChangeScreenMode", and nothing else logs
    // it.
    EXPECT_EQ(fixture.CountContaining(L"ChangeScreenMode"), int(std::size(cases)));

    // A size the desktop takes but the device does not: the mode before comes back.
    platform::SetWorkAreaHook([](platform::RECT& work) {
        work = platform::RECT{0, 0, 40000, 30000};
        return true;
    });
    EXPECT_FALSE(app.ChangeScreenMode(false, true, 20000, 600));
    EXPECT_EQ(fixture.Count(asked + L"20000 x 600 could not be set; the previous mode stays"), 1);
    keptMode(L"20000 x 600");
}

// The shutdown runs once; "Shutdown complete" is the last line of the
// application's way out, said once the application is gone.
TEST(Application, ShutdownRunsOnceInOrder)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    // Held in an optional so the app can be destroyed while the fixture still captures the log,
    // since "Shutdown complete" is only logged then.
    std::optional<TestApp> app(std::in_place);
    ASSERT_TRUE(app->Init());
    ASSERT_TRUE(app->ChangeScreenMode(false, true, 640, 480));
    app->DoShutdown();
    // The second call adds no second "Shutting down..." line.
    app->DoShutdown();
    EXPECT_TRUE(app->IsShutDown());
    EXPECT_EQ(app->GetState(), core::AppStateShuttingDown);
    EXPECT_EQ(app->m_Integration.GetWindow(), nullptr);
    EXPECT_EQ(fixture.Count(L"core/10: Shutting down..."), 1);
    EXPECT_EQ(fixture.Count(L"core/10: Shutdown complete"), 0);
    app.reset();
    std::vector<std::wstring> order;
    for (const std::wstring& l : fixture.m_Log)
        if (l == L"core/10: Shutting down..." || l == L"core/10: Shutdown complete") order.push_back(l);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"core/10: Shutting down...", L"core/10: Shutdown complete"}));
    ASSERT_FALSE(fixture.m_Log.empty());
    // Nothing is logged after "Shutdown complete".
    EXPECT_EQ(fixture.m_Log.back(), L"core/10: Shutdown complete");
}

TEST(Application, SecondLoadStartsOnceTheFirstHasEnded)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    app.StartLoadThread();
    // Up to 20000 waits of 1 ms for the first load to finish.
    for (int i = 0; i < 20000 && app.GetState() != core::AppStateLoaded; ++i) platform::SleepMs(1);
    ASSERT_EQ(app.GetState(), core::AppStateLoaded);
    // No pass of the loop has joined the finished thread.
    app.StartLoadThread();
    app.DoShutdown();
    // Both loads ran, and DoShutdown has joined the second before loads is read.
    EXPECT_EQ(app.loads.load(), 2);
    EXPECT_FALSE(fixture.Logged(L"core/20: StartLoadThread: a load is still running, no second one started"));
}

TEST(Application, LoadStartedWhileOneRunsIsRefusedAndSaidSo)
{
    AppFixture fixture(GameXml("product=\"Prod\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    std::atomic<bool> release{false};
    // The loader blocks in onLoad until release is set, so the second start finds it still
    // running.
    app.onLoad = [&] {
        while (!release) platform::SleepMs(1);
    };
    // After an earlier load: the second start may come before the new thread has begun.
    app.GetStateWord() = core::AppStateLoaded;
    // Forcing the state to loaded before the first start means the second start finds the state
    // still at loaded.
    app.StartLoadThread();
    app.StartLoadThread();
    // The loader is released before DoShutdown so that the join can finish.
    release = true;
    app.DoShutdown();
    EXPECT_EQ(app.loads.load(), 1);
    EXPECT_TRUE(fixture.Logged(L"core/20: StartLoadThread: a load is still running, no second one started"));
}

namespace {

// Bases are constructed before members, so the AppFixture's folders, game.xml and current folder
// exist before the app is constructed; SetUp then opens a 320 x 240 window.
struct LoopApp : AppFixture, ::testing::Test {
    LoopApp() : AppFixture(GameXml("product=\"Loop\"")) {}
    void SetUp() override
    {
        ASSERT_TRUE(app.Init());
        app.SetFrameRate(0);
        ASSERT_TRUE(app.ChangeScreenMode(false, true, 320, 240));
        window = app.m_Integration.GetWindow();
    }
    TestApp app;
    platform::HWND window = nullptr;
};

}  // namespace

TEST_F(LoopApp, StopLoopInAModalLoopReturnsToTheOuterOne)
{
    int modalReturnedAt = -1;
    // Pass 2 enters RunModal, and the modal loop runs passes 3 and 4; StopLoop at pass 4 ends only
    // the modal loop, so RunModal returns with updates at 4, and the outer loop goes on to pass 7,
    // where RequestQuit ends it.
    app.onUpdate = [&](int pass) {
        if (pass == 2) {
            app.m_Integration.RunModal();
            modalReturnedAt = app.updates;
        }
        if (pass == 4) app.m_Integration.StopLoop();
        if (pass == 7) app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(modalReturnedAt, 4);
    EXPECT_EQ(app.updates, 7);  // the outer loop went on after the modal one
}

TEST_F(LoopApp, QuitInAModalLoopEndsBoth)
{
    bool modalReturned = false;
    // A quit at pass 3, inside the modal loop, makes RunModal return and also ends the outer loop,
    // leaving updates at 3.
    app.onUpdate = [&](int pass) {
        if (pass == 2) {
            app.m_Integration.RunModal();
            modalReturned = true;
        }
        if (pass == 3) app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_TRUE(modalReturned);
    EXPECT_EQ(app.updates, 3);
}

TEST_F(LoopApp, CloseEndsTheLoopAndTheEntryPointShutsDown)
{
    app.onUpdate = [&](int pass) {
        // The WM_CLOSE posted during pass 1 ends the loop before a second update.
        if (pass == 1) platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    };
    app.Run();
    EXPECT_EQ(app.updates, 1);
    EXPECT_FALSE(app.IsShutDown());  // the entry point shuts down after the loop
    EXPECT_NE(app.m_Integration.GetWindow(), nullptr);
}

// The end of the session (a lost display, a close signal after a refused
// one) ends the loop as a close does, without asking anyone.
TEST_F(LoopApp, EndSessionEndsTheLoopAndTheEntryPointShutsDown)
{
    app.onUpdate = [&](int pass) {
        if (pass == 1) platform::PostMessage(window, platform::WM_ENDSESSION, 1, 0);
        // From pass 4 on, RequestQuit ends the loop if the end of session does not; updates at 1
        // shows that the end of session ended it.
        if (pass > 3) app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(app.updates, 1);
    EXPECT_FALSE(app.IsShutDown());
    EXPECT_NE(app.m_Integration.GetWindow(), nullptr);
}

TEST_F(LoopApp, MessagesForNoWindowAreDropped)
{
    const platform::UINT custom = platform::RegisterWindowMessage(L"LoopAppTest");
    app.onUpdate = [&](int pass) {
        if (pass == 1) {
            // 0x1234 is not the handle of any window the app created, so only the message posted
            // to the real window reaches WindowProc.
            platform::PostMessage(reinterpret_cast<platform::HWND>(0x1234), custom, 1, 0);
            platform::PostMessage(window, custom, 2, 0);
        }
        if (pass == 3) app.m_Integration.RequestQuit();
    };
    app.Run();
    EXPECT_EQ(std::count(app.messages.begin(), app.messages.end(), custom), 1);
}

namespace {
struct KeyWindow : gui::CBaseWindow {
    KeyWindow() : CBaseWindow(L"keys") {}
    bool OnKeyDown(int key, int modifiers, int keyData, bool broadcast) override
    {
        keys.push_back(key);
        return CBaseWindow::OnKeyDown(key, modifiers, keyData, broadcast);
    }
    std::vector<int> keys;
};
}  // namespace

TEST_F(LoopApp, ActivityDecidesUpdatesDrawingAndInput)
{
    boost::intrusive_ptr<KeyWindow> main(new KeyWindow);
    // The main window is taken over at the next Tick, as TopWindowFollowsTheModalChain shows.
    app.SetMainWindow(main);
    app.Tick();
    app.Render();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.WindowProc(window, platform::WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(main->keys, std::vector<int>{'A'});

    // Unfocused: no update, still drawn, no input, audio paused once.
    app.WindowProc(window, platform::WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(app.IsActive());
    EXPECT_TRUE(app.GetAudioManager()->IsAllPaused());
    app.Tick();
    app.Render();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 2);
    app.WindowProc(window, platform::WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(main->keys.size(), 1u);

    // Minimised as well: not drawn; while loading the pass still updates.
    app.WindowProc(window, platform::WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(app.GetAudioManager()->IsAllPaused());
    app.WindowProc(window, platform::WM_SIZE, platform::SIZE_MINIMIZED, 0);
    EXPECT_TRUE(app.GetAudioManager()->IsAllPaused());
    app.Tick();
    app.Render();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 2);
    app.GetStateWord() = core::AppStateLoading;
    app.Tick();
    EXPECT_EQ(app.updates, 2);
    app.GetStateWord() = core::AppStateLoaded;

    // The restored size is packed into lParam, width in the low word and height in the high word;
    // restoring makes the application active again.
    app.WindowProc(window, platform::WM_SIZE, platform::SIZE_RESTORED, 320 | (240 << 16));
    EXPECT_TRUE(app.IsActive());
    EXPECT_FALSE(app.GetAudioManager()->IsAllPaused());
    app.WindowProc(window, platform::WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(main->keys, (std::vector<int>{'A', 'C'}));
}

TEST_F(LoopApp, TopWindowFollowsTheModalChain)
{
    gui::BaseWindowPtr main(new gui::CBaseWindow(L"main"));
    gui::BaseWindowPtr child(new gui::CBaseWindow(L"child"));
    gui::BaseWindowPtr grandchild(new gui::CBaseWindow(L"grandchild"));
    app.SetMainWindow(main);
    // Until the next Tick, GetMainWindow returns nullptr.
    EXPECT_EQ(app.GetMainWindow(), nullptr);  // taken over at the next update
    app.Tick();
    EXPECT_EQ(app.GetMainWindow(), main);
    main->AddChildWindow(child);
    child->AddChildWindow(grandchild);
    // The top window is the last window down the chain of child windows: here the grandchild.
    EXPECT_EQ(app.GetTopWindow(), grandchild);
}

TEST_F(LoopApp, SecondInstanceNoticeRestoresAndRaisesTheWindow)
{
    platform::ShowWindow(window, platform::SW_MINIMIZE);
    ASSERT_TRUE(platform::IsIconic(window));
    // The notify message is the one registered for a product (it is 0 without one); dispatching it
    // restores the minimised window.
    platform::PostMessage(window, app.GetNotifyMessage(), 0, 0);
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&message);
    EXPECT_FALSE(platform::IsIconic(window));
}

namespace {
// A main window that raises what the test gives it as it draws or takes a key.
struct RaisingWindow : gui::CBaseWindow {
    RaisingWindow() : CBaseWindow(L"raising") {}
    void DoDraw(graphics::CRenderer&) override
    {
        if (onDraw) onDraw();
    }
    bool OnKeyDown(int, int, int, bool) override
    {
        if (onKey) onKey();
        return true;
    }
    std::function<void()> onDraw, onKey;
};
}  // namespace

// An error no script or reader handled that leaves an update, a frame or a
// window message ends the game as a close does: its one log line, kept for
// the entry point to tell, every loop ended (a modal one too), and no
// further pass.
TEST(Application, AnErrorLeavingAPassEndsEveryLoopWithItsOneLine)
{
    enum class Where { Update, ModalUpdate, Frame, Key };
    // The raised errors are a standard-library exception, a failed settings number conversion, a
    // widget load with a bad number, and a thrown int that is no exception class.
    const auto outOfRange = [] { throw std::out_of_range("position 9 is past the end"); };
    const auto settingsNumber = [] {
        core::CSettings settings;
        const std::string xml = "<?xml version=\"1.0\"?><e n=\"x\"/>";
        settings.ParseXml(xml.data(), xml.size());
        int32_t n = 0;
        settings.GetFirstChild()->GetInt(L"n", n);
    };
    const auto widgetLoad = [] {
        core::CSettings settings;
        const std::string xml = "<?xml version=\"1.0\"?><window id=\"w\" x=\"x\"/>";
        settings.ParseXml(xml.data(), xml.size());
        gui::WindowPtr window(new gui::CWindow);
        window->Load(*settings.GetFirstChild(), settings);
    };
    struct Case {
        const char* name;
        Where where;
        std::function<void()> raise;
        std::wstring line;  // with its channel and level
        int updates;        // the passes that ran
    } cases[] = {
        {"an error of the standard library in an update", Where::Update, outOfRange,
         L"core/30: position 9 is past the end left an update outside the scripts; the game ends", 2},
        {"the same in an update of a modal loop", Where::ModalUpdate, outOfRange,
         L"core/30: position 9 is past the end left an update outside the scripts; the game ends", 3},
        {"a number that does not convert, read as a frame draws", Where::Frame, settingsNumber,
         L"core/30: e: \"n\" = \"x\" is not a number (bad cast) left a frame outside the scripts; the game ends", 1},
        {"a widget load that logged its number already, at a key press", Where::Key, widgetLoad,
         L"gui/30: Element \"window\" (id \"w\") loading into widget \"w\": \"x\" = \"x\" is not a number (bad cast)",
         1},
        {"an error of no known kind at a key press", Where::Key, [] { throw 7; },
         L"core/30: an error of no known kind left a window message outside the scripts; the game ends", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture fixture(GameXml("product=\"Raise\""));
        TestApp app;
        ASSERT_TRUE(app.Init());
        app.SetFrameRate(0);
        ASSERT_TRUE(app.ChangeScreenMode(false, true, 320, 240));
        boost::intrusive_ptr<RaisingWindow> main(new RaisingWindow);
        app.SetMainWindow(main);
        bool modalReturned = false;
        // Schedule: a raise on draw is armed in pass 1 and fires at the next frame (1 update); a
        // raise on a key fires when the message posted in pass 1 is handled (1 update); a raise in
        // an update fires in pass 2 (2 updates); a modal loop entered in pass 2 raises in pass 3
        // (3 updates).
        app.onUpdate = [&](int pass) {
            // Should the error not end the loops, the test ends them.
            if (pass > 20) app.m_Integration.RequestQuit();
            if (pass == 1 && c.where == Where::Frame) main->onDraw = c.raise;
            if (pass == 1 && c.where == Where::Key) {
                main->onKey = c.raise;
                platform::PostMessage(app.m_Integration.GetWindow(), platform::WM_KEYDOWN, 'A', 0);
            }
            if (pass == 2 && c.where == Where::Update) c.raise();
            if (pass == 2 && c.where == Where::ModalUpdate) {
                app.m_Integration.RunModal();
                modalReturned = true;
            }
            if (pass == 3 && c.where == Where::ModalUpdate) c.raise();
        };
        EXPECT_NO_THROW(app.Run());
        // The loop error holds the line without its "channel/level: " prefix, cut at the first ":
        // ".
        const std::wstring line = c.line.substr(c.line.find(L": ") + 2);
        EXPECT_EQ(app.GetLoopError(), line);
        EXPECT_EQ(fixture.Count(c.line), 1);
        // Exactly one level-30 line in the whole log: in the widget case, the line logged during
        // the load is not logged a second time when the error leaves the message.
        EXPECT_EQ(fixture.CountContaining(L"/30: "), 1);
        // The error requests a quit, as a close does.
        EXPECT_TRUE(app.m_Integration.IsQuitRequested());
        EXPECT_EQ(app.updates, c.updates);
        EXPECT_EQ(modalReturned, c.where == Where::ModalUpdate);
    }
}

namespace {
// Paints more than the design area, so only the letterbox bars can keep the
// sides black.
struct WideWhiteWindow : gui::CBaseWindow {
    WideWhiteWindow() : CBaseWindow(L"white") {}
    void DoDraw(graphics::CRenderer& renderer) override
    {
        // The rectangle is x, y, width, height in design coordinates, reaching from -300 to 1324,
        // past both sides of the 1024-wide design area.
        renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(-300, 0, 1624, 768)),
                                   graphics::Color(255, 255, 255, 255));
    }
};
}  // namespace

TEST(Application, FrameInAWideWindowHasBlackLetterboxBars)
{
    AppFixture fixture(GameXml("product=\"Bars\""));
    TestApp app;
    ASSERT_TRUE(app.Init());
    app.SetFrameRate(0);
    // A 1024 x 768 design area in a 1280 x 768 window leaves (1280 - 1024) / 2 = 128 pixels on
    // each side, giving an active rect at x 128 with width 1024.
    app.GetRenderer()->SetSourceResolution(1024, 768);
    ASSERT_TRUE(app.ChangeScreenMode(false, true, 1280, 768));
    EXPECT_EQ(app.GetRenderer()->GetActiveRect(), (misc::Rect<float>(128, 0, 1024, 768)));
    app.SetMainWindow(gui::BaseWindowPtr(new WideWhiteWindow));
    app.Tick();
    app.Render();
    platform::gfx::Image frame;
    ASSERT_EQ(platform::gfx::CaptureSurface(*app.GetRenderer()->GetBackSurface(), frame), platform::gfx::DD_OK);
    ASSERT_EQ(frame.width, 1280u);
    // Pixels in the bars (x 0 to 127 and 1152 to 1279) must be black and those inside white; the
    // mask leaves out the top byte.
    for (uint32_t x : {0u, 64u, 127u, 1152u, 1200u, 1279u}) EXPECT_EQ(frame.At(x, 384) & 0xFFFFFF, 0u) << x;
    for (uint32_t x : {128u, 640u, 1151u}) EXPECT_EQ(frame.At(x, 384) & 0xFFFFFF, 0xFFFFFFu) << x;
}

TEST_F(LoopApp, PacedLoopRunsAtAboutFiftyFramesPerSecond)
{
    app.SetFrameRate(50);
    const double start = platform::MonotonicMs();
    app.onUpdate = [&](int) {
        // onUpdate checks the elapsed time on each pass and ends the loop after about one second.
        if (platform::MonotonicMs() - start >= 1000) app.m_Integration.RequestQuit();
    };
    app.Run();
    const double seconds = (platform::MonotonicMs() - start) / 1000.0;
    // Each rendered frame counts once, so renders over seconds is the achieved rate.
    const double fps = app.renders / seconds;
    // A wide band: a loaded machine only ever runs slower.
    EXPECT_GT(fps, 20.0) << fps;
    EXPECT_LT(fps, 55.0) << fps;
    std::printf("paced loop: %.1f frames per second\n", fps);
}

// The loop's first pass runs at once, not a paced frame after the start:
// at one frame a second the pacer's own first frame is a second away.
TEST_F(LoopApp, TheFirstPassDoesNotWaitForAPacedFrame)
{
    // At one frame a second, a paced first pass would come about 1000 ms in, so the 500 ms bound
    // tells the two cases apart; the quit in pass 1 leaves a single pass.
    app.SetFrameRate(1);
    const double start = platform::MonotonicMs();
    double firstPass = -1;
    app.onUpdate = [&](int pass) {
        if (pass == 1) firstPass = platform::MonotonicMs() - start;
        app.m_Integration.RequestQuit();
    };
    app.Run();
    app.SetFrameRate(0);
    EXPECT_GE(firstPass, 0);
    EXPECT_LT(firstPass, 500) << "the first pass waited for the pacer";
}

TEST_F(LoopApp, FullScreenRecreatesTheDeviceAndLosingFocusLosesIt)
{
    const auto windowedDevice = app.GetRenderer()->GetGraphicsDevice();
    ASSERT_TRUE(app.ChangeScreenMode(true, true, 0, 0));  // the desktop's size, full screen
    graphics::CRenderer& renderer = *app.GetRenderer();
    EXPECT_TRUE(renderer.IsFullscreen());
    // Going full screen replaces the windowed device with a new one.
    EXPECT_NE(renderer.GetGraphicsDevice(), windowedDevice);
    EXPECT_TRUE(renderer.BeginScene());
    EXPECT_TRUE(renderer.EndScene());

    app.WindowProc(window, platform::WM_ACTIVATEAPP, 0, 0);
    // Deactivating loses the exclusive device, and reactivating gives it back.
    EXPECT_FALSE(renderer.BeginScene());  // the exclusive device is lost while inactive
    app.WindowProc(window, platform::WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(renderer.BeginScene());
    EXPECT_TRUE(renderer.EndScene());
}

// A full-screen game left unfocused but not minimised goes on asking for
// frames from its lost device: the whole time away is two lines, not lines
// for each frame.
TEST_F(LoopApp, FramesOfAFullScreenGameAwayTellTheirWaitOnce)
{
    ASSERT_TRUE(app.ChangeScreenMode(true, true, 0, 0));
    app.WindowProc(window, platform::WM_ACTIVATEAPP, 0, 0);
    const int renders = app.renders;
    // Thirty Render calls while away never reach DoRender, so renders is unchanged; after
    // reactivation a single Render reaches it.
    for (int frame = 0; frame < 30; ++frame) app.Render();
    EXPECT_EQ(app.renders, renders);
    app.WindowProc(window, platform::WM_ACTIVATEAPP, 1, 0);
    app.Render();
    EXPECT_EQ(app.renders, renders + 1);
    // Count and CountContaining are called unqualified because LoopApp derives from AppFixture.
    EXPECT_EQ(CountContaining(L"graphics/0: Waiting for restore device: Test cooperative level failed"), 1);
    EXPECT_EQ(CountContaining(L"graphics/0: Waited "), 1);
    EXPECT_EQ(CountContaining(L" ms for restore device: the device is back"), 1);
    EXPECT_EQ(Count(L"core/20: BeginScene failed!"), 0);
}

namespace {
struct ClickWindow : gui::CBaseWindow {
    // Sized to the 320 x 240 client area, so a click at 200, 150 lands inside the window.
    ClickWindow() : CBaseWindow(L"clicks") { SetSize(320, 240); }
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        // Only presses delivered to this window itself are recorded; broadcast ones are skipped.
        if (!broadcast) presses.push_back(pos);
        return CBaseWindow::OnMouseDown(pos, button, modifiers, broadcast);
    }
    std::vector<misc::Vector<int>> presses;
};
}  // namespace

// While another window has the focus the GUI takes no input, moves neither:
// when the focus comes back the drawn pointer goes where the mouse rests, and
// the click that brought it back counts.
TEST_F(LoopApp, WhenTheFocusComesBackThePointerIsWhereTheMouseRestsAndTheClickCounts)
{
    boost::intrusive_ptr<ClickWindow> main(new ClickWindow);
    app.SetMainWindow(main);
    app.Tick();
    // The events carry the SDL id of the app's native window; pump turns the queued SDL events
    // into messages and dispatches them.
    const Uint32 id = SDL_GetWindowID(platform::SdlWindowOf(window));
    const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); };
    const auto focus = [&](Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = kind;
        push(event);
    };
    const auto motion = [&](int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id;
        event.motion.x = x;
        event.motion.y = y;
        push(event);
    };
    const auto button = [&](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        push(event);
    };
    const auto pump = [] {
        platform::MSG message;
        while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
    };
    motion(10, 10);
    pump();
    ASSERT_EQ(gui::CCursor::Instance().GetPosition(), misc::Vector<int>(10, 10));

    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    motion(200, 150);
    pump();
    EXPECT_FALSE(app.IsActive());
    // Motion while unfocused leaves the drawn pointer where it was.
    EXPECT_EQ(gui::CCursor::Instance().GetPosition(), misc::Vector<int>(10, 10));

    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump();
    EXPECT_TRUE(app.IsActive());
    // Gaining the focus moves the pointer to 200, 150 without any new motion event.
    EXPECT_EQ(gui::CCursor::Instance().GetPosition(), misc::Vector<int>(200, 150));
    button(SDL_MOUSEBUTTONDOWN, 200, 150);
    button(SDL_MOUSEBUTTONUP, 200, 150);
    pump();
    // The click right after the focus returned reaches the window once, at the mouse's position.
    EXPECT_EQ(main->presses, std::vector<misc::Vector<int>>{misc::Vector<int>(200, 150)});
}
