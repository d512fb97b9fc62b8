// Screen modes of the application on a real X server, where SDL's window
// events and the pointer are those of X. Skipped where Xvfb is not installed,
// and those under a window manager where openbox is not.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "gui/BaseWindow.h"
#include "gui/Cursor.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/Window.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbServer.h"

using namespace vorn;

namespace {

// The application on a private X server for one test, on its desktop; the
// window layer goes back to the driver of the other tests afterwards.
class XvfbApp : public ::testing::Test {
protected:
    explicit XvfbApp(int width = 800, int height = 600, bool managed = false)
        : m_Server(width, height), m_Managed(managed)
    {
    }
    void SetUp() override
    {
        if (!m_Server.Installed()) GTEST_SKIP() << "Xvfb is not installed: no X server to test on";
        ASSERT_TRUE(m_Server.Running()) << m_Server.Failure();
        if (m_Managed) {
            m_WindowManager = std::make_unique<test::WindowManager>(m_Server.Display());
            if (!m_WindowManager->Installed())
                GTEST_SKIP() << "openbox is not installed: no window manager to test under";
            ASSERT_TRUE(m_WindowManager->Running()) << m_WindowManager->Failure();
        }
        platform::ShutdownWindowSystem();
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        m_Driver = driver ? driver : "";
        m_OnServer = true;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", m_Server.Display().c_str(), 1);
        m_Fixture = std::make_unique<test::AppFixture>(test::GameXml("product=\"XvfbModes\""));
        platform::SetWorkAreaHook(nullptr);
        m_App = std::make_unique<test::TestApp>();
        ASSERT_TRUE(platform::HasWindowSystem());
        ASSERT_TRUE(m_App->Init());
        m_App->SetFrameRate(0);
    }
    void TearDown() override
    {
        if (!m_OnServer) return;
        m_App.reset();
        m_Fixture.reset();
        platform::ShutdownWindowSystem();
        if (m_Driver.empty()) unsetenv("SDL_VIDEODRIVER");
        else setenv("SDL_VIDEODRIVER", m_Driver.c_str(), 1);
    }

    // A window showing a picture of this size, a main window on it.
    void ShowPicture(unsigned width, unsigned height)
    {
        m_App->GetRenderer()->SetSourceResolution(width, height);
        ASSERT_TRUE(m_App->ChangeScreenMode(false, true, width, height));
        gui::BaseWindowPtr main(new gui::CBaseWindow(L"main"));
        main->SetSize(float(width), float(height));
        m_App->SetMainWindow(main);
        m_App->Tick();
    }
    // Dispatches the window's messages until the condition holds, for at
    // most five seconds; no frame is drawn (no test looks at one).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (const double end = platform::MonotonicMs() + 5000;; platform::SleepMs(5)) {
            platform::MSG message;
            while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
                if (message.message == platform::WM_PAINT) continue;
                platform::TranslateMessage(&message);
                platform::DispatchMessage(&message);
            }
            if (done()) return true;
            if (platform::MonotonicMs() >= end) return false;
        }
    }
    // The GUI point under a desktop point, as the GUI root maps client pixels.
    misc::Vector<int> GuiPoint(int x, int y)
    {
        platform::POINT client{x, y};
        platform::ScreenToClient(m_App->m_Integration.GetWindow(), &client);
        const misc::Rect<float> area = m_App->GetRenderer()->GetActiveRect();
        const misc::Vector<float> scale = m_App->GetRenderer()->GetScale();
        return misc::Vector<int>(int((client.x - int(area.X)) / scale.X), int((client.y - int(area.Y)) / scale.Y));
    }
    static std::pair<int, int> Pointer()
    {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    test::XvfbServer m_Server;
    std::unique_ptr<test::WindowManager> m_WindowManager;
    std::unique_ptr<test::AppFixture> m_Fixture;
    std::unique_ptr<test::TestApp> m_App;

private:
    const bool m_Managed;
    bool m_OnServer = false;
    std::string m_Driver;
};

// The desktop of a player: a 1920 x 1080 screen under a window manager.
class XvfbDesktopApp : public XvfbApp {
protected:
    XvfbDesktopApp() : XvfbApp(1920, 1080, true) {}
};

}  // namespace

// The pointer rests on the picture while the screen goes full and back: it
// stays where it is, and the drawn one goes where it is in the new mode
// (SDL reports it again in the window's pixels of before).
TEST_F(XvfbApp, AFullScreenToggleLeavesThePointerWhereItRests)
{
    test::TestApp& app = *m_App;
    ASSERT_NO_FATAL_FAILURE(ShowPicture(640, 480));
    SDL_WarpMouseGlobal(700, 500);
    const gui::CCursor& cursor = gui::CCursor::Instance();
    ASSERT_TRUE(PumpUntil([&] { return cursor.GetPosition() == GuiPoint(700, 500); }));
    for (int round = 0; round < 2; ++round) {
        for (const bool full : {true, false}) {
            ASSERT_TRUE(app.ChangeScreenMode(full, true, full ? 0 : 640, full ? 0 : 480));
            EXPECT_TRUE(PumpUntil([&] { return cursor.GetPosition() == GuiPoint(700, 500); }))
                << (full ? "full screen " : "windowed ") << round << ": drawn at " << cursor.GetPosition().X << ", "
                << cursor.GetPosition().Y;
            EXPECT_EQ(Pointer(), std::make_pair(700, 500)) << round;
        }
    }
}

