// A scene of 300 alpha-blended 64 x 64 pictures in a scene widget on a
// headless 1024 x 768 renderer: 240 image objects of the scene, a quarter of
// them rotated, and 30 state groups showing two pictures each (and hiding a
// third), every picture with a colour of its own. The frame (the widget's
// update, which is the scene's UpdateGame, and its DoDraw in a scene of the
// renderer) is set against the floor: the same texture drawn by the least
// renderer work at the same places, turns and colours, in the same order (a
// RenderTexture each, under a rotation for the turned ones).
// Before timing, one frame is drawn both ways and the pictures compared, so
// the floor is known to draw what the scene draws. Both are timed in
// interleaved rounds, on the software device and on a device that drops its
// primitives (the engine's own share), and the ratios printed last.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Settings.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "platform/graphics/PngFile.h"
#include "quest/ImageObject.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "quest/SceneWidget.h"

namespace {

using namespace vorn;
using bench::Median;
using bench::ThreadMicroseconds;
using misc::Vector;

constexpr int kSide = 64;
constexpr int kObjects = 240;
constexpr int kGroups = 30;
constexpr int kColumns = 20;
constexpr int kPictures = kObjects + 2 * kGroups;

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

// A game folder holding the disc as the image "disc", and a headless
// 1024 x 768 renderer whose device can drop its draws.
class SceneApp : public bench::BenchApp {
public:
    SceneApp() : BenchApp("vorn-scene-bench-")
    {
        if (!platform::gfx::WritePng(Folder() + "/disc.png", Disc(), true))
            std::fprintf(stderr, "cannot write %s/disc.png\n", Folder().c_str());
        std::ofstream(Folder() + "/resources.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="disc" file="disc.png"/></Resources>
)";
        Start(Folder(), true);
        m_Settings.LoadXml(L"resources.xml");
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Resources"));
    }

    const graphics::CTexture* Texture()
    {
        graphics::CAnimatedTexture* texture = m_ResourceManager->GetTexture(L"disc");
        return texture ? texture->GetTexture(0) : nullptr;
    }
};

SceneApp& App()
{
    static SceneApp app;
    return app;
}

// One picture as the floor draws it: its top-left corner unturned, the turn
// about its centre.
struct Quad {
    Vector<float> corner, centre;
    float angle;
    graphics::Color color;
};

struct Bench {
    hobe::CScene::Ptr scene;
    hobe::CSceneWidget::Ptr widget;
    std::vector<Quad> floor;
};

// The n-th picture: on a grid that overlaps its neighbours, every fourth one
// turned, each with its own tint and translucency.
boost::intrusive_ptr<hobe::CImageObject> Picture(int n, std::vector<Quad>& floor)
{
    boost::intrusive_ptr<hobe::CImageObject> picture(new hobe::CImageObject);
    picture->SetTextureId(L"disc");
    picture->SetSize(Vector<float>(kSide, kSide));
    const Vector<float> pos(float(40 + (n % kColumns) * 50), float(40 + (n / kColumns) * 46));
    const float angle = n % 4 == 0 ? 0.3f + 0.01f * float(n) : 0.0f;
    const graphics::Color color(255, uint8_t(160 + n % 96), uint8_t(255 - n % 128), uint8_t(128 + n % 128));
    picture->SetOffset(pos);
    picture->SetAngle(angle);
    picture->SetColor(color);

    floor.push_back(Quad{Vector<float>(pos.X - kSide / 2.0f, pos.Y - kSide / 2.0f), pos, angle, color});
    return picture;
}

// The scene, built so that it draws its pictures in the order of their
// numbers (a scene and a group draw their lists from the back).
Bench& Scene()
{
    static Bench bench = [] {
        Bench out;
        out.scene = new hobe::CScene;
        out.scene->SetSize(Vector<float>(1024, 768));
        int n = 0;
        for (int i = 0; i < kObjects + kGroups; ++i) {
            if (i % 9 != 4 || i / 9 >= kGroups) {
                out.scene->InsertObject(Picture(n++, out.floor), nullptr);
                continue;
            }
            boost::intrusive_ptr<hobe::CSceneGroup> group(new hobe::CSceneGroup);
            std::vector<Quad> unused;
            boost::intrusive_ptr<hobe::CImageObject> hidden = Picture(n, unused);
            hidden->RaiseObjectFlag(hobe::CBaseSceneObject::ObjectFlagHidden);
            group->InsertChild(hidden, nullptr);
            group->InsertChild(Picture(n++, out.floor), nullptr);
            group->InsertChild(Picture(n++, out.floor), nullptr);
            out.scene->InsertObject(group, nullptr);
        }
        out.scene->UpdateTotalChildList();
        out.widget = new hobe::CSceneWidget;
        out.widget->SetScene(out.scene.get());
        return out;
    }();
    return bench;
}

// One game frame of the widget: its update and its drawing in a scene.
void DrawFrame(Bench& bench)
{
    graphics::CRenderer& renderer = App().Renderer();
    bench.widget->DoUpdate();
    renderer.BeginScene();
    bench.widget->DoDraw(renderer);
    renderer.EndScene();
}

// One floor frame: the recorded quads in a scene.
void DrawFloor(Bench& bench)
{
    graphics::CRenderer& renderer = App().Renderer();
    const graphics::CTexture* texture = App().Texture();
    renderer.BeginScene();
    for (const Quad& quad : bench.floor) {
        if (quad.angle == 0) {
            renderer.RenderTexture(texture, quad.corner.X, quad.corner.Y, quad.color);
            continue;
        }
        graphics::CRenderer::StateGuard turned(renderer);
        renderer.ApplyMatrix(misc::MatrixRotation(quad.angle, quad.centre.X, quad.centre.Y));
        renderer.RenderTexture(texture, quad.corner.X, quad.corner.Y, quad.color);
    }
    renderer.EndScene();
}

platform::gfx::Image Capture()
{
    platform::gfx::Image image;
    platform::gfx::CaptureSurface(*App().Renderer().GetBackSurface(), image);
    return image;
}

// Draws one frame both ways on the software device and counts the pixels
// whose channels differ by more than 2: the floor must show what the scene
// shows, or its time compares nothing.
bool SamePictures()
{
    Bench& bench = Scene();
    App().Device().drop = false;
    DrawFrame(bench);
    const platform::gfx::Image frame = Capture();
    DrawFloor(bench);
    const platform::gfx::Image floor = Capture();
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < frame.pixels.size() && i < floor.pixels.size(); ++i) {
        lit += (frame.pixels[i] & 0xFFFFFFu) != 0;
        for (int c = 0; c < 32; c += 8)
            if (std::abs(int((frame.pixels[i] >> c) & 0xFF) - int((floor.pixels[i] >> c) & 0xFF)) > 2) {
                ++differing;
                break;
            }
    }
    std::printf("one frame both ways: %zu lit pixels, %zu differ by more than 2 in a channel\n", lit, differing);
    return differing == 0 && lit > 0;
}

