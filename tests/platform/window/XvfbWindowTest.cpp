// The window layer on a real X server: focus, clicks and the pointer as an
// X server delivers them. Skipped where Xvfb or libXtst is not installed;
// failed where the server does not start or cannot be reached.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/SdlPresenter.h"
#include "platform/system/Clock.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Cursor.h"
#include "platform/window/DisplayLoss.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/Input.h"
#include "platform/window/LastError.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Signals.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/platform/window/XRequests.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XStallProxy.h"
#include "tests/support/XvfbServer.h"

using namespace platform;
using vorn::test::Received;

namespace {

// A connection of its own to the X server that fakes the pointer and its
// buttons through XTEST, the libraries taken at run time (no headers needed).
class FakeInput {
public:
    ~FakeInput()
    {
        if (m_Display && m_Close) m_Close(m_Display);
        if (m_Xtst) dlclose(m_Xtst);
        if (m_X11) dlclose(m_X11);
    }
    bool Load()
    {
        m_Xtst = dlopen("libXtst.so.6", RTLD_NOW);
        m_X11 = dlopen("libX11.so.6", RTLD_NOW);
        if (!m_Xtst || !m_X11) return false;
        m_Motion = reinterpret_cast<Motion>(dlsym(m_Xtst, "XTestFakeMotionEvent"));
        m_Button = reinterpret_cast<Button>(dlsym(m_Xtst, "XTestFakeButtonEvent"));
        m_Open = reinterpret_cast<Open>(dlsym(m_X11, "XOpenDisplay"));
        m_Close = reinterpret_cast<Close>(dlsym(m_X11, "XCloseDisplay"));
        m_Flush = reinterpret_cast<Close>(dlsym(m_X11, "XFlush"));
        m_Warp = reinterpret_cast<Warp>(dlsym(m_X11, "XWarpPointer"));
        m_Root = reinterpret_cast<Root>(dlsym(m_X11, "XDefaultRootWindow"));
        return m_Motion && m_Button && m_Open && m_Close && m_Flush && m_Warp && m_Root;
    }
    // Empty once connected; else why the server could not be reached.
    std::string Connect(const std::string& display)
    {
        if ((m_Display = m_Open(display.c_str()))) return {};
        return "no connection to the X server " + display + ": " + WhyUnreachable(display);
    }
    void MoveTo(int x, int y)
    {
        m_Motion(m_Display, -1, x, y, 0);
        m_Flush(m_Display);
    }
    // Puts the pointer there as a program does, not as a device moves it.
    void WarpTo(int x, int y)
    {
        m_Warp(m_Display, 0, m_Root(m_Display), 0, 0, 0, 0, x, y);
        m_Flush(m_Display);
    }
    void Click()
    {
        m_Button(m_Display, 1, 1, 0);
        m_Button(m_Display, 1, 0, 0);
        m_Flush(m_Display);
    }

private:
    // Xlib does not say why a connection failed: the server's local socket tells.
    static std::string WhyUnreachable(const std::string& display)
    {
        const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool reached = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        const std::string reason = reached ? "the server refused the connection" : path + ": " + std::strerror(errno);
        close(probe);
        return reason;
    }
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using Warp = int (*)(void*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int);
    using Root = unsigned long (*)(void*);
    void* m_Xtst = nullptr;
    void* m_X11 = nullptr;
    Motion m_Motion = nullptr;
    Button m_Button = nullptr;
    Open m_Open = nullptr;
    Close m_Close = nullptr;
    Close m_Flush = nullptr;
    Warp m_Warp = nullptr;
    Root m_Root = nullptr;
    void* m_Display = nullptr;
};

// The window layer on a private X server for one test; back on the driver
// the other tests use afterwards.
class XvfbWindowSystem : public vorn::test::WindowFixture {
protected:
    void SetUp() override
    {
        if (!m_Server.Installed()) GTEST_SKIP() << "Xvfb is not installed: no X server to test on";
        ASSERT_TRUE(m_Server.Running()) << m_Server.Failure();
        m_OnServer = true;
        WindowFixture::SetUp();
        ShutdownWindowSystem();
        Keep("SDL_VIDEODRIVER", "x11");
        Keep("DISPLAY", m_Server.Display().c_str());
        ASSERT_TRUE(HasWindowSystem()) << WindowSystemFailure();
    }
    void TearDown() override
    {
        if (!m_OnServer) return;
        WindowFixture::TearDown();
        for (const auto& [name, value] : m_Kept) {
            if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    vorn::test::XvfbServer m_Server{800, 600};

private:
    bool m_OnServer = false;
    void Keep(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_Kept.push_back({name, {old != nullptr, old ? old : ""}});
        setenv(name, value, 1);
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_Kept;
};

// ... with a pointer and buttons faked on it.
class XvfbWindows : public XvfbWindowSystem {
protected:
    void SetUp() override
    {
        if (!m_Server.Installed()) GTEST_SKIP() << "Xvfb is not installed: no X server to test on";
        ASSERT_TRUE(m_Server.Running()) << m_Server.Failure();
        if (!m_Fake.Load()) GTEST_SKIP() << "libXtst is not installed: no input to fake";
        const std::string unreachable = m_Fake.Connect(m_Server.Display());
        ASSERT_EQ(unreachable, "");
        XvfbWindowSystem::SetUp();
    }

    // Pumps until the window procedures have received what ends the wait, for at most two seconds.
    std::vector<Received> TakeUntil(const std::function<bool(const std::vector<Received>&)>& done)
    {
        std::vector<Received> all;
        for (int waited = 0; waited < 2000 && !done(all); waited += 5) {
            for (const Received& r : Take()) all.push_back(r);
            if (!done(all)) SleepMs(5);
        }
        return all;
    }
    static bool Has(const std::vector<Received>& got, HWND window, UINT message, WPARAM wParam = ~WPARAM(0))
    {
        for (const Received& r : got)
            if (r.hwnd == window && r.message == message && (wParam == ~WPARAM(0) || r.wParam == wParam)) return true;
        return false;
    }
    // Gives the window the input focus as a window manager does, and waits for the message.
    void Focus(HWND window)
    {
        SDL_SetWindowInputFocus(SdlWindowOf(window));
        ASSERT_TRUE(Has(TakeUntil([&](const auto& got) { return Has(got, window, WM_ACTIVATEAPP, 1); }), window,
                        WM_ACTIVATEAPP, 1));
    }

    FakeInput m_Fake;
};

std::pair<int, int> Point(const Received& r)
{
    return {GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam)};
}

}  // namespace

// A window manager gives a clicked window the focus and lets the click
// through at once: the click is one, and the window learns first where the
// pointer went while another window had the focus.
TEST_F(XvfbWindows, TheClickThatBringsTheFocusBackCountsWhereThePointerIs)
{
    const HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 100, 50, 320, 240);
    const HWND other = Create(WS_POPUP | WS_VISIBLE, 0, 500, 400, 200, 100);
    Focus(window);
    Focus(other);
    m_Fake.MoveTo(130, 90);
    TakeUntil([&](const auto& got) { return Has(got, window, WM_MOUSEMOVE); });

