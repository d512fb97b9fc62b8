// A typical hidden-object frame drawn by the software device: an opaque
// full-screen background, 60 alpha-blended sprites of 32 to 256 pixels (half
// at 1:1, half scaled or rotated), 400 glyph quads, 200 additive particles and
// a full-screen dimming quad. Drawn at 1024 x 768 and letterboxed into
// 1920 x 1080: on one processor in one band, and in bands on 2 and 4
// processors (the whole process limited to them, so that a band per processor
// is what the device chooses), against SDL's software renderer drawing the
// same sprites as an SDL program does, both ways SDL offers (one
// SDL_RenderCopy per quad, the rotated ones with SDL_RenderCopyEx, the dimming
// quad as a filled rectangle; or each batch as indexed triangles through one
// SDL_RenderGeometry call), the targets holding against the faster way, and a
// plain copy of the frame's bytes (the memory floor).
//
// Before timing, each frame is drawn every way and the pictures compared:
// the bands must give exactly the single band's pixels, and SDL's picture
// must be within 2 per channel of ours on average with at most 0.5 % of its
// pixels off by more than 48; otherwise the benchmark says so and fails. Then the cases are timed in interleaved
// rounds, so that load on the shared machine falls on all alike, each round's cases on the processors least busy at
// its start: wall-clock time (bands run on several threads), the calling thread's processor time for the cases drawn
// on one thread, and the frame's longest path in processor time (what processors of its own would give, whatever the
// load). In each round every case draws a few frames one after the other and keeps the least of each figure; medians
// over the rounds are printed with the machine's load. The frames in one band are drawn on each processor the banded
// ones use, and a frame on n processors is held against one of those n (the harmonic mean of their times); beside
// that line it is also given as a speed-up against the fastest of those n, what a player gets. A line in wall time
// that misses is the machine's when the engine's part of it holds: each side less its threads' waits for a processor,
// or, for a frame in bands, the figure over how the machine itself split plain work (the calibration's) over the same
// processors right after it, against 1 / n: processors that slow each other when all work (shared caches, memory
// bandwidth) slow the bands as much.
//
// Arguments: the number of rounds (default 21); "smoke", or VORN_BENCH_SMOKE
// in the environment (but "0"): one round, whose times hold no target (the pictures
// are still checked); "check-without-glyphs": only the picture check, with the
// glyph quads left out of SDL's picture, which must then fail it (a test of the
// check).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "platform/graphics/PixelFormats.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/SoftwareDevice.h"
#include "platform/system/Threads.h"

using namespace platform::gfx;
using vorn::bench::LoadAverage;
using vorn::bench::Median;
using vorn::bench::ThreadMilliseconds;
using vorn::bench::WallMilliseconds;

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

struct Texture {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    bool opaque = false;
};

struct Batch {
    int texture;  // -1: none
    bool additive;
    std::vector<Vertex> vertices;  // six per quad: (c0, c1, c3), (c3, c1, c2)
};

struct Frame {
    uint32_t width, height;
    std::vector<Texture> textures;
    std::vector<Batch> batches;
    int glyphs = -1;  // the glyph quads' batch
};

Texture Background(uint32_t w, uint32_t h)
{
    Texture t{w, h, std::vector<uint32_t>(size_t(w) * h), true};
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
    Frame frame{1024, 768, {}, {}, -1};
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
    frame.glyphs = int(frame.batches.size());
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

Image Picture(uint32_t width, uint32_t height, const uint8_t* pixels, ptrdiff_t pitch)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) std::memcpy(&image.pixels[size_t(y) * width], pixels + pitch * y, width * 4);
    return image;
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

    Image Capture()
    {
        SurfaceDesc desc;
        if (Failed(m_Target->Lock(desc, DDLOCK_WAIT | DDLOCK_READONLY))) return {};
        Image image = Picture(desc.width, desc.height, static_cast<const uint8_t*>(desc.surface), desc.pitch);
        m_Target->Unlock();
        return image;
    }

    uint32_t LastBands() const { return m_Device.LastBands(); }
    uint32_t LastThreads() const { return m_Device.LastThreads(); }
    BandPool::Times LastBandTimes() const { return m_Device.LastBandTimes(); }

