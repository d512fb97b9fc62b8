// Five hundred clips of one alpha-blended 64 x 64 image each, on looping keys
// (0..2000 ms) that move the image and fade it, on a headless 1024 x 768
// renderer with the clock stepped 20 ms a frame. Three figures from one run:
// the update (the timer tree and 500 CClip::Update), the animated frame (the
// update and 500 CClip::Draw in a scene, as the game loop does) and the floor:
// the same texture drawn by RenderDistortedTexture at the same contours and
// colours, no clips. Those three are taken in interleaved rounds on the
// software device, and their ratios against the targets are printed last.
// Before timing, one frame is drawn both ways and the two pictures are
// compared, so the floor is known to draw what the clips draw. For reference,
// the frame and the floor also run on a device that drops its primitives (the
// engine's own share), and an empty scene shows a frame's fixed cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "anim/Clip.h"
#include "anim/ClipObject.h"
#include "core/Location.h"
#include "core/Poly.h"
#include "core/Settings.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"

namespace {

using namespace vorn;
using bench::Median;
using bench::ThreadMicroseconds;
using misc::anim::CClip;

constexpr int kClips = 500;
constexpr int kColumns = 25;
constexpr int kFrameMs = 20;
constexpr int kLoopMs = 2000;
constexpr int kFramesPerLoop = kLoopMs / kFrameMs;
constexpr int kSide = 64;
// The clip's view; the image moves inside it and is never cut.
constexpr int kView = 128;

// A soft disc: opaque in the middle, fading to clear at the rim.
platform::gfx::Image Disc()
{
    platform::gfx::Image image;
    image.width = image.height = kSide;
    image.pixels.resize(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = float(x) + 0.5f - kSide / 2.0f, dy = float(y) + 0.5f - kSide / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0f);
            const uint32_t alpha = d >= 1 ? 0 : uint32_t(255 * (1 - d * d));
            image.pixels[size_t(y) * kSide + x] = alpha << 24 | 0xFFu << 16 | uint32_t(64 + x * 2) << 8 | 0x40;
        }
    return image;
}

// The clip: a 128 x 128 view whose image loops through three keys, moving
// diagonally and fading to a third and back.
const char* const kClipXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Clip id="bench_disc" x="0" y="0" w="128" h="128">
  <image id="disc" i_id="disc" at="1" vis="true" c="-1" p="32 32" py="-32 -32 32 -32 32 32 -32 32">
    <kp t="0" itpl="true" p="32 32" k="0" py="-32 -32 32 -32 32 32 -32 32" a="0" c="#255 255 255 255" fl="0"/>
    <kp t="1000" itpl="true" p="96 80" c="#85 255 255 255"/>
    <kp t="2000" itpl="true" p="32 32" c="#255 255 255 255"/>
  </image>
</Clip>
)";

// The process clock, held still from before the application's time manager
// starts until the application is gone.
struct SteppedClock {
    platform::ManualClock clock{0};
};

// A game folder holding the disc as the image "disc" and the clip file, a
// headless 1024 x 768 renderer whose device can drop its draws, and a clock
// that moves only when stepped.
class ClipApp : private SteppedClock, public bench::BenchApp {
public:
    ClipApp() : BenchApp("vorn-clip-bench-")
    {
        std::filesystem::create_directories(Folder() + "/clips");
        if (!platform::gfx::WritePng(Folder() + "/disc.png", Disc(), true))
            std::fprintf(stderr, "cannot write %s/disc.png\n", Folder().c_str());
        std::ofstream(Folder() + "/resources.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="disc" file="disc.png"/></Resources>
)";
        std::ofstream(Folder() + "/clips/disc.xml") << kClipXml;
        Start(Folder(), true);
        m_Settings.LoadXml(L"resources.xml");
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Resources"));
    }

