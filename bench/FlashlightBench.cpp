// The flashlight on a headless 1024 x 768 renderer with the software device:
// a dark 1024 x 768 overlay cut by a 256 x 256 light that moves across the
// screen, against the same overlay drawn as one full-screen alpha-blended
// RenderTexture. Both are timed in interleaved rounds, each a whole frame in
// a scene, and the milliseconds per frame and their ratio are printed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Settings.h"
#include "game/FlashlightEffect.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "platform/graphics/PngFile.h"

namespace {

using namespace vorn;
using bench::Median;
using bench::ThreadMilliseconds;

constexpr int kWidth = 1024, kHeight = 768, kLight = 256;

platform::gfx::Image Overlay()
{
    platform::gfx::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.pixels[size_t(y) * kWidth + x] = 0xE6000000u | uint32_t(x / 8) << 8 | uint32_t(y / 8);
    return image;
}

// Clear in the middle, opaque at the rim and beyond.
platform::gfx::Image Light()
{
    platform::gfx::Image image;
    image.width = image.height = kLight;
    image.pixels.resize(size_t(kLight) * kLight);
    for (int y = 0; y < kLight; ++y)
        for (int x = 0; x < kLight; ++x) {
            const float dx = float(x) + 0.5f - kLight / 2.0f, dy = float(y) + 0.5f - kLight / 2.0f;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / (kLight / 2.0f));
            image.pixels[size_t(y) * kLight + x] = uint32_t(255 * d * d) << 24 | 0xFFFFFFu;
        }
    return image;
}

class FlashlightApp : public bench::BenchApp {
public:
    FlashlightApp() : BenchApp("vorn-flashlight-bench-")
    {
        if (!platform::gfx::WritePng(Folder() + "/overlay.png", Overlay(), true) ||
            !platform::gfx::WritePng(Folder() + "/light.png", Light(), true))
            std::fprintf(stderr, "cannot write the pictures in %s\n", Folder().c_str());
        std::ofstream(Folder() + "/resources.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<Resources><image id="overlay" file="overlay.png"/><image id="light" file="light.png"/></Resources>
)";
        Start(Folder(), true);
        m_Settings.LoadXml(L"resources.xml");
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Resources"));
    }

    const graphics::CAnimatedTexture* Animated(const wchar_t* id) { return m_ResourceManager->GetTexture(id); }
};

FlashlightApp& App()
{
    static FlashlightApp app;
    return app;
}

// One frame with the light at the round's place on a slow circle.
void DrawFlashlight(int round)
{
    graphics::CRenderer& renderer = App().Renderer();
    const float angle = float(round) * 0.05f;
    renderer.BeginScene();
    tesk::RenderFlashlightEffect(renderer, App().Animated(L"overlay"), App().Animated(L"light"),
                                 512 + 300 * std::cos(angle), 384 + 250 * std::sin(angle));
    renderer.EndScene();
}

void DrawOverlay()
{
    graphics::CRenderer& renderer = App().Renderer();
    renderer.BeginScene();
    renderer.RenderTexture(App().Animated(L"overlay")->GetTexture(0), 0, 0, graphics::Color(255, 255, 255, 255));
    renderer.EndScene();
}

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int rounds = bench::Size(200, 1);
    if (argc > 1) rounds = std::max(10, std::atoi(argv[1]));
    const graphics::CAnimatedTexture* overlay = App().Animated(L"overlay");
    if (!overlay || !App().Animated(L"light") || !overlay->GetTexture(0) || overlay->GetTexture(0)->EnumTiles() != 1) {
        std::fprintf(stderr, "the pictures did not load as single tiles\n");
        return 1;
    }
    App().Device().drop = false;
    std::vector<double> lit, plain;
    for (int round = -rounds / 10; round < rounds; ++round) {
        const double start = ThreadMilliseconds();
        DrawFlashlight(round);
        const double drawn = ThreadMilliseconds();
        DrawOverlay();
        const double overlayDrawn = ThreadMilliseconds();
        // The first rounds only warm the caches.
        if (round < 0) continue;
        lit.push_back(drawn - start);
        plain.push_back(overlayDrawn - drawn);
    }
    const double flashlight = Median(lit), floor = Median(plain);
    std::printf("flashlight (light %d x %d) over %d x %d, software device, medians of %d rounds\n", kLight, kLight,
                kWidth, kHeight, rounds);
    std::printf("flashlight frame %.3f ms, full-screen RenderTexture frame %.3f ms\n", flashlight, floor);
    bench::PrintRatio("flashlight / overlay", flashlight, floor, 2.0);
    return bench::ExitCode();
}
