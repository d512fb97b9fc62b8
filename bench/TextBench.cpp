// Text drawing and resource lookups.
//
// A page of about 2,000 glyphs of the demo font "white_font_16", wrapped in a
// 900-pixel box and centred both ways, laid out and drawn once per frame,
// against the floor: the same glyph cells at the same places drawn as plain
// one-tile textures with RenderTexture, with no layout at all. Both run on a
// device that drops every primitive (layout and submission only) and on the
// software rasterizer.
//
// GetTexture and GetFont by a wide id among 1,000 entries against
// std::unordered_map<std::wstring, T*>::find of the same keys; allocations
// per lookup are counted too. The ratios against the targets are printed last.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "core/Settings.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "graphics/TextRender.h"
#include "graphics/Texture.h"
#include "platform/system/Text.h"

namespace {

std::atomic<size_t> g_Allocations{0};

}  // namespace

// Counts every allocation of the process, for the lookups' "none per lookup".
void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace vorn;

const std::string kSource = VORN_SOURCE_DIR;

// A headless 1024 x 768 renderer and a resource manager reached through the
// process's application, run in the demo's folder; the image cache goes to a
// folder of its own.
class TextApp : public bench::BenchApp {
public:
    TextApp() : BenchApp("vorn-bench-")
    {
        Start(kSource + "/demo", true);
        m_Settings.LoadXml(L"properties/resources.xml");
        m_Settings.LoadXml(L"properties/fonts.xml");
        m_ResourceManager->LoadResources(
            m_Settings.GetChild(L"Resources")->GetChildByAttribute(L"group", L"id", L"font images", true));
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Fonts"));
    }
};

TextApp& App()
{
    static TextApp app;
    return app;
}

constexpr unsigned kFlags = graphics::CTextRender::TextRenderWordWrap | graphics::CTextRender::TextRenderHCenter |
                            graphics::CTextRender::TextRenderVCenter;
const misc::Rect<int> kBox(62, 34, 900, 700);

// About 2,000 glyphs with a share of accented letters.
const std::wstring& PageText()
{
    static const std::wstring text = [] {
        const std::wstring sentence =
            L"Über den Fjord zieht der Nebel, und die Fähre legt um halb acht ab. Señor Núñez trinkt seinen Café "
            L"crème am Kai, während Åsa und Søren die Karten für die Reise nach Århus prüfen. ";
        std::wstring page;
        size_t glyphs = 0;
        while (glyphs < 2000) {
            for (wchar_t c : sentence) {
                page += c;
                glyphs += c != L' ';
                if (glyphs == 2000) break;
            }
        }
        return page;
    }();
    return text;
}

// The floor's cells: one one-tile texture per drawn glyph, at the place the
// layout draws it.
struct Cell {
    graphics::CTexture texture;
    float x = 0, y = 0;
};

const std::vector<Cell>& Cells()
{
    static const std::vector<Cell> cells = [] {
        std::vector<Cell> out;
        graphics::CRenderer& renderer = App().Renderer();
        const graphics::CFont* font = App().Resources().GetFont(L"white_font_16");
        const std::wstring& text = PageText();
        for (size_t i = 0; i < text.size(); ++i) {
            const graphics::CFont::Glyph* glyph = font->GetGlyph(text[i]);
            if (!glyph || glyph->SurfaceRect.Width <= 0) continue;
            misc::Rect<int> place;
            renderer.GetTextRender().GetCharPos(font, text.c_str(), kBox, kFlags, 0, int(i), place);
            const misc::Rect<float>& r = glyph->SurfaceRect;
            Cell cell;
            cell.texture.AddTile(
                graphics::CTextureTile(glyph->Surface, int(r.X), int(r.Y), int(r.Width), int(r.Height), 0, 0));
            cell.texture.SetRect(misc::Rect<int>(0, 0, int(r.Width), int(r.Height)));
            cell.texture.UpdateTexCoords();
            cell.x = float(place.X - font->GetPadding().Left);
            cell.y = float(place.Y);
            out.push_back(std::move(cell));
        }
        return out;
    }();
    return cells;
}

template <class DrawFrame>
void DrawFrames(benchmark::State& state, bool rasterize, DrawFrame&& drawFrame)
{
    graphics::CRenderer& renderer = App().Renderer();
    App().Device().drop = !rasterize;
    if (!renderer.BeginScene()) {
        state.SkipWithError("BeginScene failed");
        return;
    }
    for (auto _ : state) {
        drawFrame(renderer);
        renderer.GetStateCache().Flush();
    }
    renderer.EndScene();
    state.counters["glyphs"] = double(Cells().size());
}

void DrawPage(benchmark::State& state, bool rasterize)
{
    const graphics::CFont* font = App().Resources().GetFont(L"white_font_16");
    const std::wstring& text = PageText();
    const graphics::Color none(0, 0, 0, 0);
    DrawFrames(state, rasterize, [&](graphics::CRenderer& renderer) {
        if (!renderer.RenderText(font, text.c_str(), kBox, kFlags, 0, graphics::Color(), none, graphics::Color(), none,
                                 -1, -1))
            state.SkipWithError("RenderText failed");
    });
}

