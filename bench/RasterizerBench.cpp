// A typical hidden-object frame drawn by the software device: an opaque
// full-screen background, 60 alpha-blended sprites of 32 to 256 pixels (half
// at 1:1, half scaled or rotated), 400 glyph quads, 200 additive particles and
// a full-screen dimming quad. Drawn at 1024 x 768 and letterboxed into
// 1920 x 1080, against a plain copy of the frame's bytes (the memory floor)
// and SDL's own software renderer drawing the same geometry.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/SoftwareDevice.h"

using namespace platform::gfx;

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

struct Texture {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
};

struct Batch {
    int texture;  // -1: none
    bool additive;
    std::vector<Vertex> vertices;
};

struct Frame {
    uint32_t width, height;
    std::vector<Texture> textures;
    std::vector<Batch> batches;
};

Texture Background(uint32_t w, uint32_t h)
{
    Texture t{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            t.pixels[y * w + x] = 0xFF000000u | (x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x ^ y) & 0xFF);
    }
    return t;
}

// A soft-edged blob: transparent around, opaque inside, a gradient between.
Texture Blob(uint32_t side, uint32_t color, double hardness)
{
    Texture t{side, side, std::vector<uint32_t>(size_t(side) * side)};
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::clamp((1 - r) * hardness, 0.0, 1.0);
            t.pixels[y * side + x] = uint32_t(a * 255) << 24 | (color & 0xFFFFFF);
        }
    }
    return t;
}

// 16 x 16 cells of 16 x 16 pixels, each with a few antialiased strokes.
Texture FontAtlas()
{
    Texture t{256, 256, std::vector<uint32_t>(256 * 256, 0x00FFFFFF)};
    std::mt19937 random(3);
    for (int cell = 0; cell < 256; ++cell) {
        const int cx = (cell % 16) * 16, cy = (cell / 16) * 16;
        for (int stroke = 0; stroke < 3; ++stroke) {
            const bool vertical = random() % 2;
            const int at = 3 + int(random() % 10);
            for (int i = 2; i < 14; ++i) {
                for (int w = -1; w <= 1; ++w) {
                    const int x = cx + (vertical ? at + w : i), y = cy + (vertical ? i : at + w);
                    const uint32_t alpha = w == 0 ? 255 : 96;
                    uint32_t& p = t.pixels[y * 256 + x];
                    p = std::max(p >> 24, alpha) << 24 | 0xFFFFFF;
                }
            }
        }
    }
    return t;
}

Vertex V(float x, float y, uint32_t color, float u, float v)
{
    return Vertex{x - 0.5f, y - 0.5f, 0, 1, color, 0, u, v};
}

void Quad(std::vector<Vertex>& out, const Vertex corners[4])
{
    out.insert(out.end(), {corners[0], corners[1], corners[3], corners[3], corners[1], corners[2]});
}

void Rectangle(std::vector<Vertex>& out, float x, float y, float w, float h, uint32_t color, float u0 = 0, float v0 = 0,
               float u1 = 1, float v1 = 1)
{
    const Vertex corners[4] = {V(x, y, color, u0, v0), V(x + w, y, color, u1, v0), V(x + w, y + h, color, u1, v1),
                               V(x, y + h, color, u0, v1)};
    Quad(out, corners);
}

Frame MakeFrame()
{
    Frame frame{1024, 768, {}, {}};
    frame.textures.push_back(Background(1024, 768));
    const uint32_t sides[] = {32, 48, 64, 96, 128, 160, 192, 256};
    for (uint32_t i = 0; i < 8; ++i) frame.textures.push_back(Blob(sides[i], 0x00C08040 + i * 0x101010, 2.5));
    const int font = int(frame.textures.size());
    frame.textures.push_back(FontAtlas());
    const int particle = int(frame.textures.size());
    frame.textures.push_back(Blob(32, 0x00FFFFFF, 1.0));

    std::mt19937 random(11);
    const auto real = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
    Batch background{0, false, {}};
    Rectangle(background.vertices, 0, 0, 1024, 768, 0xFFFFFFFF);
    frame.batches.push_back(background);

    for (int i = 0; i < 60; ++i) {
        const int texture = 1 + int(random() % 8);
        const float side = float(frame.textures[texture].width);
        Batch sprite{texture, false, {}};
        if (i % 2 == 0) {
            Rectangle(sprite.vertices, float(random() % (1024 - 256)), float(random() % (768 - 256)), side, side,
                      0xFFFFFFFF);
        } else if (i % 4 == 1) {
            const float w = float(real(32, 256)), h = float(real(32, 256));
            Rectangle(sprite.vertices, float(real(0, 1024 - w)), float(real(0, 768 - h)), w, h, 0xFFFFFFFF);
        } else {
            const double angle = real(0, 2 * M_PI), cx = real(150, 874), cy = real(150, 618), r = side * 0.7071;
            Vertex corners[4];
            for (int k = 0; k < 4; ++k) {
                const double a = angle + M_PI / 4 + k * M_PI / 2;
                corners[k] = V(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), 0xFFFFFFFF,
                               float(k == 1 || k == 2), float(k >= 2));
            }
            Quad(sprite.vertices, corners);
        }
        frame.batches.push_back(sprite);
    }

    Batch glyphs{font, false, {}};
    for (int i = 0; i < 400; ++i) {
        const int cell = int(random() % 256);
        const float x = float(40 + (i % 50) * 12), y = float(560 + (i / 50) * 20);
        Rectangle(glyphs.vertices, x, y, 16, 16, 0xFFFFE0B0, (cell % 16) / 16.0f, (cell / 16) / 16.0f,
                  (cell % 16 + 1) / 16.0f, (cell / 16 + 1) / 16.0f);
    }
    frame.batches.push_back(glyphs);

    Batch particles{particle, true, {}};
    for (int i = 0; i < 200; ++i) {
        const float size = float(real(8, 48));
        const uint32_t color = uint32_t(real(128, 255)) << 24 | (random() & 0xFFFFFF);
        Rectangle(particles.vertices, float(real(0, 1024 - size)), float(real(0, 768 - size)), size, size, color);
    }
    frame.batches.push_back(particles);

    Batch dim{-1, false, {}};
    Rectangle(dim.vertices, 0, 0, 1024, 768, 0x80000000);
    frame.batches.push_back(dim);
    return frame;
}