    const graphics::CTexture* Texture()
    {
        graphics::CAnimatedTexture* texture = m_ResourceManager->GetTexture(L"disc");
        return texture ? texture->GetTexture(0) : nullptr;
    }
    // One frame of the clock: 20 ms, then the timer tree's update.
    void Tick()
    {
        clock.Advance(kFrameMs);
        m_TimeManager.Update();
    }
};

ClipApp& App()
{
    static ClipApp app;
    return app;
}

// One disc a clip: where the floor draws it in a frame, as the clip drew it.
struct Quad {
    misc::Poly<4> poly;
    graphics::Color color;
};

struct Scene {
    std::vector<std::unique_ptr<CClip>> clips;
    // kFramesPerLoop frames of kClips quads: the floor's whole loop.
    std::vector<Quad> floor;
    int frame = 0;
};

misc::Vector<float> ClipPos(int i)
{
    return misc::Vector<float>(float(24 + (i % kColumns) * 40), float(40 + (i / kColumns) * 36));
}

// The screen contour the clip's matrix makes of its image: size equals the
// view and no angle or flips, so the pivot moves onto the clip's position.
Quad DrawnQuad(const CClip& clip, const misc::anim::CClipObject& object)
{
    Quad quad;
    const misc::Poly<4> poly = object.GetLocation().GetPoly();
    const misc::Vector<float> shift = clip.GetPos() - misc::Vector<float>(kView / 2.0f, kView / 2.0f);
    for (int i = 0; i < 4; ++i) quad.poly.Point(i) = poly.Point(i) + shift;
    quad.color = object.GetColor();
    return quad;
}

void Step(Scene& scene)
{
    App().Tick();
    for (auto& clip : scene.clips) clip->Update();
}

Scene& Clips()
{
    static Scene scene = [] {
        Scene out;
        for (int i = 0; i < kClips; ++i) {
            auto clip = std::make_unique<CClip>();
            clip->Load(std::string("bench_disc"), true);
            clip->SetPos(ClipPos(i));
            // Each clip at its own point of the loop.
            clip->SetTime((i * 157) % kLoopMs);
            out.clips.push_back(std::move(clip));
        }
        out.floor.reserve(size_t(kFramesPerLoop) * kClips);
        for (int f = 0; f < kFramesPerLoop; ++f) {
            Step(out);
            for (const auto& clip : out.clips)
                for (const misc::anim::CClipObject* object : clip->GetObjects())
                    out.floor.push_back(DrawnQuad(*clip, *object));
        }
        return out;
    }();
    return scene;
}

// One animated frame's drawing: the clips in a scene.
void DrawClips(Scene& scene)
{
    graphics::CRenderer& renderer = App().Renderer();
    renderer.BeginScene();
    for (auto& clip : scene.clips) clip->Draw(renderer);
    renderer.EndScene();
}

// One floor frame: the next frame of the recorded quads in a scene.
void DrawFloor(Scene& scene)
{
    graphics::CRenderer& renderer = App().Renderer();
    const graphics::CTexture* texture = App().Texture();
    const Quad* quads = &scene.floor[size_t(scene.frame) * kClips];
    scene.frame = (scene.frame + 1) % kFramesPerLoop;
    renderer.BeginScene();
    for (int i = 0; i < kClips; ++i) renderer.RenderDistortedTexture(texture, quads[i].poly, quads[i].color);
    renderer.EndScene();
}

platform::gfx::Image Capture()
{
    platform::gfx::Image image;
    platform::gfx::CaptureSurface(*App().Renderer().GetBackSurface(), image);
    return image;
}

// Draws one frame both ways on the software device and counts the pixels
// whose channels differ by more than 2: the floor must show what the clips
// show. Leaves the clips one frame further on.
void ComparePictures()
{
    Scene& scene = Clips();
    App().Device().drop = false;
    Step(scene);
    DrawClips(scene);
    const platform::gfx::Image clips = Capture();
    DrawFloor(scene);
    const platform::gfx::Image floor = Capture();
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < clips.pixels.size() && i < floor.pixels.size(); ++i) {
        lit += (clips.pixels[i] & 0xFFFFFFu) != 0;
        for (int c = 0; c < 32; c += 8)
            if (std::abs(int((clips.pixels[i] >> c) & 0xFF) - int((floor.pixels[i] >> c) & 0xFF)) > 2) {
                ++differing;
                break;
            }
    }
    std::printf("one frame both ways: %zu lit pixels, %zu differ by more than 2 in a channel\n", lit, differing);
}