// While the focus is away in full screen the device is lost; made again once
// it is back (as the next frame does), it finds the window full screen and
// leaves it so: taking it out and back in showed the desktop and the old
// window between, and under a window manager cost the focus again.
TEST_F(XvfbApp, AFullScreenDeviceMadeAgainLeavesTheWindowFullScreen)
{
    test::TestApp& app = *m_App;
    ASSERT_TRUE(app.ChangeScreenMode(false, true, 640, 480));
    ASSERT_TRUE(app.ChangeScreenMode(true, true, 0, 0));
    SDL_Window* const window = platform::SdlWindowOf(app.m_Integration.GetWindow());
    SDL_Window* const other = SDL_CreateWindow("other", 10, 10, 100, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(other, nullptr);
    SDL_SetWindowInputFocus(other);
    ASSERT_TRUE(PumpUntil([&] { return !app.IsActive(); }));

    // Whether the window is full screen at each of its events from here on.
    struct Watch {
        Uint32 id;
        int windowed = 0;
    } watch{SDL_GetWindowID(window)};
    const SDL_EventFilter filter = [](void* data, SDL_Event* event) {
        Watch& w = *static_cast<Watch*>(data);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == w.id &&
            !(SDL_GetWindowFlags(SDL_GetWindowFromID(w.id)) & SDL_WINDOW_FULLSCREEN))
            ++w.windowed;
        return 1;
    };
    SDL_AddEventWatch(filter, &watch);
    SDL_SetWindowInputFocus(window);
    ASSERT_TRUE(PumpUntil([&] { return app.IsActive(); }));
    EXPECT_TRUE(app.GetRenderer()->InitDDraw(false));
    const double settled = platform::MonotonicMs() + 100;
    PumpUntil([&] { return platform::MonotonicMs() >= settled; });
    SDL_DelEventWatch(filter, &watch);
    SDL_DestroyWindow(other);
    EXPECT_EQ(watch.windowed, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(app.GetRenderer()->IsFullscreen());
}

// As the Options dialog toggles it, under a window manager on a full-size
// desktop: the pointer rests where the player left it before each toggle,
// stays there, and the drawn one is where it rests.
TEST_F(XvfbDesktopApp, AFullScreenToggleUnderAWindowManagerLeavesThePointerWhereItRests)
{
    test::TestApp& app = *m_App;
    ASSERT_NO_FATAL_FAILURE(ShowPicture(1024, 768));
    const gui::CCursor& cursor = gui::CCursor::Instance();
    // SDL would put the pointer on the window pixel it had before, in the
    // window's new place: in full screen the third one lies in the bar beside
    // the picture, out of the window the fourth.
    struct Toggle {
        bool full;
        int x, y;  // where the pointer rests
    } const toggles[] = {{true, 868, 457}, {false, 827, 351}, {true, 500, 400}, {false, 1400, 850}};
    for (const Toggle& t : toggles) {
        SDL_WarpMouseGlobal(t.x, t.y);
        ASSERT_TRUE(PumpUntil([&] { return Pointer() == std::make_pair(t.x, t.y); }));
        ASSERT_TRUE(app.ChangeScreenMode(t.full, true, 1024, 768));
        // The window manager has placed the window for the mode once SDL
        // reports the window where it puts it: over the whole screen, or
        // framed at the picture's size away from the screen's corner.
        SDL_Window* const window = platform::SdlWindowOf(app.m_Integration.GetWindow());
        int x = 0, y = 0, width = 0, height = 0;
        EXPECT_TRUE(PumpUntil([&] {
            SDL_GetWindowPosition(window, &x, &y);
            SDL_GetWindowSize(window, &width, &height);
            return t.full ? x == 0 && y == 0 && width == 1920 && height == 1080
                          : (x != 0 || y != 0) && width == 1024 && height == 768;
        })) << (t.full ? "full screen" : "windowed")
            << ": at " << x << ", " << y << ", " << width << " x " << height;
        EXPECT_EQ(Pointer(), std::make_pair(t.x, t.y)) << (t.full ? "full screen" : "windowed");
        EXPECT_TRUE(PumpUntil([&] { return cursor.GetPosition() == GuiPoint(t.x, t.y); }))
            << (t.full ? "full screen" : "windowed") << ": drawn at " << cursor.GetPosition().X << ", "
            << cursor.GetPosition().Y;
    }
}
