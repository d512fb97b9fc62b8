// The game's present under an X server against a bare SDL program's, side by
// side in one process on a private Xvfb: the renderer's EndScene showing a
// 1920 x 1080 frame (a 1024 x 768 picture letterboxed, as the game's levels
// are) in a window of the platform layer, with the main thread pinned as the
// game's application pins it, against a bare SDL program presenting the same
// ARGB frame the same way (a streaming texture of SDL's renderer, the same
// renderer as ours: SDL_UpdateTexture, SDL_RenderCopy, SDL_RenderPresent) in
// a window beside it. Both windows are read back from the server and must show
// the same pixels, or the benchmark fails.
//
// The cases are timed in wall-clock time (the server and the renderer's own
// threads work for the present too) in interleaved rounds, several frames
// each, the order changing every round, so that load on the shared machine
// falls on both alike. Target: ours at most 1.15 x the bare program's.
//
// Without Xvfb (CI) it says it skipped and succeeds; an Xvfb that does not
// start fails it. SDL_RENDER_DRIVER in the environment picks SDL's renderer
// for both.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/app/SystemIntegration.h"
#include "graphics/Color.h"
#include "graphics/Renderer.h"
#include "platform/graphics/DeviceSurface.h"
#include "platform/system/Threads.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/Window.h"
#include "tests/support/XvfbServer.h"
// Xlib's macros last: they clash with names above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

using namespace vorn;
using bench::WallMilliseconds;
namespace gfx = platform::gfx;

constexpr int kWidth = 1920, kHeight = 1080;
const int kRounds = bench::Size(15, 1);
const int kWarmup = bench::Size(2, 0);
const int kFrames = bench::Size(6, 2);

platform::LRESULT BenchWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                  platform::LPARAM lParam)
{
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// The game's main window as the renderer finds it: a borderless window of the
// platform layer at the screen's top-left corner.
class Integration : public core::CSystemIntegration {
public:
    Integration()
    {
        platform::WNDCLASS windowClass;
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.lpszClassName = L"PresentBench";
        platform::RegisterClass(&windowClass);
        m_Window = platform::CreateWindowEx(0, L"PresentBench", L"ours", platform::WS_POPUP | platform::WS_VISIBLE, 0,
                                            0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    }
    ~Integration() override { DestroyMainWindow(); }

    bool Init() override { return true; }
    void Run() override {}
    void RequestQuit() override {}
    void DestroyMainWindow() override
    {
        if (m_Window) platform::DestroyWindow(m_Window);
        m_Window = nullptr;
    }
    platform::HWND GetWindow() const override { return m_Window; }
    platform::HINSTANCE GetInstance() const override { return nullptr; }
    void RunModal() override {}
    void StopLoop() override {}
    bool SetWindowMode(bool, bool, unsigned, unsigned) override { return m_Window != nullptr; }
    platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override
    {
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
    void MessageLoop() override {}

private:
    platform::HWND m_Window = nullptr;
};

// The renderer on the game's window, its 1024 x 768 source letterboxed.
class PresentApp : public bench::BenchApp {
public:
    PresentApp() : BenchApp("vorn-present-bench-")
    {
        m_SystemIntegration = &m_Integration;
        if (m_Integration.GetWindow()) Start(Folder(), true);
    }
    // The renderer goes before the window it shows frames in.
    ~PresentApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        m_SystemIntegration = nullptr;
    }

    bool Ready() { return m_Integration.GetWindow() && m_Renderer && Renderer().GetBackSurface(); }
    SDL_Window* Window() const { return platform::SdlWindowOf(m_Integration.GetWindow()); }

    // The picture: coloured tiles under translucent bands, so that the back
    // buffer's alpha is not opaque everywhere (the window ignores it).
    void Draw()
    {
        graphics::CRenderer& renderer = Renderer();
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 16; ++column) {
                const graphics::Color color(column * 16, row * 21, (row * 16 + column) * 3 % 256);
                renderer.RenderFilledPoly4(
                    misc::Poly4FromRect(misc::Rect<float>(column * 64.0f, row * 64.0f, 63.0f, 63.0f)), color);
            }
        for (int band = 0; band < 6; ++band)
            renderer.RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(band * 170.0f, 0, 90.0f, 768.0f)),
                                       graphics::Color(255, 255, 255, 40 + band * 30));
    }

    // One frame drawn, then its EndScene timed: the present. Negative when
    // no scene began or the frame was not shown.
    double PresentFrame()
    {
        graphics::CRenderer& renderer = Renderer();
        if (!renderer.BeginScene()) return -1;
        Draw();
        renderer.GetStateCache().Flush();
        const double start = WallMilliseconds(), cpu = bench::ThreadMilliseconds();
        const bool shown = renderer.EndScene();
        lastCpu = bench::ThreadMilliseconds() - cpu;
        const double ms = WallMilliseconds() - start;
        return shown ? ms : -1;
    }

    // The back buffer as the frame's 0xAARRGGBB pixels, rows packed.
    std::vector<uint32_t> Frame()
    {
        std::vector<uint32_t> pixels;
        gfx::DeviceSurfacePtr back = Renderer().GetBackSurface();
        gfx::SurfaceDesc desc;
        if (!back || gfx::Failed(back->Lock(desc, gfx::DDLOCK_READONLY | gfx::DDLOCK_WAIT))) return pixels;
        pixels.resize(size_t(desc.width) * desc.height);
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.width], static_cast<const uint8_t*>(desc.surface) + desc.pitch * y,
                        desc.width * 4);
        back->Unlock();
        return pixels;
    }

    double lastCpu = 0;

