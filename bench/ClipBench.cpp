// Five hundred clips of one alpha-blended 64 x 64 image each, on looping keys
// (0..2000 ms) that move the image and fade it, on a headless 1024 x 768
// renderer with the clock stepped 20 ms a frame. Three figures on the
// software device: the update (the timer tree and 500 CClip::Update), the
// animated frame (the update and 500 CClip::Draw in a scene, as the game loop
// does) and the floor: the device calls of that very frame, recorded and made
// again on the device alone, the least work that draws the same pixels. The
// first round checks that the floor's picture is the frame's. For reference,
// the engine's own share: the frame on a device that drops its primitives,
// against the same textures drawn by RenderDistortedTexture at the clips'
// contours and colours. Each figure is the median of rounds that time every
// case in turn in this thread's processor time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using misc::anim::CClip;

const int kClips = bench::Size(500, 20);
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

// One animated frame's drawing: the clips in a scene, recorded at the
// device if asked.
void DrawClips(Scene& scene, bool record = false)
{
    App().DrawFrame(
        [&scene](graphics::CRenderer& renderer) {
            for (auto& clip : scene.clips) clip->Draw(renderer);
        },
        record);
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

}  // namespace

int main()
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!App().Texture() || Clips().floor.size() != size_t(kFramesPerLoop) * kClips) {
        std::fprintf(stderr, "ClipBench: the disc or its clips did not load\n");
        return 1;
    }
    Scene& scene = Clips();
    bench::DroppingDevice& device = App().Device();

    // Software device: the frame, then the same frame recorded (untimed) and replayed.
    bench::Rounds rounds(3 * kFramesPerLoop, kFramesPerLoop / 5);
    bool compared = false;
    while (rounds.Next()) {
        const double update = rounds.Time("update", [&] { Step(scene); });
        rounds.Add("frame", update + rounds.Time("draw", [&] { DrawClips(scene); }));
        const platform::gfx::Image drawn = compared ? platform::gfx::Image() : bench::Capture(App().Renderer());
        // Nothing moved since the update: drawn again, it is the same frame.
        device.ClearRecord();
        DrawClips(scene, true);
        rounds.Time("replay", [] { App().ReplayFrame(0); });
        if (compared) continue;
        compared = true;
        const size_t differing = bench::DifferingPixels(drawn, bench::Capture(App().Renderer()), 0);
        if (!bench::Check(differing == 0, "ClipBench: the replayed frame differs from the clips' in " +
                                              std::to_string(differing) + " pixels"))
            return 1;
    }

    // Dropping device: the engine's own share against the quads through the renderer.
    bench::Rounds dropped(kFramesPerLoop, kFramesPerLoop / 5);
    device.drop = true;
    while (dropped.Next()) {
        dropped.Time("frame", [&] {
            Step(scene);
            DrawClips(scene);
        });
        dropped.Time("quads", [&] { DrawFloor(scene); });
    }
    device.drop = false;

    std::printf(
        "%d clips, one %d x %d image each, %d ms a frame, 1024 x 768, software device; medians of %d rounds, "
        "thread time\n",
        kClips, kSide, kSide, kFrameMs, rounds.Count());
    std::printf("update %.1f us, animated frame %.1f us, its device calls replayed %.1f us (%zu calls)\n",
                rounds.Median("update") * 1e3, rounds.Median("frame") * 1e3, rounds.Median("replay") * 1e3,
                device.RecordedCalls(0));
    bench::PrintRatio("animated frame / replay", rounds.Median("frame"), rounds.Median("replay"), 1.15);
    bench::PrintRatio("update / replay", rounds.Median("update"), rounds.Median("replay"), 0.10);
    std::printf(
        "for reference, dropping device: frame %.1f us, the same quads through RenderDistortedTexture %.1f us "
        "(%.2fx)\n",
        dropped.Median("frame") * 1e3, dropped.Median("quads") * 1e3,
        dropped.Median("frame") / dropped.Median("quads"));
    return bench::ExitCode();
}