struct Figures {
    double frame = 0, floor = 0;
};

// Medians of rounds that each time one frame and then one floor frame, in
// this thread's processor time: on a shared machine, load that comes and
// goes falls on both sides alike.
Figures MeasureRounds(bool drop, int rounds)
{
    Bench& bench = Scene();
    App().Device().drop = drop;
    std::vector<double> frames, floors;
    for (int round = -rounds / 10; round < rounds; ++round) {
        const double start = ThreadMicroseconds();
        DrawFrame(bench);
        const double drawn = ThreadMicroseconds();
        DrawFloor(bench);
        const double floorDrawn = ThreadMicroseconds();
        // The first rounds only warm the caches.
        if (round < 0) continue;
        frames.push_back(drawn - start);
        floors.push_back(floorDrawn - drawn);
    }
    return {Median(frames), Median(floors)};
}

void PrintRatio(const char* label, const Figures& figures, double limit)
{
    const double ratio = figures.frame / figures.floor;
    std::printf("%-28s %9.1f us / %9.1f us = %5.3f  (target <= %.2f)  %s\n", label, figures.frame, figures.floor, ratio,
                limit, bench::Verdict(bench::Judge(ratio, limit, 1)));
}

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int rounds = bench::Size(300, 1);
    if (argc > 1) rounds = std::max(10, std::atoi(argv[1]));
    if (!App().Texture() || Scene().floor.size() != size_t(kPictures)) {
        std::fprintf(stderr, "the disc or the scene did not load\n");
        return 1;
    }
    if (!SamePictures()) {
        std::printf("the floor does not draw the scene's picture: NOT MET\n");
        return 1;
    }
    std::printf("%d pictures of %d x %d in a scene widget (%d image objects, %d groups), 1024 x 768\n", kPictures,
                kSide, kSide, kObjects, kGroups);
    const Figures software = MeasureRounds(false, rounds);
    const Figures dropped = MeasureRounds(true, rounds);
    std::printf("medians of %d rounds\n", rounds);
    PrintRatio("software device", software, 1.15);
    PrintRatio("dropping device", dropped, 2.0);
    return bench::ExitCode();
}