    SDL_SetWindowInputFocus(SdlWindowOf(window));
    m_Fake.Click();
    std::vector<Received> got = TakeUntil([&](const auto& all) { return Has(all, window, WM_LBUTTONUP); });
    std::vector<UINT> messages;
    for (const Received& r : got) {
        if (r.hwnd != window) continue;
        messages.push_back(r.message);
        if (r.message != WM_ACTIVATEAPP) EXPECT_EQ(Point(r), std::make_pair(30, 40)) << r.message;
    }
    EXPECT_EQ(messages, (std::vector<UINT>{WM_ACTIVATEAPP, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A window that appears under the pointer takes where a program then warps
// the pointer to at once, as it takes a move of the device.
TEST_F(XvfbWindows, AWarpedPointerIsTakenAtOnceOverAWindowThatAppeared)
{
    const auto movedTo = [](HWND window, int x, int y) {
        return [=](const std::vector<Received>& got) {
            for (const Received& r : got)
                if (r.hwnd == window && r.message == WM_MOUSEMOVE && Point(r) == std::make_pair(x, y)) return true;
            return false;
        };
    };
    // The device puts the pointer on a first window.
    const HWND below = Create(WS_POPUP | WS_VISIBLE, 0, 100, 50, 320, 240);
    m_Fake.MoveTo(130, 90);
    ASSERT_TRUE(movedTo(below, 30, 40)(TakeUntil(movedTo(below, 30, 40))));
    // A second window appears under the resting pointer; then a program moves the pointer.
    const HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 120, 80, 400, 300);
    struct Warp {
        int x, y;  // on the desktop
    } const warps[] = {{250, 150}, {400, 260}};
    for (const Warp& w : warps) {
        m_Fake.WarpTo(w.x, w.y);
        EXPECT_TRUE(movedTo(window, w.x - 120, w.y - 80)(TakeUntil(movedTo(window, w.x - 120, w.y - 80))))
            << w.x << ", " << w.y;
    }
}

TEST_F(XvfbWindowSystem, DISABLED_AServerThatGoesAwayEndsNoProcessThroughThePointersConnection)
{
    Create(WS_POPUP | WS_VISIBLE);
    POINT pointer{};
    ASSERT_TRUE(QueryServerPointer(pointer));
    m_Server.Kill();
    EXPECT_FALSE(QueryServerPointer(pointer));
    for (int waited = 0; waited < 5000 && !IsDisplayLost(); waited += 10) {
        Pump();
        SleepMs(10);
    }
    EXPECT_TRUE(IsDisplayLost());
}

namespace {

// Runs the one case of this program named, in a child of its own, for at
// most a minute: the child's output, and whether it passed.
std::pair<bool, std::string> RunAlone(const std::string& name, const std::string& row = "")
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return {false, "no path to this program"};
    vorn::test::TempFolder folder;
    const std::string output = folder.File("output.txt");
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        if (!row.empty()) setenv("VORN_LOSS_ROW", row.c_str(), 1);
        const std::string filter = "--gtest_filter=" + name;
        execl(self, self, filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return {false, "no child"};
    int status = -1;
    bool ended = false;
    for (int waited = 0; waited < 60000 && !ended; waited += 20) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) SleepMs(20);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::string text = vorn::test::ReadFileBytes(output);
    if (text.size() > 20000) text = text.substr(0, 10000) + "\n...\n" + text.substr(text.size() - 10000);
    if (!ended) text += "\n(still running after a minute)";
    return {ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, text};
}

}  // namespace

// The server going away under the windows ends no process through the
// window layer's own connection to it: the pointer is then unknown, and the
// windows' connection tells of the loss. Alone in a child: the loss holds for
// the rest of the process, and the other cases of this program need a display.
TEST(XvfbDisplayLoss, AServerThatGoesAwayEndsNoProcessThroughThePointersConnection)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    const auto [passed, output] =
        RunAlone("XvfbWindowSystem.DISABLED_AServerThatGoesAwayEndsNoProcessThroughThePointersConnection");
    EXPECT_TRUE(passed) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Once the display is lost, no call of the window layer reaches its server
// again: each fails at once (or, for what lets a handle or a record go, is
// done without the server), a new window and a new start of the video
// included. The cases run alone in a child, which a call that waits on the
// gone server would keep for ever.
TEST(XvfbDisplayLoss, NoCallOfTheWindowLayerReachesALostDisplay)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_EveryCallAfterTheLoss");
    EXPECT_TRUE(passed) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("would exceed buffer size"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

// A server gone between two calls of the window layer is seen by the next
// one before it makes a request: no request of an SDL call meets the dead
// connection half-way through.
TEST(XvfbDisplayLoss, AServerGoneBetweenTwoCallsIsSeenBeforeTheNextRequest)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_TheLossIsSeenBeforeARequest");
    EXPECT_TRUE(passed) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(XvfbWindowSystem, DISABLED_TheLossIsSeenBeforeARequest)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 30, 320, 240);
    SDL_Window* const sdl = SdlWindowOf(window);
    const unsigned long before = vorn::test::NextXRequest(sdl);
    ASSERT_NE(before, 0u);
    m_Server.Kill();
    EXPECT_FALSE(SetWindowPos(window, nullptr, 10, 10, 400, 300, 0));
    EXPECT_TRUE(IsDisplayLost());
    EXPECT_EQ(vorn::test::NextXRequest(sdl), before);
}

TEST_F(XvfbWindowSystem, DISABLED_EveryCallAfterTheLoss)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 30, 320, 240);
    const HWND fullScreen = Create(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 640, 480);
    SDL_Window* const sdl = SdlWindowOf(window);
    ASSERT_NE(vorn::test::NextXRequest(sdl), 0u);
    auto presenter = std::make_unique<gfx::SdlPresenter>(sdl);
    const std::vector<uint32_t> frame(320 * 240, 0xFF336699u);
    ASSERT_TRUE(presenter->Present(frame.data(), 320, 240, 320 * 4));
    ASSERT_FALSE(gfx::SdlPresenter::DisplaySizes().empty());
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    m_Server.Kill();
    for (int waited = 0; waited < 10000 && !IsDisplayLost(); waited += 10) {
        Pump();
        SleepMs(10);
    }
    ASSERT_TRUE(IsDisplayLost());