private:
    const Frame& m_Frame;
    SoftwareDevice m_Device;
    DeviceSurfacePtr m_Target;
    Device3DPtr m_D3D;
    std::vector<DeviceSurfacePtr> m_Textures;
};

// The frame as an SDL program draws its sprites: a copy per quad (turned
// ones through SDL_RenderCopyEx), colour and alpha through the texture's
// modulation, the dimming quad as a filled rectangle.
class SdlScene {
public:
    // A batch left out is not drawn (the picture check's test leaves the glyphs out).
    // With geometry, each batch but the background is one SDL_RenderGeometry
    // call of indexed triangles, two per quad, with the colour in the vertices.
    explicit SdlScene(const Frame& frame, int leftOut = -1, bool geometry = false)
        : m_Frame(frame), m_LeftOut(leftOut), m_Geometry(geometry)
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
    }

    ~SdlScene()
    {
        for (SDL_Texture* texture : m_Textures) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(m_Renderer);
        SDL_FreeSurface(m_Surface);
    }

    void Draw()
    {
        SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_Renderer);
        for (const Batch& batch : m_Frame.batches) {
            SDL_Texture* texture = batch.texture < 0 ? nullptr : m_Textures[batch.texture];
            const Texture* pixels = batch.texture < 0 ? nullptr : &m_Frame.textures[batch.texture];
            if (texture) {
                const SDL_BlendMode mode = batch.additive   ? SDL_BLENDMODE_ADD
                                           : pixels->opaque ? SDL_BLENDMODE_NONE
                                                            : SDL_BLENDMODE_BLEND;
                SDL_SetTextureBlendMode(texture, mode);
            } else {
                SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
            }
            if (int(&batch - m_Frame.batches.data()) == m_LeftOut) continue;
            // The full-screen background stays one copy, as an SDL program draws
            // it: the software renderer of SDL 2.26 crashes drawing it scaled
            // into the letterbox as two triangles.
            if (m_Geometry && &batch != &m_Frame.batches.front()) {
                DrawTriangles(texture, batch);
                continue;
            }
            for (size_t q = 0; q + 6 <= batch.vertices.size(); q += 6) DrawQuad(texture, pixels, &batch.vertices[q]);
        }
        SDL_RenderFlush(m_Renderer);
    }

    Image Capture() const
    {
        return Picture(uint32_t(m_Surface->w), uint32_t(m_Surface->h), static_cast<const uint8_t*>(m_Surface->pixels),
                       m_Surface->pitch);
    }

private:
    void DrawTriangles(SDL_Texture* texture, const Batch& batch)
    {
        m_Vertices.clear();
        m_Indices.clear();
        for (size_t q = 0; q + 6 <= batch.vertices.size(); q += 6) {
            // A quad's six vertices are corners 0, 1, 3, 3, 1, 2; SDL takes it
            // as the triangles (0, 1, 2), (0, 2, 3), which its software
            // renderer draws as one copy where the quad is upright.
            const Vertex* six = &batch.vertices[q];
            const int first = int(m_Vertices.size());
            for (const Vertex* v : {&six[0], &six[1], &six[5], &six[2]}) {
                const uint32_t c = v->diffuse;
                // The device's pixel centres lie at integers, SDL's at halves.
                m_Vertices.push_back(SDL_Vertex{{v->x + 0.5f, v->y + 0.5f},
                                                {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)},
                                                {v->u, v->v}});
            }
            for (const int i : {0, 1, 2, 0, 2, 3}) m_Indices.push_back(first + i);
        }
        SDL_RenderGeometry(m_Renderer, texture, m_Vertices.data(), int(m_Vertices.size()), m_Indices.data(),
                           int(m_Indices.size()));
    }

    void DrawQuad(SDL_Texture* texture, const Texture* pixels, const Vertex* q)
    {
        const Vertex &c0 = q[0], &c1 = q[1], &c3 = q[2];
        const uint32_t color = c0.diffuse;
        const uint8_t a = uint8_t(color >> 24), r = uint8_t(color >> 16), g = uint8_t(color >> 8), b = uint8_t(color);
        // The device's pixel centres lie at integers, SDL's at halves.
        const float width = std::hypot(c1.x - c0.x, c1.y - c0.y), height = std::hypot(c3.x - c0.x, c3.y - c0.y);
        if (!texture) {
            SDL_SetRenderDrawColor(m_Renderer, r, g, b, a);
            const SDL_FRect rect{c0.x + 0.5f, c0.y + 0.5f, width, height};
            SDL_RenderFillRectF(m_Renderer, &rect);
            return;
        }
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, a);
        const SDL_Rect source{int(std::lround(c0.u * pixels->width)), int(std::lround(c0.v * pixels->height)),
                              int(std::lround((q[1].u - c0.u) * pixels->width)),
                              int(std::lround((c3.v - c0.v) * pixels->height))};
        if (c0.y == c1.y && c0.x == c3.x) {
            const SDL_FRect rect{c0.x + 0.5f, c0.y + 0.5f, width, height};
            SDL_RenderCopyF(m_Renderer, texture, &source, &rect);
            return;
        }
        const float cx = (c1.x + c3.x) / 2 + 0.5f, cy = (c1.y + c3.y) / 2 + 0.5f;
        const SDL_FRect rect{cx - width / 2, cy - height / 2, width, height};
        const double angle = std::atan2(c1.y - c0.y, c1.x - c0.x) * 180 / M_PI;
        SDL_RenderCopyExF(m_Renderer, texture, &source, &rect, angle, nullptr, SDL_FLIP_NONE);
    }

    const Frame& m_Frame;
    int m_LeftOut;
    bool m_Geometry;
    std::vector<SDL_Vertex> m_Vertices;
    std::vector<int> m_Indices;
    SDL_Surface* m_Surface = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    std::vector<SDL_Texture*> m_Textures;
};

