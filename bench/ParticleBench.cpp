// Ten continuous particle emitters of 500 live particles each (textured,
// spinning, additive), stepped and drawn once a frame, against the floor of
// the same number of plain quads of the same texture drawn with RenderTexture
// through the renderer. Both run on a device that drops its primitives, so
// the figures are the engine's own work; the ratio against its target is
// printed last, with Update alone per particle and the whole frame on the
// software rasterizer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Rect.h"
#include "core/Settings.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/ParticleSystem.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/Device3D.h"
#include "tools/vorn-paint/ImageEncoding.h"
#include "tools/vorn-paint/ParticlePainter.h"

using namespace vorn;
using graphics::CParticleSystem;
using platform::gfx::Device3D;
using platform::gfx::Device3DPtr;
using platform::gfx::Result;

namespace {

const int kSystems = vorn::bench::Size(10, 2);
constexpr int kLivePerSystem = 500;
constexpr float kFrameMs = 20;  // 50 frames a second

// Passes everything to the real device but its draws, which it drops.
class DroppingDevice : public Device3D {
public:
    explicit DroppingDevice(Device3DPtr inner) : m_Inner(std::move(inner)) {}
    Result GetCaps(platform::gfx::DeviceCaps& caps) override { return m_Inner->GetCaps(caps); }
    Result BeginScene() override { return m_Inner->BeginScene(); }
    Result EndScene() override { return m_Inner->EndScene(); }
    Result Clear(uint32_t, const platform::gfx::Rect*, uint32_t, uint32_t, float, uint32_t) override { return 0; }
    Result SetRenderTarget(const platform::gfx::DeviceSurfacePtr& target, uint32_t flags) override
    {
        return m_Inner->SetRenderTarget(target, flags);
    }
    Result SetRenderState(uint32_t state, uint32_t value) override { return m_Inner->SetRenderState(state, value); }
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return m_Inner->SetTextureStageState(stage, type, value);
    }
    Result SetTexture(uint32_t stage, const platform::gfx::DeviceSurfacePtr& texture) override
    {
        return m_Inner->SetTexture(stage, texture);
    }
    Result DrawPrimitive(uint32_t, uint32_t, const void*, uint32_t, uint32_t) override { return 0; }

private:
    Device3DPtr m_Inner;
};

// A game folder holding the painted particle picture as the image "particle",
// with a 1024 x 768 renderer on the software device or on one that drops
// its draws.
class BenchApp : public core::CApplicationBase {
public:
    explicit BenchApp(bool dropDraws)
    {
        char folder[] = "/tmp/vorn-particle-bench-XXXXXX";
        m_Folder = mkdtemp(folder) ? folder : "";
        m_OldCwd.resize(4096);
        if (!getcwd(&m_OldCwd[0], m_OldCwd.size())) m_OldCwd.clear();
        m_OldCwd.resize(m_OldCwd.find('\0'));
        if (chdir(m_Folder.c_str()) != 0) std::fprintf(stderr, "cannot enter %s\n", m_Folder.c_str());
        Write("particle.png", paint::EncodePng(paint::PaintParticle(), true));
        const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
            <Resources><image id="particle" file="particle.png"/></Resources>)";
        Write("resources.xml", std::vector<uint8_t>(xml.begin(), xml.end()));

        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        if (dropDraws)
            m_Renderer->SetDeviceWrapper(
                [](const Device3DPtr& inner) { return std::make_shared<DroppingDevice>(inner); });
        m_Renderer->InitWindow(false, true, 1024, 768);
        m_Settings.LoadXml(L"resources.xml");
        m_ResourceManager->LoadResources(m_Settings.GetFirstChild());
    }
    ~BenchApp()
    {
        delete m_Renderer;
        delete m_ResourceManager;
        core::SetApplication(nullptr);
        if (chdir(m_OldCwd.c_str()) != 0) std::fprintf(stderr, "cannot return to %s\n", m_OldCwd.c_str());
        std::remove((m_Folder + "/particle.png").c_str());
        std::remove((m_Folder + "/resources.xml").c_str());
        rmdir(m_Folder.c_str());
    }

    graphics::CRenderer& Renderer() { return *m_Renderer; }
    const graphics::CTexture* Texture() { return m_ResourceManager->GetTexture(L"particle")->GetTexture(0); }

