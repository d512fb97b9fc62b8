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
// The presents are timed in wall-clock time (the server and the renderer's own
// threads work for the present too) in rounds of several frames, the two
// programs presenting in turn at the same pace, so that load on the shared
// machine falls on both alike and each present finds the server as idle as
// the other's did: the game draws its frame, then each waits for its slot,
// half a period after the other's. The period is the game's frame at 50 a
// second, or, where a present takes longer than a quarter of it, four times
// the warm-up rounds' median present. The order changes every round. Target:
// ours at most 1.15 x the bare program's.
//
// Without Xvfb (CI) it says it skipped and succeeds; an Xvfb that does not
// start fails it. SDL_RENDER_DRIVER in the environment picks SDL's renderer
// for both.
#include <SDL.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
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
const int kRounds = bench::Size(25, 1);
const int kWarmup = bench::Size(2, 0);
const int kFrames = bench::Size(15, 2);
// The game's frame at its 50 frames a second.
constexpr double kFrameMs = 20;

void WaitUntil(double wallMs)
{
    const double left = wallMs - WallMilliseconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(int64_t(left * 1e3)));
}

// Where a round's presents run: the presenting thread on one processor, and
// the process's other threads (SDL's renderer's own among them) each on one
// of the helpers' processors: the threads of a kind (their name but its
// number: "worker-0", "worker-1"...) in turn, in the order of their names.
// Both programs are placed alike, so that their threads of the same name
// meet the same load: left free, the scheduler may keep one program's
// renderer threads on a processor busy with other work for the whole run and
// the other's not.
struct Placement {
    uint32_t presenting = 0;
    std::vector<uint32_t> helpers;
};