// The mean difference per colour channel, and the share of pixels off by more than kFar in one.
struct Difference {
    double mean = 0, farShare = 0;
};

// SDL's picture stands for ours when its colours are within 2 per channel on
// average and at most 0.5 % of its pixels are off by more than 48 in a
// channel: the two rasterizers round and scale a little apart (about 0.1 %
// of the pixels so far off at 1920 x 1080), but a draw missing from SDL's
// picture moves the mean little and leaves its pixels far off (without the
// 400 glyph quads, 1.6 % of them).
constexpr double kMeanLimit = 2, kFarLimit = 0.005;
constexpr int kFar = 48;

bool SamePicture(const Difference& difference)
{
    return difference.mean <= kMeanLimit && difference.farShare <= kFarLimit;
}

Difference Compare(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return {255, 1};
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255));
            sum += d;
            worst = std::max(worst, d);
        }
        far += worst > kFar;
    }
    return {sum / (3.0 * a.pixels.size()), double(far) / a.pixels.size()};
}

std::vector<uint32_t> g_Processors;

// One timed case: a frame drawn with the process limited to some processors.
struct Case {
    Case(const char* name, uint32_t processors, std::function<void()> draw, DeviceScene* scene = nullptr)
        : name(name), processors(processors), draw(std::move(draw)), scene(scene)
    {
    }
    const char* name;
    uint32_t processors;
    std::function<void()> draw;
    DeviceScene* scene;
    // Wall-clock, the calling thread's processor time, and the frame's
    // longest path in processor time: the calling thread's outside the
    // bands, and the bands laid out on the frame's threads as an idle
    // machine would draw them; and the wall-clock less the waits of the
    // frame's threads for a processor that the system counted: the engine's
    // part of the wall-clock, its own waits included.
    std::vector<double> wall, cpu, path, own;
    uint32_t bands = 0, threads = 0;
    // A frame in one band that the banded frames are held against is drawn
    // on each processor they use, one after the other; per round, the
    // figures on the first, the first two and so on, in that order.
    bool reference = false;
    std::vector<std::vector<double>> wallOn, cpuOn, pathOn, ownOn;
    // Per round, for a frame in bands: how the machine split plain work over
    // the same processors right after it (Calibration::SplitShare).
    std::vector<double> split;
};

// The whole process onto the count processors least busy just now: on a
// shared machine they stand for an idle one of that many cores best.
void UseLeastBusy(uint32_t count)
{
    std::vector<uint32_t> chosen = vorn::bench::LeastBusyFirst(g_Processors);
    chosen.resize(std::min<size_t>(count, chosen.size()));
    platform::LimitProcessors(chosen);
}