// The frame as the renderer letterboxes a 1024 x 768 source into 1920 x 1080.
Frame Letterboxed(const Frame& source)
{
    Frame frame = source;
    frame.width = 1920;
    frame.height = 1080;
    const float scale = 1.40625f, offset = 240;
    for (Batch& batch : frame.batches) {
        for (Vertex& v : batch.vertices) {
            v.x = (v.x + 0.5f) * scale + offset - 0.5f;
            v.y = (v.y + 0.5f) * scale - 0.5f;
        }
    }
    return frame;
}

const Frame& SourceFrame()
{
    static const Frame frame = MakeFrame();
    return frame;
}

class DeviceScene {
public:
    explicit DeviceScene(const Frame& frame) : m_Frame(frame), m_Device({})
    {
        m_Device.SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.width = frame.width;
        desc.height = frame.height;
        desc.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        m_Device.CreateSurface(desc, m_Target);
        m_Device.CreateDevice3D(m_Target, m_D3D);
        for (const Texture& t : frame.textures) {
            SurfaceDesc td;
            td.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            td.width = t.width;
            td.height = t.height;
            td.pixelFormat = FormatDesc(SurfaceFormat::A8R8G8B8);
            td.caps.caps = DDSCAPS_TEXTURE;
            DeviceSurfacePtr surface;
            m_Device.CreateSurface(td, surface);
            SurfaceDesc locked;
            surface->Lock(locked, DDLOCK_WAIT | DDLOCK_WRITEONLY);
            for (uint32_t y = 0; y < t.height; ++y)
                std::memcpy(static_cast<uint8_t*>(locked.surface) + locked.pitch * y, &t.pixels[y * t.width],
                            t.width * 4);
            surface->Unlock();
            m_Textures.push_back(surface);
        }
        // The fixed states the renderer sets.
        m_D3D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        m_D3D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        m_D3D->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_D3D->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        m_D3D->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    }

    void Draw()
    {
        m_D3D->BeginScene();
        m_D3D->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 0);
        for (const Batch& batch : m_Frame.batches) {
            m_D3D->SetTexture(0, batch.texture < 0 ? nullptr : m_Textures[batch.texture]);
            m_D3D->SetRenderState(D3DRENDERSTATE_DESTBLEND, batch.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            m_D3D->DrawPrimitive(D3DPT_TRIANGLELIST, 0x1C4, batch.vertices.data(), uint32_t(batch.vertices.size()), 0);
        }
        m_D3D->EndScene();
    }

private:
    const Frame& m_Frame;
    SoftwareDevice m_Device;
    DeviceSurfacePtr m_Target;
    Device3DPtr m_D3D;
    std::vector<DeviceSurfacePtr> m_Textures;
};