private:
    Integration m_Integration;
};

// A bare SDL program, in a process of its own (so that it shares no library
// state with the game's, as a separate program would): it opens a window
// beside the game's with the renderer named, then presents the frame it is
// sent, an ARGB streaming texture updated, copied and presented, so many
// frames at each request, and answers each frame's milliseconds.
class BareProgram {
public:
    // Forked before the caller starts SDL or any thread.
    BareProgram()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        m_Pid = fork();
        if (m_Pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            // _exit: the parent's objects (its X server) are not this process's to end.
            _exit(Serve(toChild[0], fromChild[1]));
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_To = toChild[1];
        m_From = fromChild[0];
        if (m_Pid < 0) Stop();
    }
    ~BareProgram() { Stop(); }
    BareProgram(const BareProgram&) = delete;
    BareProgram& operator=(const BareProgram&) = delete;

    // Sends the renderer's name and the frame; the program's X window, 0 when it did not start.
    unsigned long Start(const std::string& rendererName, const std::vector<uint32_t>& frame)
    {
        const uint32_t length = uint32_t(rendererName.size());
        unsigned long window = 0;
        if (m_Pid <= 0 || !Write(m_To, &length, sizeof length) || !Write(m_To, rendererName.data(), length) ||
            !Write(m_To, frame.data(), frame.size() * 4) || !Read(m_From, &window, sizeof window))
            return 0;
        return window;
    }
    // The wall-clock and processor milliseconds of each of count presents,
    // made with the program's thread pinned to the processor, as the game's
    // presenting thread is for its turn; false when the program failed.
    bool Present(int32_t count, uint32_t processor, std::vector<double>& wall, std::vector<double>& cpu)
    {
        std::vector<double> times(2 * size_t(count));
        if (m_Pid <= 0 || !Write(m_To, &count, sizeof count) || !Write(m_To, &processor, sizeof processor) ||
            !Read(m_From, times.data(), times.size() * 8))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            if (times[2 * i] < 0) return false;
            wall.push_back(times[2 * i]);
            cpu.push_back(times[2 * i + 1]);
        }
        return true;
    }