    struct Case {
        const char* name;
        std::function<bool()> answersAsLost;
    } const cases[] = {
        {"SetWindowPos", [&] { return !SetWindowPos(window, nullptr, 10, 10, 400, 300, 0); }},
        {"SetWindowPos of a full-screen window", [&] { return !SetWindowPos(fullScreen, nullptr, 0, 0, 800, 600, 0); }},
        {"ShowWindow SW_HIDE", [&] { return !ShowWindow(window, SW_HIDE) && GetLastError() == ERROR_NOT_SUPPORTED; }},
        {"ShowWindow SW_SHOW", [&] { return !ShowWindow(window, SW_SHOW) && GetLastError() == ERROR_NOT_SUPPORTED; }},
        {"ShowWindow SW_MINIMIZE", [&] { return !ShowWindow(window, SW_MINIMIZE); }},
        {"ShowWindow SW_RESTORE", [&] { return !ShowWindow(window, SW_RESTORE); }},
        {"SetWindowText", [&] { return !SetWindowText(window, L"another title"); }},
        {"SetForegroundWindow", [&] { return !SetForegroundWindow(window); }},
        {"SetWindowLong into full screen",
         [&] {
             return !SetWindowLong(window, GWL_EXSTYLE, WS_EX_TOPMOST) &&
                    !SetWindowLong(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
         }},
        {"SetWindowLong out of full screen",
         [&] { return !SetWindowLong(fullScreen, GWL_STYLE, WS_OVERLAPPEDWINDOW); }},
        {"SDL full screen in", [&] { return !SetSdlFullScreen(sdl, true); }},
        {"SDL full screen out", [&] { return !SetSdlFullScreen(SdlWindowOf(fullScreen), false); }},
        {"SetCursor", [&] { return SetCursor(hand) != nullptr; }},
        {"ShowCursor", [&] { return ShowCursor(0) == -1 && ShowCursor(1) == 0; }},
        {"GetCursorPos",
         [&] {
             POINT point{};
             return !GetCursorPos(&point);
         }},
        {"SetCursorPos", [&] { return !SetCursorPos(20, 20); }},
        {"ClipCursor",
         [&] {
             const RECT area{0, 0, 100, 100};
             return !ClipCursor(&area) && !ClipCursor(nullptr);
         }},
        {"SetCapture", [&] { return SetCapture(window) == nullptr && GetCapture() == nullptr; }},
        {"ReleaseCapture", [&] { return ReleaseCapture() == 1; }},
        {"GetAsyncKeyState", [&] { return GetAsyncKeyState(VK_LBUTTON) == 0; }},
        {"QueryPointer",
         [&] {
             POINT point{};
             return !QueryPointer(point);
         }},
        {"SetClipboardText", [&] { return !SetClipboardText(L"copied"); }},
        {"a present", [&] { return !presenter->Present(frame.data(), 320, 240, 320 * 4); }},
        {"the display sizes", [&] { return gfx::SdlPresenter::DisplaySizes().empty(); }},
        {"the presenter's end",
         [&] {
             presenter.reset();
             return true;
         }},
        {"GetClipboardText",
         [&] {
             std::wstring text;
             return !GetClipboardText(text);
         }},
        {"EnumDisplaySettingsEx",
         [&] {
             DEVMODE mode{};
             return !EnumDisplaySettingsEx(nullptr, ENUM_CURRENT_SETTINGS, &mode, 0) &&
                    !EnumDisplaySettingsEx(nullptr, 0, &mode, 0);
         }},
        {"ListDisplayModes", [&] { return ListDisplayModes().empty(); }},
        {"SystemParametersInfo",
         [&] {
             RECT area{};
             return !SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
         }},
        {"MessageBox",
         [&] {
             testing::internal::CaptureStderr();
             const int answer = MessageBox(window, L"Shown on no display", L"Lost", MB_OKCANCEL);
             return answer == IDCANCEL && testing::internal::GetCapturedStderr() == "Lost: Shown on no display\n";
         }},
        {"CreateWindowEx",
         [&] {
             return !CreateWindowEx(0, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                    nullptr) &&
                    GetLastError() == ERROR_NOT_SUPPORTED;
         }},
        {"DestroyWindow", [&] { return DestroyWindow(fullScreen) && !IsWindow(fullScreen); }},
        {"ShutdownWindowSystem",
         [&] {
             ShutdownWindowSystem();
             return !IsWindow(window);
         }},
        {"a new start of the video, on the headless driver",
         [&] {
             setenv("SDL_VIDEODRIVER", "dummy", 1);
             const bool refused =
                 !EnsureVideo() && !HasWindowSystem() &&
                 !CreateWindowEx(0, kClass, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
             setenv("SDL_VIDEODRIVER", "x11", 1);
             return refused;
         }},
    };
    for (const Case& c : cases) {
        const unsigned long before = vorn::test::NextXRequest(sdl);
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(c.answersAsLost()) << c.name;
        EXPECT_EQ(vorn::test::NextXRequest(sdl), before) << c.name << " reached the server";
    }
}

namespace {

// A fault as a driver's on a reply that never came: a page no access may touch.
void TouchUnmappedPage()
{
    void* const page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
}

// What a row of the table below makes before the server stops answering.
struct Scene {
    HWND window = nullptr;  // shown, away from the pointer
    std::unique_ptr<gfx::SdlPresenter> presenter;
    std::vector<uint32_t> frame = std::vector<uint32_t>(160 * 120, 0xFF336699u);
    std::unique_ptr<vorn::test::XStallProxy> proxy;  // the rows through one: the display SDL reaches
};

class XvfbLossInsideACall : public XvfbWindowSystem {
public:
    // A call that waits for an answer of the server, made while the server
    // answers nothing; the server ends a while later, so that the loss meets
    // the call inside the X library. answersAsLost tells whether the call
    // failed as every call after a loss fails.
    struct Row {
        const char* name;
        std::function<void(XvfbLossInsideACall&, Scene&)> prepare;
        std::function<bool(XvfbLossInsideACall&, Scene&)> answersAsLost;
    };
    static const std::vector<Row>& Rows();

    // The row named in the environment, in this process alone (the loss holds for the rest of it).
    void RunNamedRow();

private:
    static constexpr int kCallInsideMs = 400;

    void Show(Scene& scene) { scene.window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 120); }
    void Present(Scene& scene)
    {
        Show(scene);
        scene.presenter = std::make_unique<gfx::SdlPresenter>(SdlWindowOf(scene.window));
        ASSERT_TRUE(scene.presenter->Present(scene.frame.data(), 160, 120, 160 * 4));
    }
    static bool Presented(Scene& scene)
    {
        return scene.presenter->Present(scene.frame.data(), 160, 120, 160 * 4);
    }
    void PumpUntilLost()
    {
        for (int waited = 0; waited < 10000 && !IsDisplayLost(); waited += 10) {
            Pump();
            SleepMs(10);
        }
    }
    static bool FailedUnsupported(BOOL result) { return !result && GetLastError() == ERROR_NOT_SUPPORTED; }
};

const std::vector<XvfbLossInsideACall::Row>& XvfbLossInsideACall::Rows()
{
    using Fixture = XvfbLossInsideACall;
    static const std::vector<Row> rows = {
        {"the video's start",
         [](Fixture& f, Scene& scene) {
             ShutdownWindowSystem();
             scene.proxy = std::make_unique<vorn::test::XStallProxy>(f.m_Server.Display());
             ASSERT_FALSE(scene.proxy->Display().empty());
             setenv("DISPLAY", scene.proxy->Display().c_str(), 1);
         },
         [](Fixture&, Scene&) { return !EnsureVideo() && !HasWindowSystem(); }},
        {"the event pump before the first window", [](Fixture&, Scene&) {},
         [](Fixture& f, Scene&) {
             f.PumpUntilLost();
             return IsDisplayLost();
         }},
        {"the first window's creation", [](Fixture&, Scene&) {},
         [](Fixture&, Scene&) {
             return !CreateWindowEx(0, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                    nullptr, nullptr) &&
                    GetLastError() == ERROR_NOT_SUPPORTED;
         }},
        {"a show",
         [](Fixture& f, Scene& scene) { scene.window = f.Create(WS_POPUP, 0, 0, 0, 160, 120); },
         [](Fixture&, Scene& scene) { return FailedUnsupported(ShowWindow(scene.window, SW_SHOW)); }},
        {"a hide", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene& scene) { return FailedUnsupported(ShowWindow(scene.window, SW_HIDE)); }},
        {"a size change", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene& scene) {
             return FailedUnsupported(SetWindowPos(scene.window, nullptr, 10, 10, 400, 300, 0));
         }},
        {"full screen, the pointer's connection open",
         [](Fixture& f, Scene& scene) {
             f.Show(scene);
             POINT pointer{};
             ASSERT_TRUE(QueryPointer(pointer));
         },
         [](Fixture&, Scene& scene) { return !SetSdlFullScreen(SdlWindowOf(scene.window), true); }},
        {"the pointer, its connection open",
         [](Fixture&, Scene&) {
             POINT pointer{};
             ASSERT_TRUE(QueryPointer(pointer));
         },
         [](Fixture&, Scene&) {
             POINT pointer{};
             return !QueryPointer(pointer);
         }},
        {"the cursor's position", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene&) {
             POINT point{};
             return !GetCursorPos(&point);
         }},
        {"the buttons' state", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene&) { return GetAsyncKeyState(VK_LBUTTON) == 0; }},
        {"a warp of the pointer", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene&) { return !SetCursorPos(20, 20); }},
        {"the clipboard", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene&) {
             std::wstring text;
             return !GetClipboardText(text);
         }},
        {"the display modes", [](Fixture&, Scene&) {}, [](Fixture&, Scene&) { return ListDisplayModes().empty(); }},
        {"the work area", [](Fixture&, Scene&) {},
         [](Fixture&, Scene&) {
             RECT area{};
             return !SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
         }},
        {"a window's end", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene& scene) { return DestroyWindow(scene.window) && !IsWindow(scene.window); }},
        {"the video's end", [](Fixture& f, Scene& scene) { f.Show(scene); },
         [](Fixture&, Scene& scene) {
             ShutdownWindowSystem();
             return !IsWindow(scene.window);
         }},
        {"the first renderer", [](Fixture& f, Scene& scene) {
             f.Show(scene);
             scene.presenter = std::make_unique<gfx::SdlPresenter>(SdlWindowOf(scene.window));
         },
         [](Fixture&, Scene& scene) { return !Presented(scene); }},
        {"a present", [](Fixture& f, Scene& scene) { f.Present(scene); },
         [](Fixture&, Scene& scene) { return !Presented(scene); }},
        {"the presenter's end", [](Fixture& f, Scene& scene) { f.Present(scene); },
         [](Fixture&, Scene& scene) {
             scene.presenter.reset();
             return true;
         }},
        {"the display sizes", [](Fixture&, Scene&) {},
         [](Fixture&, Scene&) { return gfx::SdlPresenter::DisplaySizes().empty(); }},
    };
    return rows;
}