class SdlScene {
public:
    explicit SdlScene(const Frame& frame) : m_Frame(frame)
    {
        m_Surface =
            SDL_CreateRGBSurfaceWithFormat(0, int(frame.width), int(frame.height), 32, SDL_PIXELFORMAT_ARGB8888);
        m_Renderer = SDL_CreateSoftwareRenderer(m_Surface);
        for (const Texture& t : frame.textures) {
            SDL_Texture* texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                     int(t.width), int(t.height));
            SDL_UpdateTexture(texture, nullptr, t.pixels.data(), int(t.width * 4));
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            m_Textures.push_back(texture);
        }
        for (const Batch& batch : frame.batches) {
            std::vector<SDL_Vertex> vertices;
            for (const Vertex& v : batch.vertices) {
                const SDL_Color color{uint8_t(v.diffuse >> 16), uint8_t(v.diffuse >> 8), uint8_t(v.diffuse),
                                      uint8_t(v.diffuse >> 24)};
                vertices.push_back(SDL_Vertex{{v.x + 0.5f, v.y + 0.5f}, color, {v.u, v.v}});
            }
            m_Vertices.push_back(std::move(vertices));
        }
    }

    ~SdlScene()
    {
        for (SDL_Texture* texture : m_Textures) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(m_Renderer);
        SDL_FreeSurface(m_Surface);
    }

    void Draw()
    {
        SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_Renderer);
        for (size_t i = 0; i < m_Frame.batches.size(); ++i) {
            const Batch& batch = m_Frame.batches[i];
            SDL_Texture* texture = batch.texture < 0 ? nullptr : m_Textures[batch.texture];
            if (texture) SDL_SetTextureBlendMode(texture, batch.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(m_Renderer, texture, m_Vertices[i].data(), int(m_Vertices[i].size()), nullptr, 0);
        }
        SDL_RenderFlush(m_Renderer);
    }

private:
    const Frame& m_Frame;
    SDL_Surface* m_Surface = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    std::vector<SDL_Texture*> m_Textures;
    std::vector<std::vector<SDL_Vertex>> m_Vertices;
};

void SetFrameCounters(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DeviceFrame1024(benchmark::State& state)
{
    DeviceScene scene(SourceFrame());
    for (auto _ : state) scene.Draw();
    SetFrameCounters(state);
}

void BM_DeviceFrame1920Letterboxed(benchmark::State& state)
{
    static const Frame frame = Letterboxed(SourceFrame());
    DeviceScene scene(frame);
    for (auto _ : state) scene.Draw();
    SetFrameCounters(state);
}

void CopyFrame(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_MemcpyFrame1024(benchmark::State& state)
{
    CopyFrame(state, 1024 * 768 * 4);
}
void BM_MemcpyFrame1920(benchmark::State& state)
{
    CopyFrame(state, 1920 * 1080 * 4);
}

void BM_SdlSoftwareFrame1024(benchmark::State& state)
{
    SdlScene scene(SourceFrame());
    for (auto _ : state) scene.Draw();
    SetFrameCounters(state);
}

void BM_SdlSoftwareFrame1920Letterboxed(benchmark::State& state)
{
    static const Frame frame = Letterboxed(SourceFrame());
    SdlScene scene(frame);
    for (auto _ : state) scene.Draw();
    SetFrameCounters(state);
}

// Other programs on the machine disturb single runs: each benchmark is
// repeated and the summary takes the fastest repetition and the median.
double Fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

void Configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_DeviceFrame1024)->Apply(Configure);
BENCHMARK(BM_DeviceFrame1920Letterboxed)->Apply(Configure);
BENCHMARK(BM_MemcpyFrame1024)->Apply(Configure);
BENCHMARK(BM_MemcpyFrame1920)->Apply(Configure);
BENCHMARK(BM_SdlSoftwareFrame1024)->Apply(Configure);
BENCHMARK(BM_SdlSoftwareFrame1920Letterboxed)->Apply(Configure);

// Prints the usual table, then milliseconds per frame and the ratios.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && !run.error_occurred)
                m_Ms[run.run_name.function_name + "_" + run.aggregate_name] =
                    run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void Summarize() const
    {
        for (const char* statistic : {"min", "median"}) {
            const auto ms = [&](const char* name) {
                const auto found = m_Ms.find(std::string(name) + "_" + statistic);
                return found == m_Ms.end() ? 0.0 : found->second;
            };
            const double device1024 = ms("BM_DeviceFrame1024"), device1920 = ms("BM_DeviceFrame1920Letterboxed");
            const double copy1024 = ms("BM_MemcpyFrame1024"), copy1920 = ms("BM_MemcpyFrame1920");
            const double sdl1024 = ms("BM_SdlSoftwareFrame1024"), sdl1920 = ms("BM_SdlSoftwareFrame1920Letterboxed");
            if (device1024 <= 0 || device1920 <= 0) return;
            std::printf("\n%s of the repetitions:\n", statistic);
            std::printf("frame                ms/frame  x memcpy  SDL software ms  SDL / ours  target\n");
            std::printf("1024x768             %8.2f  %8.1f  %15.2f  %10.2f  <= 5 ms, >= 2x SDL\n", device1024,
                        copy1024 > 0 ? device1024 / copy1024 : 0.0, sdl1024, sdl1024 / device1024);
            std::printf("1920x1080 letterbox  %8.2f  %8.1f  %15.2f  %10.2f  <= 20 ms\n", device1920,
                        copy1920 > 0 ? device1920 / copy1920 : 0.0, sdl1920, sdl1920 / device1920);
        }
    }

private:
    std::map<std::string, double> m_Ms;
};

}  // namespace

int main(int argc, char** argv)
{
    vorn::bench::InitializeGoogleBenchmark(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summarize();
    benchmark::Shutdown();
    return 0;
}