struct Figures {
    double update = 0, frame = 0, floor = 0;
};

// The three figures on the software device, as medians of rounds that each
// time one animated frame (its update timed on its own too) and then one
// floor frame, in this thread's processor time: on a shared machine, load
// that comes and goes then falls on both sides alike instead of on whichever
// case runs while it lasts.
Figures MeasureRounds(int rounds)
{
    Scene& scene = Clips();
    App().Device().drop = false;
    std::vector<double> updates, frames, floors;
    for (int round = -kFramesPerLoop / 5; round < rounds; ++round) {
        const double start = ThreadMicroseconds();
        Step(scene);
        const double updated = ThreadMicroseconds();
        DrawClips(scene);
        const double drawn = ThreadMicroseconds();
        DrawFloor(scene);
        const double floorDrawn = ThreadMicroseconds();
        // The first rounds only warm the caches.
        if (round < 0) continue;
        updates.push_back(updated - start);
        frames.push_back(drawn - start);
        floors.push_back(floorDrawn - drawn);
    }
    return {Median(updates), Median(frames), Median(floors)};
}

// --- The engine's own share, and a scene's fixed cost, for reference ---

void AnimatedDropped(benchmark::State& state)
{
    Scene& scene = Clips();
    App().Device().drop = true;
    for (auto _ : state) {
        Step(scene);
        DrawClips(scene);
    }
}

void FloorDropped(benchmark::State& state)
{
    Scene& scene = Clips();
    App().Device().drop = true;
    for (auto _ : state) DrawFloor(scene);
}

// Clearing and presenting the screen with nothing drawn.
void EmptyScene(benchmark::State& state)
{
    graphics::CRenderer& renderer = App().Renderer();
    App().Device().drop = false;
    for (auto _ : state) {
        renderer.BeginScene();
        renderer.EndScene();
    }
}

#define CLIP_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
CLIP_BENCHMARK(AnimatedDropped);
CLIP_BENCHMARK(FloorDropped);
CLIP_BENCHMARK(EmptyScene);

// Keeps each case's median time per iteration, in microseconds.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "median")
                m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    double Time(const std::string& name) const
    {
        const auto found = m_Times.find(name);
        return found == m_Times.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_Times;
};

void PrintRatio(const char* label, double ours, double floor, double limit)
{
    const double ratio = ours / floor;
    std::printf("%-24s %9.1f us / %9.1f us = %5.3f  (target <= %.2f)  %s\n", label, ours, floor, ratio, limit,
                ratio <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!App().Texture() || Clips().floor.size() != size_t(kFramesPerLoop) * kClips) {
        std::fprintf(stderr, "the disc or its clips did not load\n");
        return 1;
    }
    ComparePictures();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%d clips, one %d x %d image each, %d ms a frame, 1024 x 768, software device\n", kClips, kSide, kSide,
                kFrameMs);
    std::printf("dropped draws (engine work): animated frame %.1f us, floor %.1f us; empty scene %.1f us\n",
                reporter.Time("AnimatedDropped"), reporter.Time("FloorDropped"), reporter.Time("EmptyScene"));
    constexpr int kRounds = 3 * kFramesPerLoop;
    const Figures figures = MeasureRounds(kRounds);
    std::printf("medians of %d rounds: update %.1f us, animated frame %.1f us, floor %.1f us\n", kRounds,
                figures.update, figures.frame, figures.floor);
    PrintRatio("animated frame / floor", figures.frame, figures.floor, 1.15);
    PrintRatio("update / floor", figures.update, figures.floor, 0.10);
    benchmark::Shutdown();
    return 0;
}