private:
    static bool Write(int fd, const void* data, size_t size)
    {
        for (const auto* at = static_cast<const uint8_t*>(data); size > 0;) {
            const ssize_t written = write(fd, at, size);
            if (written <= 0) return false;
            at += written;
            size -= size_t(written);
        }
        return true;
    }
    static bool Read(int fd, void* data, size_t size)
    {
        for (auto* at = static_cast<uint8_t*>(data); size > 0;) {
            const ssize_t got = read(fd, at, size);
            if (got <= 0) return false;
            at += got;
            size -= size_t(got);
        }
        return true;
    }

    static int Serve(int in, int out)
    {
        uint32_t length = 0;
        std::string name;
        std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
        if (!Read(in, &length, sizeof length) || length > 64) return 1;
        name.resize(length);
        if (!Read(in, name.data(), length) || !Read(in, frame.data(), frame.size() * 4)) return 1;
        unsigned long shownIn = 0;
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("bare", kWidth, 0, kWidth, kHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        for (int i = 0; window && !renderer && i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name)
                renderer = SDL_CreateRenderer(window, i, 0);
        }
        if (renderer)
            texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
        const auto present = [&](double& cpu) {
            SDL_PumpEvents();
            const double start = WallMilliseconds(), cpuStart = bench::ThreadMilliseconds();
            const bool shown = SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4) == 0 &&
                               SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0;
            SDL_RenderPresent(renderer);
            cpu = bench::ThreadMilliseconds() - cpuStart;
            const double ms = WallMilliseconds() - start;
            return shown ? ms : -1;
        };
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        double cpu = 0;
        if (texture && present(cpu) >= 0 && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            shownIn = info.info.x11.window;
        int32_t count = 0;
        if (Write(out, &shownIn, sizeof shownIn) && shownIn) {
            uint32_t processor = 0;
            while (Read(in, &count, sizeof count) && count > 0 && Read(in, &processor, sizeof processor)) {
                platform::PinToProcessor(processor);
                std::vector<double> times;
                for (int32_t i = 0; i < count; ++i) {
                    times.push_back(present(cpu));
                    times.push_back(cpu);
                }
                if (!Write(out, times.data(), times.size() * 8)) break;
            }
        }
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return shownIn ? 0 : 1;
    }

    void Stop()
    {
        if (m_To >= 0) close(m_To);
        if (m_From >= 0) close(m_From);
        m_To = m_From = -1;
        if (m_Pid > 0) waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

    pid_t m_Pid = -1;
    int m_To = -1, m_From = -1;
};

// What the X server shows in a window, as 0xRRGGBB; empty when it cannot be read.
std::vector<uint32_t> Shown(Display* display, unsigned long window)
{
    std::vector<uint32_t> pixels;
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

// Whether both windows show the frame (alpha ignored).
bool SameOutput(SDL_Window* ours, unsigned long bare, const std::vector<uint32_t>& frame)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(ours, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const std::vector<uint32_t> a = Shown(info.info.x11.display, info.info.x11.window),
                                b = Shown(info.info.x11.display, bare);
    if (a.size() != frame.size() || b.size() != frame.size()) return false;
    for (size_t i = 0; i < frame.size(); ++i)
        if (a[i] != (frame[i] & 0xFFFFFF) || b[i] != (frame[i] & 0xFFFFFF)) return false;
    return true;
}

}  // namespace