void Place(const Placement& placement)
{
    platform::PinToProcessor(placement.presenting);
    if (placement.helpers.empty()) return;
    std::map<std::string, std::vector<std::pair<std::string, pid_t>>> kinds;  // kind: name, id
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const pid_t thread = pid_t(std::atol(entry.path().filename().c_str()));
        if (thread == gettid()) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        kinds[name.substr(0, name.find_last_not_of("0123456789") + 1)].push_back({name, thread});
    }
    for (auto& [kind, threads] : kinds) {
        std::sort(threads.begin(), threads.end());
        for (size_t i = 0; i < threads.size(); ++i) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(placement.helpers[i % placement.helpers.size()], &set);
            sched_setaffinity(threads[i].second, sizeof set, &set);
        }
    }
}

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

    // One frame drawn, ready to be shown; false when no scene began.
    bool DrawFrame()
    {
        graphics::CRenderer& renderer = Renderer();
        if (!renderer.BeginScene()) return false;
        Draw();
        renderer.GetStateCache().Flush();
        return true;
    }
    // The drawn frame's EndScene timed: the present. Negative when the frame
    // was not shown.
    double PresentFrame()
    {
        const double start = WallMilliseconds(), cpu = bench::ThreadMilliseconds();
        const bool shown = Renderer().EndScene();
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
// sent, an ARGB streaming texture updated, copied and presented, a frame at
// each request, placed as the request says, and answers its milliseconds.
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
    // The wall-clock and processor milliseconds of a present, made with the
    // program's threads placed as the game's are for the round; false when
    // the program failed.
    bool Present(const Placement& placement, std::vector<double>& wall, std::vector<double>& cpu)
    {
        const uint32_t helpers = uint32_t(placement.helpers.size());
        double times[2];
        if (m_Pid <= 0 || !Write(m_To, &helpers, sizeof helpers) ||
            !Write(m_To, &placement.presenting, sizeof placement.presenting) ||
            !Write(m_To, placement.helpers.data(), helpers * sizeof(uint32_t)) || !Read(m_From, times, sizeof times) ||
            times[0] < 0)
            return false;
        wall.push_back(times[0]);
        cpu.push_back(times[1]);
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
        if (Write(out, &shownIn, sizeof shownIn) && shownIn) {
            uint32_t helpers = 0;
            Placement placement, placed;
            while (Read(in, &helpers, sizeof helpers) && helpers <= CPU_SETSIZE &&
                   Read(in, &placement.presenting, sizeof placement.presenting)) {
                placement.helpers.resize(helpers);
                if (!Read(in, placement.helpers.data(), helpers * sizeof(uint32_t))) break;
                if (placement.presenting != placed.presenting || placement.helpers != placed.helpers) {
                    Place(placement);
                    placed = placement;
                }
                double times[2];
                times[0] = present(cpu);
                times[1] = cpu;
                if (!Write(out, times, sizeof times)) break;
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
    if (!bench::Check(ours.DrawFrame() && ours.PresentFrame() >= 0, "PresentBench: the renderer did not show a frame"))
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

    std::vector<double> oursRounds, bareRounds, ratios, oursCpuRounds, bareCpuRounds, warmupFrames;
    // From one program's present to the other's.
    double slotMs = kFrameMs / 2;
    const std::string loadBefore = bench::LoadAverage();
    for (int round = -kWarmup; round < kRounds; ++round) {
        // Pinned still, but to the least busy processor of all but the lowest:
        // on a shared machine the lowest is where the main thread of every
        // game and test running is pinned. The bare program's threads are
        // placed the same for its turns: a thread left free would move off a
        // processor that turns busy, one pinned cannot.
        const std::vector<uint32_t> allowed = platform::AllowedProcessors();
        Placement placement;
        placement.helpers = bench::LeastBusyFirst(allowed);
        placement.presenting = placement.helpers.front();
        for (const uint32_t processor : placement.helpers)
            if (allowed.size() == 1 || processor != allowed.front()) {
                placement.presenting = processor;
                break;
            }
        Place(placement);
        std::vector<double> oursFrames, bareFrames, oursCpu, bareCpu;
        const bool oursFirst = round % 2 == 0;
        const double start = WallMilliseconds() + slotMs;
        for (int slot = 0; slot < 2 * kFrames; ++slot) {
            if ((slot % 2 == 0) != oursFirst) {
                WaitUntil(start + slot * slotMs);
                if (!bench::Check(bare.Present(placement, bareFrames, bareCpu),
                                  "PresentBench: the bare program's frame was not shown"))
                    return bench::ExitCode();
                continue;
            }
            platform::MSG message;
            while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE))
                platform::DispatchMessage(&message);
            if (!bench::Check(ours.DrawFrame(), "PresentBench: the game's scene did not begin"))
                return bench::ExitCode();
            WaitUntil(start + slot * slotMs);
            const double ms = ours.PresentFrame();
            if (!bench::Check(ms >= 0, "PresentBench: the game's frame was not shown")) return bench::ExitCode();
            oursFrames.push_back(ms);
            oursCpu.push_back(ours.lastCpu);
        }
        if ((round == -kWarmup || round == kRounds - 1) &&
            !bench::Check(SameOutput(ours.Window(), bareWindow, frame),
                          "PresentBench: the two windows do not show the same frame: the times compare nothing"))
            return bench::ExitCode();
        if (round < 0) {
            warmupFrames.insert(warmupFrames.end(), oursFrames.begin(), oursFrames.end());
            warmupFrames.insert(warmupFrames.end(), bareFrames.begin(), bareFrames.end());
            if (round == -1) slotMs = std::max(slotMs, 2 * bench::Median(warmupFrames));
            continue;
        }
        oursRounds.push_back(bench::Median(oursFrames));
        bareRounds.push_back(bench::Median(bareFrames));
        ratios.push_back(oursRounds.back() / bareRounds.back());
        oursCpuRounds.push_back(bench::Median(oursCpu));
        bareCpuRounds.push_back(bench::Median(bareCpu));
    }

    std::printf(
        "SDL renderer \"%s\" on a private Xvfb; %d rounds of %d frames each, the two presenting in turn every "
        "%.1f ms; load average %s before, %s after\n",
        rendererName.c_str(), kRounds, kFrames, slotMs, loadBefore.c_str(), bench::LoadAverage().c_str());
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