void DrawCells(benchmark::State& state, bool rasterize)
{
    const std::vector<Cell>& cells = Cells();
    const graphics::Color white;
    DrawFrames(state, rasterize, [&](graphics::CRenderer& renderer) {
        for (const Cell& cell : cells) renderer.RenderTexture(&cell.texture, cell.x, cell.y, white);
    });
}

void PageDropped(benchmark::State& state)
{
    DrawPage(state, false);
}
void FloorDropped(benchmark::State& state)
{
    DrawCells(state, false);
}
void PageRasterized(benchmark::State& state)
{
    DrawPage(state, true);
}
void FloorRasterized(benchmark::State& state)
{
    DrawCells(state, true);
}

// --- Lookups among 1,000 entries ---

constexpr int kEntries = 1000;

std::wstring EntryId(int i)
{
    wchar_t id[32];
    std::swprintf(id, 32, L"lookup_entry_%04d", i);
    return id;
}

// 1,000 textures and 1,000 fonts under those ids, all on the demo font's
// picture and file.
void RegisterEntries()
{
    static const bool done = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Lookups>\n";
        for (int i = 0; i < kEntries; ++i) {
            const std::string id = platform::WideToUtf8(EntryId(i));
            xml += "<image id=\"" + id + "\" file=\"fonts/white_font_16.png\" />\n";
            xml += "<font id=\"" + id + "\" file=\"fonts/white_font_16.xml\" image=\"" + id + "\" />\n";
        }
        xml += "</Lookups>\n";
        const std::string file = App().Folder() + "/lookups.xml";
        std::ofstream(file) << xml;
        core::CSettings settings;
        settings.LoadXml(platform::Utf8ToWide(file));
        App().Resources().LoadResources(settings.GetChild(L"Lookups"));
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

// Every id in a scattered order, built before the timing.
const std::vector<std::wstring>& Keys()
{
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> out;
        for (int i = 0; i < kEntries; ++i) out.push_back(EntryId((i * 379) % kEntries));
        return out;
    }();
    return keys;
}

template <class Lookup>
void Lookups(benchmark::State& state, Lookup&& lookup)
{
    RegisterEntries();
    const std::vector<std::wstring>& keys = Keys();
    size_t found = 0;
    const size_t before = g_Allocations.load();
    for (auto _ : state)
        for (const std::wstring& key : keys) found += lookup(key) != nullptr;
    const double lookups = double(state.iterations()) * double(keys.size());
    state.counters["allocs/lookup"] = double(g_Allocations.load() - before) / lookups;
    if (found != size_t(state.iterations()) * keys.size()) state.SkipWithError("an entry was not found");
    state.SetItemsProcessed(int64_t(lookups));
}

void GetTexture(benchmark::State& state)
{
    core::CResourceManager& resources = App().Resources();
    Lookups(state, [&](const std::wstring& key) { return resources.GetTexture(key); });
}

void GetFont(benchmark::State& state)
{
    core::CResourceManager& resources = App().Resources();
    Lookups(state, [&](const std::wstring& key) { return resources.GetFont(key); });
}

template <class T>
void HashFind(benchmark::State& state)
{
    std::unordered_map<std::wstring, T*> map;
    for (int i = 0; i < kEntries; ++i) map[EntryId(i)] = reinterpret_cast<T*>(uintptr_t(16 * (i + 1)));
    Lookups(state, [&](const std::wstring& key) {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    });
}
void TextureHashFind(benchmark::State& state)
{
    HashFind<graphics::CAnimatedTexture>(state);
}
void FontHashFind(benchmark::State& state)
{
    HashFind<graphics::CFont>(state);
}

// Medians of five runs: a shared machine's noise is as large as the margins.
#define TEXT_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
TEXT_BENCHMARK(PageDropped);
TEXT_BENCHMARK(FloorDropped);
TEXT_BENCHMARK(PageRasterized);
TEXT_BENCHMARK(FloorRasterized);
TEXT_BENCHMARK(GetTexture);
TEXT_BENCHMARK(TextureHashFind);
TEXT_BENCHMARK(GetFont);
TEXT_BENCHMARK(FontHashFind);

// Keeps each case's median time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "median")
                m_Times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void PrintRatio(const std::string& one, const std::string& other, double limit) const
    {
        const auto ours = m_Times.find(one);
        const auto them = m_Times.find(other);
        if (ours == m_Times.end() || them == m_Times.end()) return;
        const double ratio = ours->second / them->second;
        std::printf("%-15s %9.1f us / %-15s %9.1f us = %5.2f  (target <= %.2f)  %s\n", one.c_str(), ours->second,
                    other.c_str(), them->second, ratio, limit, ratio <= limit ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> m_Times;
};

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!App().Resources().GetFont(L"white_font_16")) {
        std::fprintf(stderr, "the demo font \"white_font_16\" did not load from %s/demo\n", kSource.c_str());
        return 1;
    }
    std::printf("page: %zu characters, %zu glyphs drawn, box %d x %d\n", PageText().size(), Cells().size(), kBox.Width,
                kBox.Height);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PageDropped", "FloorDropped", 2.0);
    reporter.PrintRatio("PageRasterized", "FloorRasterized", 1.3);
    reporter.PrintRatio("GetTexture", "TextureHashFind", 4.0);
    reporter.PrintRatio("GetFont", "FontHashFind", 4.0);
    benchmark::Shutdown();
    return 0;
}