// The figure that one processor of the first `count` of a round gives on
// average: the harmonic mean of their times, as `count` of them drawing
// together at their own speeds would share a frame.
double OneOf(const std::vector<double>& times, uint32_t count)
{
    double rate = 0;
    const size_t n = std::min<size_t>(count, times.size());
    for (size_t i = 0; i < n; ++i) rate += 1 / times[i];
    return n ? n / rate : 0;
}

void CopyFrame(std::vector<uint8_t>& from, std::vector<uint8_t>& to)
{
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

bool g_Smoke = false;

// Frames each case draws in a round, its figures the least of theirs: a
// frame as short as ours on two processors is often held up by the
// scheduler for as long as it takes to draw, on a busy machine more often
// than not, so that a single frame measures the machine more than the drawing.
constexpr int kFramesPerRound = 9;

const char* Met(bool met)
{
    return met ? "met" : "NOT MET";
}

// A line's words; a miss of the engine's counts toward the exit code.
const char* MetInTime(vorn::bench::Answer answer)
{
    return g_Smoke ? "(smoke run)" : vorn::bench::Verdict(answer);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* smoke = std::getenv("VORN_BENCH_SMOKE");
    g_Smoke = smoke && *smoke && std::strcmp(smoke, "0") != 0;
    int rounds = 21;
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "smoke") == 0) g_Smoke = true;
        else if (std::strcmp(argv[i], "check-without-glyphs") == 0) checkOnly = true;
        else rounds = std::max(1, std::atoi(argv[i]));
    }
    if (g_Smoke) rounds = 1;
    g_Processors = platform::AllowedProcessors();
    const auto processors = uint32_t(g_Processors.size());

    const Frame source = MakeFrame();
    const Frame letterboxed = Letterboxed(source);
    DeviceScene ours1024(source), ours1920(letterboxed);
    // The picture check's own test: SDL's copies without the glyph quads, checked alone.
    const int leftOut = checkOnly ? source.glyphs : -1;
    SdlScene sdl1024(source, leftOut), sdl1920(letterboxed, leftOut);
    SdlScene geometry1024(source, leftOut, true), geometry1920(letterboxed, leftOut, true);

    // The pictures: bands against one band, SDL against ours. Both of SDL's
    // ways must draw our frame; one that does not is left out of the targets.
    bool failed = false;
    std::map<const SdlScene*, bool> sameFrame;
    for (const auto& [label, ours, sdl, geometry] :
         {std::tuple{"1024x768", &ours1024, &sdl1024, &geometry1024},
          std::tuple{"1920x1080 letterbox", &ours1920, &sdl1920, &geometry1920}}) {
        UseLeastBusy(1);
        ours->Draw();
        const Image one = ours->Capture();
        for (const uint32_t count : {2u, 4u}) {
            if (checkOnly || count > processors) continue;
            UseLeastBusy(count);
            ours->Draw();
            const bool same = ours->Capture().pixels == one.pixels;
            std::printf("%-20s %u bands on %u threads: %s pixels as one band\n", label, ours->LastBands(),
                        ours->LastThreads(), same ? "the same" : "NOT the same");
            failed = failed || !same || ours->LastThreads() != count;
        }
        for (const auto& [way, scene] : {std::pair{"copies", sdl}, std::pair{"geometry", geometry}}) {
            scene->Draw();
            const Difference difference = Compare(one, scene->Capture());
            std::printf(
                "%-20s SDL's picture (%s): mean difference %.2f per channel (at most %.0f), %.2f%% of pixels off "
                "by more than %d (at most %.2f%%)\n",
                label, way, difference.mean, kMeanLimit, 100 * difference.farShare, kFar, 100 * kFarLimit);
            sameFrame[scene] = SamePicture(difference);
            if (!sameFrame[scene]) {
                std::printf("%-20s SDL's picture (%s) is not the frame ours draws: its times compare nothing\n", label,
                            way);
                failed = true;
            }
            if (std::getenv("VORN_KEEP_BENCH_FRAME"))
                WritePng(std::string("/tmp/vorn-rasterizer-") + label[0] + "-sdl-" + way + ".png", scene->Capture(),
                         false);
        }
        if (std::getenv("VORN_KEEP_BENCH_FRAME"))
            WritePng(std::string("/tmp/vorn-rasterizer-") + label[0] + "-ours.png", one, false);
    }
    if (checkOnly) return failed ? 1 : 0;

    std::vector<uint8_t> from1024(1024 * 768 * 4, 1), to1024(from1024.size());
    std::vector<uint8_t> from1920(1920 * 1080 * 4, 1), to1920(from1920.size());
    enum {
        Ours1024,
        Banded1024,
        Sdl1024,
        Geometry1024,
        Copy1024,
        Ours1920,
        Banded1920,
        Four1920,
        Sdl1920,
        Geometry1920,
        Copy1920
    };
    std::vector<Case> cases = {
        {"ours 1024x768, 1 band", 1, [&] { ours1024.Draw(); }, &ours1024},
        {"ours 1024x768, 2 processors", 2, [&] { ours1024.Draw(); }, &ours1024},
        {"SDL 1024x768, copies", 1, [&] { sdl1024.Draw(); }},
        {"SDL 1024x768, geometry", 1, [&] { geometry1024.Draw(); }},
        {"memcpy 1024x768", 1, [&] { CopyFrame(from1024, to1024); }},
        {"ours 1920x1080, 1 band", 1, [&] { ours1920.Draw(); }, &ours1920},
        {"ours 1920x1080, 2 processors", 2, [&] { ours1920.Draw(); }, &ours1920},
        {"ours 1920x1080, 4 processors", 4, [&] { ours1920.Draw(); }, &ours1920},
        {"SDL 1920x1080, copies", 1, [&] { sdl1920.Draw(); }},
        {"SDL 1920x1080, geometry", 1, [&] { geometry1920.Draw(); }},
        {"memcpy 1920x1080", 1, [&] { CopyFrame(from1920, to1920); }},
    };
    cases[Ours1024].reference = cases[Ours1920].reference = true;
    vorn::bench::Calibration machine;
    const std::string loadBefore = LoadAverage();
    const int frames = g_Smoke ? 1 : kFramesPerRound;
    // The processors of a machine shared with others differ in speed, by a
    // third on the one this was tuned on, while their load looks alike: a
    // frame in bands is held against one band drawn on the very processors
    // the bands were.
    uint32_t spread = 1;
    for (const Case& c : cases)
        if (c.processors <= processors) spread = std::max(spread, c.processors);
    for (int round = 0; round < rounds; ++round) {
        // One order for the round, so that its cases use the same processors.
        const std::vector<uint32_t> order = vorn::bench::LeastBusyFirst(g_Processors);
        for (Case& c : cases) {
            if (c.processors > processors) continue;
            std::vector<double> wallOn, cpuOn, pathOn, ownOn;
            for (uint32_t first = 0; first < (c.reference ? spread : 1); ++first) {
                const auto begin = order.begin() + first;
                platform::LimitProcessors(std::vector<uint32_t>(begin, begin + (c.reference ? 1 : c.processors)));
                c.draw();  // settles the threads on their processors
                double wall = INFINITY, cpu = INFINITY, path = INFINITY, own = INFINITY;
                vorn::bench::ThreadWaits machine;
                for (int frame = 0; frame < frames; ++frame) {
                    machine.Start();
                    const double wallStart = WallMilliseconds(), cpuStart = ThreadMilliseconds();
                    c.draw();
                    const double cpuSpent = ThreadMilliseconds() - cpuStart;
                    const double elapsed = WallMilliseconds() - wallStart;
                    wall = std::min(wall, elapsed);
                    const double longest =
                        c.scene && c.processors > 1 ? c.scene->LastBandTimes().LongestPath(cpuSpent) : cpuSpent;
                    own = std::min(own, elapsed - std::max(0.0, std::min(machine.Since(), elapsed - longest)));
                    cpu = std::min(cpu, cpuSpent);
                    path = std::min(path, longest);
                }
                wallOn.push_back(wall);
                cpuOn.push_back(cpu);
                pathOn.push_back(path);
                ownOn.push_back(own);
            }
            c.wall.push_back(wallOn[0]);
            c.cpu.push_back(cpuOn[0]);
            c.path.push_back(pathOn[0]);
            c.wallOn.push_back(wallOn);
            c.cpuOn.push_back(cpuOn);
            c.pathOn.push_back(pathOn);
            c.own.push_back(ownOn[0]);
            c.ownOn.push_back(ownOn);
            if (!c.reference && c.processors > 1)
                c.split.push_back(
                    machine.SplitShare(std::vector<uint32_t>(order.begin(), order.begin() + c.processors)));
            // A frame on one processor is drawn at once, in one band.
            if (c.scene) {
                c.bands = c.processors > 1 ? c.scene->LastBands() : 1;
                c.threads = c.processors > 1 ? c.scene->LastThreads() : 1;
            }
        }
    }
    platform::LimitProcessors({});

    std::printf(
        "\nmedians of %d rounds, each the least of %d frames; load average %s before, %s after; each round's cases on "
        "the n "
        "least busy of %u processors at its start\n",
        rounds, frames, loadBefore.c_str(), LoadAverage().c_str(), processors);
    std::printf("%-30s %9s %11s %9s %6s %8s\n", "case", "wall ms", "thread ms", "path ms", "bands", "threads");
    for (const Case& c : cases) {
        if (c.wall.empty()) continue;
        std::printf("%-30s %9.2f %11.2f %9.2f %6u %8u\n", c.name, Median(c.wall), Median(c.cpu), Median(c.path),
                    c.bands, c.threads);
    }
    for (const Case& c : cases) {
        if (!c.reference || c.wallOn.empty()) continue;
        std::printf("%s, wall ms on each processor in the round's order:", c.name);
        for (size_t k = 0; k < c.wallOn[0].size(); ++k) {
            std::vector<double> times;
            for (const std::vector<double>& round : c.wallOn) times.push_back(round[k]);
            std::printf(" %.2f", Median(times));
        }
        std::printf("\n");
    }
    // Each ratio is the median of the rounds' own ratios, a round's cases
    // having run close together; the best round shows the machine least busy.
    // Against a frame in one band, a case on n processors is held against
    // one processor of the same n.
    const auto on = [](std::vector<double> Case::*series) {
        return series == &Case::wall  ? &Case::wallOn
               : series == &Case::cpu ? &Case::cpuOn
               : series == &Case::own ? &Case::ownOn
                                      : &Case::pathOn;
    };
    const auto ratios = [&](int a, int b, std::vector<double> Case::*series) {
        std::vector<double> out;
        for (size_t i = 0; i < (cases[a].*series).size() && i < (cases[b].*series).size(); ++i) {
            const double against =
                cases[b].reference ? OneOf((cases[b].*on(series))[i], cases[a].processors) : (cases[b].*series)[i];
            out.push_back((cases[a].*series)[i] / against);
        }
        return out;
    };
    // What a player gets: a banded frame against the fastest of the single
    // processors it used, drawn in the same round (a speed-up, not a bound).
    const auto speedUps = [&](int a, int b, std::vector<double> Case::*series) {
        std::vector<double> out;
        for (size_t i = 0; i < (cases[a].*series).size() && i < (cases[b].*on(series)).size(); ++i) {
            const std::vector<double>& single = (cases[b].*on(series))[i];
            const auto end = single.begin() + std::min<size_t>(cases[a].processors, single.size());
            out.push_back(*std::min_element(single.begin(), end) / (cases[a].*series)[i]);
        }
        return out;
    };
    const auto ratio = [&](int a, int b, std::vector<double> Case::*series) {
        const std::vector<double> values = ratios(a, b, series);
        return values.empty() ? -1.0 : Median(values);
    };
    const auto target = [&](const char* label, int a, int b, std::vector<double> Case::*series, bool atMost,
                            double limit) {
        const std::vector<double> values = ratios(a, b, series);
        const char* relation = atMost ? "<=" : ">=";
        if (values.empty()) {
            std::printf("%-50s not measured: %u processors  (target %s %.2f)\n", label, processors, relation, limit);
            return;
        }
        const double value = Median(values);
        const double best =
            atMost ? *std::min_element(values.begin(), values.end()) : *std::max_element(values.begin(), values.end());
        // A ratio in wall time is judged by the engine's part of its sides:
        // each side less the machine's waits in it; and a frame in bands by
        // the machine's own split of plain work over its processors in the
        // same round, whichever of the two takes more off.
        double factor = 1, waits = value, split = value;
        const int banded = cases[a].processors > 1 ? a : cases[b].processors > 1 && !cases[b].reference ? b : -1;
        if (series == &Case::wall) {
            const std::vector<double> own = ratios(a, b, &Case::own);
            waits = own.empty() ? value : Median(own);
            if (banded >= 0) {
                std::vector<double> engine;
                for (size_t i = 0; i < values.size() && i < cases[banded].split.size(); ++i) {
                    const double f = vorn::bench::SplitFactor(cases[banded].split[i], cases[banded].processors);
                    engine.push_back(banded == a ? values[i] / f : values[i] * f);
                }
                if (!engine.empty()) split = Median(engine);
            }
            factor = atMost ? value / std::min(waits, split) : std::max(waits, split) / value;
        }
        std::printf("%-50s %6.2f  best round %6.2f  (target %s %.2f)  %s", label, value, best, relation, limit,
                    MetInTime(vorn::bench::Judge(value, limit, factor, atMost)));
        if (series == &Case::wall) std::printf("; less the machine's waits %.2f", waits);
        if (series == &Case::wall && banded >= 0 && !cases[banded].split.empty())
            std::printf("; by the machine's own split of plain work on %u processors (%.2f of one's time) %.2f",
                        cases[banded].processors, Median(cases[banded].split), split);
        if (cases[b].reference && cases[a].processors > 1)
            std::printf("; %.2f x the fastest single processor", Median(speedUps(a, b, series)));
        std::printf("\n");
    };
    // SDL's targets hold against the faster of its two ways at each size.
    const auto faster = [&](int copies, int geometry, const SdlScene& geometryScene, const char* size) {
        const double copyMs = Median(cases[copies].cpu), geometryMs = Median(cases[geometry].cpu);
        const bool useGeometry = sameFrame[&geometryScene] && geometryMs < copyMs;
        std::printf("SDL's faster way at %s: %s (copies %.2f ms, geometry %.2f ms in thread time%s)\n", size,
                    useGeometry ? "geometry" : "copies", copyMs, geometryMs,
                    sameFrame[&geometryScene] ? "" : "; geometry draws another frame");
        return useGeometry ? geometry : copies;
    };
    std::printf("\n");
    const int fastest1024 = faster(Sdl1024, Geometry1024, geometry1024, "1024x768");
    const int fastest1920 = faster(Sdl1920, Geometry1920, geometry1920, "1920x1080");
    const auto wall = &Case::wall, path = &Case::path;
    std::printf(
        "Each figure is the best of %d frame%s in a round. A banded frame is held against one band on one of its n "
        "processors (the harmonic mean of the round's single-band times on them); beside it, its speed-up against "
        "the fastest single processor of those.\n",
        frames, frames == 1 ? "" : "s");
    target("1920x1080 letterbox, 2 processors / 1 band (wall)", Banded1920, Ours1920, wall, true, 0.6);
    target("1920x1080 letterbox, 4 processors / 1 band (wall)", Four1920, Ours1920, wall, true, 0.35);
    target("1024x768, 2 processors / 1 band (wall)", Banded1024, Ours1024, wall, true, 0.6);
    target("1024x768, SDL / ours in 1 band (thread time)", fastest1024, Ours1024, &Case::cpu, false, 3);
    target("1024x768, SDL / ours on 2 processors (wall)", fastest1024, Banded1024, wall, false, 5);
    // The same figures in processor time along the frame's longest path:
    // what processors of their own would give, whatever the machine's load.
    std::printf("by the longest path in processor time:\n");
    target("1920x1080 letterbox, 2 processors / 1 band (path)", Banded1920, Ours1920, path, true, 0.6);
    target("1920x1080 letterbox, 4 processors / 1 band (path)", Four1920, Ours1920, path, true, 0.35);
    target("1024x768, 2 processors / 1 band (path)", Banded1024, Ours1024, path, true, 0.6);
    target("1024x768, SDL / ours on 2 processors (path)", fastest1024, Banded1024, path, false, 5);
    std::printf("%-50s %6s  %s\n", "bands drew the single band's pixels", failed ? "no" : "yes", Met(!failed));
    std::printf(
        "1024x768 in 1 band: %.1f x memcpy; 1920x1080: %.1f x memcpy; SDL / ours at 1920x1080 in 1 band "
        "(thread time) %.2f\n",
        ratio(Ours1024, Copy1024, &Case::cpu), ratio(Ours1920, Copy1920, &Case::cpu),
        ratio(fastest1920, Ours1920, &Case::cpu));
    return failed ? 1 : vorn::bench::ExitCode();
}