private:
    void Write(const char* name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream file(m_Folder + "/" + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string m_Folder;
    std::string m_OldCwd;
};

// Ten emitters over the screen, run until each holds its 500 live particles:
// 500 a second living one second, spinning either way, fading, additive.
std::vector<std::unique_ptr<CParticleSystem>> MakeSystems()
{
    std::vector<std::unique_ptr<CParticleSystem>> systems;
    for (int i = 0; i < kSystems; ++i) {
        char xml[1024];
        std::snprintf(xml, sizeof xml,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<particle id=\"bench\" tex_id=\"particle\" pos=\"%d %d\" emiter_size=\"60 60\" "
                      "emission=\"%d\" spread=\"6.28\" start_speed_min=\"20\" start_speed_max=\"80\" "
                      "life_time_min=\"1000\" life_time_max=\"1000\" grav_min=\"10\" grav_max=\"30\" "
                      "rad_acc_min=\"5\" rad_acc_max=\"15\" size=\"0.5 1 0.25 0.2 0\" spin=\"0 6 12 0.5 0\" "
                      "start_color=\"#0 255 200 120\" mid_color=\"#200 255 160 80\" end_color=\"#0 200 60 20\" "
                      "var_color=\"#40 0 30 30\" flags=\"%u\" max_life_particles=\"1000\"/>",
                      112 + (i % 5) * 200, 200 + (i / 5) * 368, kLivePerSystem,
                      unsigned(CParticleSystem::IsContinuous | CParticleSystem::ParticleFlagAdditive |
                               CParticleSystem::ParticleFlagRandomSpin));
        core::CSettings settings;
        settings.ParseXml(xml, std::strlen(xml));
        auto system = std::make_unique<CParticleSystem>();
        system->Load(*settings.GetFirstChild());
        system->Advance(1500, kFrameMs);
        systems.push_back(std::move(system));
    }
    return systems;
}

int LiveParticles(const std::vector<std::unique_ptr<CParticleSystem>>& systems)
{
    int live = 0;
    for (const auto& system : systems) live += system->GetLifeParticlesCount();
    return live;
}

// What Update does on a frame of 20 ms: the frame delta of the timers comes
// from the clock, which would make the frames of a benchmark uneven.
void Step(CParticleSystem& system)
{
    system.UpdateParticles(kFrameMs);
    system.Emit(kFrameMs);
}

// One frame of the engine's path: every system stepped, then drawn.
void ParticleFrame(BenchApp& app, std::vector<std::unique_ptr<CParticleSystem>>& systems)
{
    for (auto& system : systems) Step(*system);
    app.Renderer().BeginScene();
    for (auto& system : systems) system->Render(&app.Renderer());
    app.Renderer().EndScene();
}

void ParticlesSoftware(benchmark::State& state)
{
    BenchApp app(false);
    auto systems = MakeSystems();
    if (LiveParticles(systems) < kSystems * kLivePerSystem) state.SkipWithError("too few live particles");
    for (auto _ : state) ParticleFrame(app, systems);
    state.counters["particles"] = LiveParticles(systems);
}

// The same number of quads of the same texture at the particles' places and
// sizes, additive, drawn plainly.
struct Quad {
    misc::Rect<float> rect;
    graphics::Color color;
};

std::vector<Quad> QuadsOf(BenchApp& app, const std::vector<std::unique_ptr<CParticleSystem>>& systems)
{
    std::vector<Quad> quads;
    const float side = float(app.Texture()->GetRect().Width);
    for (const auto& system : systems)
        for (int i = 0; i < system->GetLifeParticlesCount(); ++i) {
            const graphics::Particle& p = system->GetPool()[size_t(i)];
            const float w = side * p.Size;
            quads.push_back({misc::Rect<float>(p.X - w / 2, p.Y - w / 2, w, w),
                             graphics::Color(int(p.Red), int(p.Green), int(p.Blue), int(p.Alpha))});
        }
    return quads;
}

void QuadFrame(BenchApp& app, const std::vector<Quad>& quads)
{
    const graphics::CTexture* texture = app.Texture();
    app.Renderer().BeginScene();
    app.Renderer().SetBlendMode(graphics::CRenderer::BlendAdditive);
    for (const Quad& q : quads) app.Renderer().RenderTexture(texture, q.rect, misc::Rect<int>(), q.color);
    app.Renderer().EndScene();
}

// The ratio's two sides on the dropping device take turns, a run of frames
// each and the first changing every round, timed in thread time: timed one
// after the other, a neighbour's burst on the machine fell on one side only.
const int kRatioRounds = vorn::bench::Size(21, 1);
const int kRatioFrames = vorn::bench::Size(20, 1);

void PrintRatio()
{
    BenchApp app(true);
    auto systems = MakeSystems();
    const std::vector<Quad> quads = QuadsOf(app, MakeSystems());
    if (LiveParticles(systems) < kSystems * kLivePerSystem ||
        !vorn::bench::Check(quads.size() == size_t(LiveParticles(systems)), "ParticleBench: too few quads"))
        return;
    vorn::bench::Rounds rounds(kRatioRounds);
    while (rounds.Next()) {
        const auto particles = [&] {
            rounds.Time("particles", [&] {
                for (int frame = 0; frame < kRatioFrames; ++frame) ParticleFrame(app, systems);
            });
        };
        const auto plain = [&] {
            rounds.Time("quads", [&] {
                for (int frame = 0; frame < kRatioFrames; ++frame) QuadFrame(app, quads);
            });
        };
        rounds.InTurn(particles, plain);
    }
    const double frame = rounds.Median("particles") / kRatioFrames, floor = rounds.Median("quads") / kRatioFrames;
    if (frame > 0 && floor > 0)
        std::printf("Update + Render / plain quads   %7.3f ms / %7.3f ms = %5.2f  (target <= 3.00)  %s\n", frame, floor,
                    frame / floor, vorn::bench::Verdict(frame / floor <= 3.0));
}

void UpdateOnly(benchmark::State& state)
{
    BenchApp app(true);
    auto systems = MakeSystems();
    for (auto _ : state)
        for (auto& system : systems) Step(*system);
    state.counters["particles"] = LiveParticles(systems);
}

BENCHMARK(UpdateOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ParticlesSoftware)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps each case's median time per frame, in nanoseconds.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "median") {
                const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                m_Times[run.run_name.function_name] = run.GetAdjustedRealTime() / unit * 1e9;
            }
    }
    double Time(const std::string& name) const { return Find(m_Times, name); }

private:
    static double Find(const std::map<std::string, double>& times, const std::string& name)
    {
        const auto found = times.find(name);
        return found == times.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> m_Times;
};

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    vorn::bench::InitializeGoogleBenchmark(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double particles = kSystems * kLivePerSystem;
    PrintRatio();
    if (const double update = reporter.Time("UpdateOnly"))
        std::printf("Update alone                    %5.1f ns a particle\n", update / particles);
    if (const double software = reporter.Time("ParticlesSoftware"))
        std::printf("Frame on the software device    %5.2f ms\n", software / 1e6);
    benchmark::Shutdown();
    return vorn::bench::ExitCode();
}