void XvfbLossInsideACall::RunNamedRow()
{
    const char* const name = std::getenv("VORN_LOSS_ROW");
    const Row* row = nullptr;
    for (const Row& r : Rows())
        if (name && name == std::string(r.name)) row = &r;
    ASSERT_NE(row, nullptr) << (name ? name : "no row named");
    Scene scene;
    row->prepare(*this, scene);
    if (HasFatalFailure()) return;
    // Through a proxy the server stops answering right after the setup;
    // else it is stopped here. Either way it ends while the call waits.
    if (!scene.proxy) m_Server.Freeze();
    const pid_t server = m_Server.Pid();
    vorn::test::XStallProxy* const proxy = scene.proxy.get();
    std::thread end([=] {
        SleepMs(kCallInsideMs);
        if (proxy) proxy->Cut();
        else kill(server, SIGKILL);
    });
    SetLastError(ERROR_SUCCESS);
    const bool answeredAsLost = row->answersAsLost(*this, scene);
    end.join();
    m_Server.Kill();
    EXPECT_TRUE(answeredAsLost);
    EXPECT_TRUE(IsDisplayLost()) << "the call did not meet the loss";
    // Nothing of SDL or the X library runs again: the next calls fail at once.
    POINT point{};
    EXPECT_FALSE(GetCursorPos(&point));
    EXPECT_EQ(CreateWindowEx(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

TEST_F(XvfbLossInsideACall, DISABLED_TheLossMeetsTheCallInside)
{
    RunNamedRow();
}

// A fault inside a guarded call, made where the row in the environment says
// ("library" or "own" code), with the server there or gone ("there", "gone").
TEST_F(XvfbWindowSystem, DISABLED_AFaultInsideAGuardedCall)
{
    const std::string row = std::getenv("VORN_LOSS_ROW") ? std::getenv("VORN_LOSS_ROW") : "";
    const HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    const int connection = vorn::test::XConnectionOf(SdlWindowOf(window));
    ASSERT_GE(connection, 0);
    const bool inLibrary = row.find("library") != std::string::npos;
    const bool gone = row.find("gone") != std::string::npos;
    // Inside the call the server goes: the call sees its hang-up, then faults.
    const pid_t server = m_Server.Pid();
    const bool reached = CallServer([inLibrary, gone, server, connection] {
        if (gone) {
            kill(server, SIGKILL);
            pollfd hangUp{connection, POLLRDHUP, 0};
            for (int waited = 0; waited < 10000 && poll(&hangUp, 1, 10) == 0; waited += 10) {}
        }
        if (inLibrary) vorn::test::FaultInTheXLibrary();
        else TouchUnmappedPage();
    });
    EXPECT_FALSE(reached);
    EXPECT_TRUE(IsDisplayLost());
    std::printf("the fault was taken for the loss\n");
}

// Only a fault in a library that talks to the server (the X library, a GL
// driver), inside a guarded call, once the server has hung up, is the loss and
// leaves the call: the game's own code faults the same in a guarded call as
// anywhere, and no fault passes for a loss while the server is there. A fault
// that is not the loss ends the process with the sanitizer's report.
TEST(XvfbDisplayLoss, OnlyAFaultInALibraryOnAConnectionTheServerHungUpIsTheLoss)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display";
    struct Case {
        const char* row;
        bool loss;
    } const cases[] = {
        {"library, gone", true},
        {"own, gone", false},
        {"library, there", false},
        {"own, there", false},
    };
    for (const Case& c : cases) {
        const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_AFaultInsideAGuardedCall", c.row);
        EXPECT_EQ(passed, c.loss) << c.row << "\n" << output;
        EXPECT_EQ(output.find("the fault was taken for the loss") != std::string::npos, c.loss) << c.row << "\n" << output;
        if (!c.loss) EXPECT_NE(output.find("SEGV"), std::string::npos) << c.row << ": no report\n" << output;
    }
}

// The server going away while a call waits for its answer (a present, a
// show, the video's start...) leaves that call at once, failing as every call
// after a loss fails: neither the X library nor SDL goes on inside it with
// what never came, and the process goes on. Each row runs alone in a child,
// since the loss holds for the rest of the process.
TEST(XvfbDisplayLoss, ALossInsideACallLeavesThatCallAtOnce)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display to lose";
    for (const XvfbLossInsideACall::Row& row : XvfbLossInsideACall::Rows()) {
        const auto [passed, output] = RunAlone("XvfbLossInsideACall.DISABLED_TheLossMeetsTheCallInside", row.name);
        EXPECT_TRUE(passed) << row.name << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << row.name << "\n" << output;
        for (const char* text : {"outside every guarded call", "XIO:", "X Error of failed request",
                                 "would exceed buffer size", "Sanitizer"})
            EXPECT_EQ(output.find(text), std::string::npos) << row.name << ": " << text << "\n" << output;
    }
}

TEST_F(XvfbWindowSystem, DISABLED_TheVideosStartOnAServerThatDoesNotAnswer)
{
    ShutdownWindowSystem();
    m_Server.Freeze();
    EXPECT_FALSE(EnsureVideo());
    EXPECT_EQ(WindowSystemFailure(), "the display " + m_Server.Display() + " does not answer (no answer within " +
                                         std::to_string(kFirstAnswerMs) + " ms)");
    EXPECT_EQ(GetDisplayLossCause(), DisplayLossCause::NeverAnswered);
}

// A server that lets the first connection in and then answers nothing (a
// stopped one) does not keep the video's start: past its bound the start
// fails, saying so, and the display counts as lost.
TEST(XvfbDisplayLoss, TheVideosStartGivesUpAServerThatDoesNotAnswer)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display";
    const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_TheVideosStartOnAServerThatDoesNotAnswer");
    EXPECT_TRUE(passed) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Without an X server the video does not start on a driver that shows
// nothing: the failure names what is missing. SDL_VIDEODRIVER still chooses.
TEST(VideoStart, WithoutADisplayTheStartFailsNamingWhatIsMissing)
{
    struct Case {
        const char* display;  // nullptr: not set
        const char* failure;  // the beginning of WindowSystemFailure()
    } const cases[] = {
        {nullptr, "there is no display: DISPLAY is not set (SDL_VIDEODRIVER=dummy runs the game without a window)"},
        {":4999", "the display :4999 cannot be reached: "},
    };
    const auto kept = [](const char* name) {
        const char* value = std::getenv(name);
        return std::make_pair(value != nullptr, std::string(value ? value : ""));
    };
    const auto put = [](const char* name, const std::pair<bool, std::string>& value) {
        if (value.first) setenv(name, value.second.c_str(), 1);
        else unsetenv(name);
    };
    const auto driver = kept("SDL_VIDEODRIVER");
    const auto display = kept("DISPLAY");
    ShutdownWindowSystem();
    unsetenv("SDL_VIDEODRIVER");
    for (const Case& c : cases) {
        put("DISPLAY", {c.display != nullptr, c.display ? c.display : ""});
        EXPECT_FALSE(EnsureVideo()) << (c.display ? c.display : "no DISPLAY");
        EXPECT_EQ(WindowSystemFailure().compare(0, std::strlen(c.failure), c.failure), 0) << WindowSystemFailure();
        EXPECT_FALSE(IsDisplayLost());
    }
    put("DISPLAY", display);
    put("SDL_VIDEODRIVER", driver);
    EXPECT_TRUE(EnsureVideo()) << WindowSystemFailure();
}

namespace {

// A call of the main thread that waits for the server, made while it answers nothing.
struct StuckCall {
    const char* name;
    std::function<void(XvfbWindowSystem&, Scene&)> prepare;
    std::function<bool(Scene&)> reached;
};

}  // namespace

// A call of the row's kind waits for a stopped server while a close request
// comes: the request's watch gives the server up and the call fails as a lost
// display's. The close's own end of the process is held off here.
TEST_F(XvfbWindowSystem, DISABLED_ACloseGivesUpAServerACallWaitsFor)
{
    static const StuckCall calls[] = {
        {"the video's start",
         [](XvfbWindowSystem&, Scene&) { ShutdownWindowSystem(); },
         [](Scene&) { return EnsureVideo(); }},
        {"a show",
         [](XvfbWindowSystem&, Scene& scene) {
             scene.window = CreateWindowEx(0, L"TestWindow", L"", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr,
                                           nullptr, nullptr);
         },
         [](Scene& scene) { return ShowWindow(scene.window, SW_SHOW) != 0; }},
        {"a present",
         [](XvfbWindowSystem&, Scene& scene) {
             scene.window = CreateWindowEx(0, L"TestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                           nullptr, nullptr, nullptr);
             scene.presenter = std::make_unique<gfx::SdlPresenter>(SdlWindowOf(scene.window));
             scene.presenter->Present(scene.frame.data(), 160, 120, 160 * 4);
         },
         [](Scene& scene) { return scene.presenter->Present(scene.frame.data(), 160, 120, 160 * 4); }},
    };
    const char* const name = std::getenv("VORN_LOSS_ROW");
    const StuckCall* call = nullptr;
    for (const StuckCall& c : calls)
        if (name && name == std::string(c.name)) call = &c;
    ASSERT_NE(call, nullptr) << (name ? name : "no row named");
    ASSERT_TRUE(InstallCloseSignals());
    // Not the close's end of the process: only the give-up is looked at here.
    SetCloseWaits(60000, 0);
    Scene scene;
    call->prepare(*this, scene);
    m_Server.Freeze();
    std::thread request([] {
        SleepMs(100);
        kill(getpid(), SIGTERM);
    });
    const bool reached = call->reached(scene);
    request.join();
    EXPECT_FALSE(reached);
    EXPECT_EQ(GetDisplayLossCause(), DisplayLossCause::StoppedAnswering);
    Pump();
    scene.presenter.reset();
    RestoreCloseSignals();
    SetCloseWaits(0, 0);
}

// The main thread waits inside a call for a server that stopped answering
// when a close request comes: the request's watch gives the server up before
// the request's own bound, so that the call fails as a lost display's does
// and the game can answer the close (its hook saving) instead of being ended
// without it.
TEST(XvfbDisplayLoss, ACloseRequestGivesUpAServerTheMainThreadWaitsFor)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no display";
    for (const char* row : {"the video's start", "a show", "a present"}) {
        const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_ACloseGivesUpAServerACallWaitsFor", row);
        EXPECT_TRUE(passed) << row << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << row << "\n" << output;
        for (const char* text : {"outside every guarded call", "XIO:", "Sanitizer"})
            EXPECT_EQ(output.find(text), std::string::npos) << row << ": " << text << "\n" << output;
    }
}

// The watch of the display ends with the video it watched: a connection
// number of a video that has ended, taken since by something that hung up,
// is no lost display for the next start of the video.
TEST_F(XvfbWindowSystem, TheWatchOfTheDisplayEndsWithItsVideo)
{
    Create(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
    const int connection = vorn::test::XConnectionOf(SdlWindowOf(TopLevelWindows().front()));
    ASSERT_GE(connection, 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    close(pair[1]);
    ShutdownWindowSystem();
    ASSERT_EQ(dup2(pair[0], connection), connection);
    close(pair[0]);
    EXPECT_TRUE(HasWindowSystem());
    EXPECT_FALSE(IsDisplayLost());
    ShutdownWindowSystem();
    close(connection);
}

// The show of a window under a window manager that shows it at the request
// named in the environment (0: never; "frozen": never, the server stopping
// once the manager has the first request), in a child of its own.
TEST_F(XvfbWindowSystem, DISABLED_TheShowOfAWindowWaitsWithinItsBound)
{
    const char* const row = std::getenv("VORN_LOSS_ROW");
    const int showAt = row ? std::atoi(row) : 0;
    const bool freezes = row && std::string(row) == "frozen";
    vorn::test::LateWindowManager manager(m_Server.Display(), showAt);
    ASSERT_TRUE(manager.Running());
    std::thread freeze([&] {
        for (int waited = 0; freezes && waited < 20000 && manager.Requests() == 0; waited += 5) SleepMs(5);
        if (freezes) m_Server.Freeze();
    });
    const HWND window = CreateWindowEx(0, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                       nullptr, nullptr);
    freeze.join();
    // The manager's own connection closes on a server that answers.
    m_Server.Thaw();
    if (showAt > 0) {
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(manager.Requests(), showAt);
        EXPECT_FALSE(IsDisplayLost());
    } else {
        EXPECT_EQ(window, nullptr);
        EXPECT_GE(manager.Requests(), freezes ? 1 : 2);
        EXPECT_EQ(GetDisplayLossCause(), DisplayLossCause::WindowNeverMapped);
    }
}

// No wait for the window system is without its bound: a window the window
// manager does not show at the first request is asked for again, and one it
// never shows gives the display up after the longer bound, as a lost one.
TEST(XvfbDisplayLoss, AWindowNeverShownGivesTheDisplayUpWithinItsBound)
{
    if (!vorn::test::XvfbServer(64, 48).Installed()) GTEST_SKIP() << "Xvfb is not installed: no window to show";
    struct Case {
        const char* showAt;
        const char* lines;  // what the window layer said
    } const cases[] = {
        {"2", "The window system has not shown a window on the display "},
        {"0", "The window system did not show a window on the display "},
        // The watch's own requests to a server that stopped answering do not keep it from giving up.
        {"frozen", "The window system did not show a window on the display "},
    };
    for (const Case& c : cases) {
        const auto [passed, output] = RunAlone("XvfbWindowSystem.DISABLED_TheShowOfAWindowWaitsWithinItsBound", c.showAt);
        EXPECT_TRUE(passed) << c.showAt << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << c.showAt << "\n" << output;
        EXPECT_NE(output.find(c.lines), std::string::npos) << c.showAt << "\n" << output;
        for (const char* text : {"outside every guarded call", "XIO:", "Sanitizer"})
            EXPECT_EQ(output.find(text), std::string::npos) << c.showAt << ": " << text << "\n" << output;
    }
}

// Only a server that is not installed lets the tests on it skip: one that is
// installed but does not start fails them, with what it wrote.
TEST(XvfbServer, OnlyAMissingServerCountsAsNotInstalled)
{
    struct Case {
        const char* name;
        const char* script;  // the "Xvfb" first on PATH; nullptr: none there
        bool installed;
        const char* failure;
    } const cases[] = {
        {"fails at once", "#!/bin/sh\necho 'Fatal server error: no screens found' >&2\nexit 1\n", true,
         "Xvfb did not start (it exited with status 1); it wrote:\nFatal server error: no screens found\n"},
        {"ends without a display", "#!/bin/sh\nexit 0\n", true,
         "Xvfb did not start (it exited with status 0), writing nothing"},
        {"not installed", nullptr, false, ""},
    };
    const char* const path = std::getenv("PATH");
    const std::string keptPath = path ? path : "";
    for (const Case& c : cases) {
        vorn::test::TempFolder programs;
        if (c.script) {
            ASSERT_EQ(chmod(programs.Write("Xvfb", c.script).c_str(), 0755), 0) << c.name;
        }
        setenv("PATH", programs.Path().c_str(), 1);
        const vorn::test::XvfbServer server(64, 48);
        setenv("PATH", keptPath.c_str(), 1);
        EXPECT_EQ(server.Installed(), c.installed) << c.name;
        EXPECT_FALSE(server.Running()) << c.name;
        EXPECT_EQ(server.Failure(), c.failure) << c.name;
    }
}

// A server that runs but cannot be reached fails the cases on it, with the
// reason: only a missing library lets them skip. The cases run in a child of
// this program whose "Xvfb" announces a display no server has.
TEST(XvfbServer, OneThatCannotBeReachedFailsTheCasesWithTheReason)
{
    int number = 4000;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
    vorn::test::TempFolder programs;
    const std::string script = "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  [ \"$1\" = -displayfd ] && eval \"echo " +
                               std::to_string(number) + " >&$2\"\n  shift\ndone\nexec /bin/sleep 60\n";
    ASSERT_EQ(chmod(programs.Write("Xvfb", script).c_str(), 0755), 0);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string command = "PATH='" + programs.Path() + "' '" + self + "' --gtest_filter='XvfbWindows.*' 2>&1";
    FILE* const child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), child)) > 0;) output.append(buffer, got);
    const int status = pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    const std::string reason = "no connection to the X server :" + std::to_string(number) + ": /tmp/.X11-unix/X" +
                               std::to_string(number) + ": No such file or directory";
    EXPECT_NE(output.find(reason), std::string::npos) << output;
}