int main()
{
    test::XvfbServer server(2 * kWidth, kHeight);
    if (!server.Installed()) {
        std::printf("PresentBench skipped: no X server could be started here (Xvfb is not installed)\n");
        return 0;
    }
    if (!bench::Check(server.Running(), "PresentBench: " + server.Failure())) return bench::ExitCode();
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    BareProgram bare;
    // As the game's application pins its main thread, before any window.
    platform::PinToLowestProcessor();

    PresentApp ours;
    if (!bench::Check(ours.Ready(), "PresentBench: the renderer did not start on a window of the X server"))
        return bench::ExitCode();
    // The first frame makes SDL's renderer for the window.
    if (!bench::Check(ours.PresentFrame() >= 0, "PresentBench: the renderer did not show a frame"))
        return bench::ExitCode();
    SDL_RendererInfo info;
    SDL_Renderer* sdlRenderer = SDL_GetRenderer(ours.Window());
    if (!bench::Check(sdlRenderer && SDL_GetRendererInfo(sdlRenderer, &info) == 0,
                      "PresentBench: the game's window has no SDL renderer"))
        return bench::ExitCode();
    const std::string rendererName = info.name;
    const std::vector<uint32_t> frame = ours.Frame();
    const unsigned long bareWindow = frame.size() == size_t(kWidth) * kHeight ? bare.Start(rendererName, frame) : 0;
    if (!bench::Check(bareWindow != 0, "PresentBench: the bare program's window or renderer did not start"))
        return bench::ExitCode();

    std::vector<double> oursRounds, bareRounds, ratios, oursCpuRounds, bareCpuRounds;
    const std::string loadBefore = bench::LoadAverage();
    for (int round = -kWarmup; round < kRounds; ++round) {
        // Pinned still, but to the least busy processor of all but the lowest:
        // on a shared machine the lowest is where the main thread of every
        // game and test running is pinned.
        // The bare program's thread presents its turn pinned to the same one:
        // a thread left free would move off a processor that turns busy, one
        // pinned cannot.
        std::vector<uint32_t> processors = platform::AllowedProcessors();
        if (processors.size() > 1) processors.erase(processors.begin());
        const uint32_t processor = bench::LeastBusyFirst(processors).front();
        platform::PinToProcessor(processor);
        std::vector<double> oursFrames, bareFrames, oursCpu, bareCpu;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) != (round % 2 == 0)) {
                if (!bench::Check(bare.Present(kFrames, processor, bareFrames, bareCpu),
                                  "PresentBench: the bare program's frame was not shown"))
                    return bench::ExitCode();
                continue;
            }
            for (int i = 0; i < kFrames; ++i) {
                platform::MSG message;
                while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE))
                    platform::DispatchMessage(&message);
                const double ms = ours.PresentFrame();
                if (!bench::Check(ms >= 0, "PresentBench: the game's frame was not shown")) return bench::ExitCode();
                oursFrames.push_back(ms);
                oursCpu.push_back(ours.lastCpu);
            }
        }
        if ((round == -kWarmup || round == kRounds - 1) &&
            !bench::Check(SameOutput(ours.Window(), bareWindow, frame),
                          "PresentBench: the two windows do not show the same frame: the times compare nothing"))
            return bench::ExitCode();
        if (round < 0) continue;
        oursRounds.push_back(bench::Median(oursFrames));
        bareRounds.push_back(bench::Median(bareFrames));
        ratios.push_back(oursRounds.back() / bareRounds.back());
        oursCpuRounds.push_back(bench::Median(oursCpu));
        bareCpuRounds.push_back(bench::Median(bareCpu));
    }

    std::printf(
        "SDL renderer \"%s\" on a private Xvfb; %d rounds of %d frames each; load average %s before, %s after\n",
        rendererName.c_str(), kRounds, kFrames, loadBefore.c_str(), bench::LoadAverage().c_str());
    std::printf("both windows show the frame ours drew: yes\n");
    std::printf("the presenting thread's processor time: ours %.3f ms, bare %.3f ms\n", bench::Median(oursCpuRounds),
                bench::Median(bareCpuRounds));
    const double ratio = bench::Median(ratios);
    std::printf(
        "%-40s %9.3f ms / %9.3f ms = %6.3f  (median of the rounds' ratios; best round %.3f)  "
        "(target <= 1.15)  %s\n",
        "present 1920x1080: ours / bare SDL", bench::Median(oursRounds), bench::Median(bareRounds), ratio,
        *std::min_element(ratios.begin(), ratios.end()), bench::Verdict(ratio <= 1.15));
    return bench::ExitCode();
}
