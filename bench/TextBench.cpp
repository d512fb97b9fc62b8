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
// per lookup are counted too. Each figure is the median of rounds that time
// every case in turn in this thread's processor time; the ratios against the
// targets are printed last.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
        const size_t wanted = bench::Size<size_t>(2000, 200);
        size_t glyphs = 0;
        while (glyphs < wanted) {
            for (wchar_t c : sentence) {
                page += c;
                glyphs += c != L' ';
                if (glyphs == wanted) break;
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

// Frames of the page laid out and drawn, and of the floor's cells, each in a scene.
void DrawPage(graphics::CRenderer& renderer)
{
    static const graphics::CFont* font = App().Resources().GetFont(L"white_font_16");
    const graphics::Color none(0, 0, 0, 0);
    bench::Check(renderer.RenderText(font, PageText().c_str(), kBox, kFlags, 0, graphics::Color(), none,
                                     graphics::Color(), none, -1, -1),
                 "TextBench: RenderText failed");
}

void DrawCells(graphics::CRenderer& renderer)
{
    const graphics::Color white;
    for (const Cell& cell : Cells()) renderer.RenderTexture(&cell.texture, cell.x, cell.y, white);
}

// A frame of its own, for the pictures.
template <class Draw>
void Frame(Draw&& draw)
{
    graphics::CRenderer& renderer = App().Renderer();
    if (!bench::Check(renderer.BeginScene(), "TextBench: BeginScene failed")) return;
    draw(renderer);
    renderer.EndScene();
}

// A drawing in the scene the caller opened, timed with the renderer's last
// batch, without the scene's clear and present.
template <class Draw>
double TimeDrawing(bench::Rounds& rounds, const char* name, Draw&& draw)
{
    graphics::CRenderer& renderer = App().Renderer();
    return rounds.Time(name, [&] {
        draw(renderer);
        renderer.GetStateCache().Flush();
    });
}

// --- Lookups among 1,000 entries ---

const int kEntries = bench::Size(1000, 20);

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
    bench::Check(done, "TextBench: the lookup entries did not load");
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

// Looks every key up kPasses times; every one must be found.
constexpr int kPasses = 10;

struct Lookups {
    size_t allocations = 0;
    size_t lookups = 0;
};

template <class Lookup>
void LookUp(const char* what, Lookups& counts, Lookup&& lookup)
{
    size_t found = 0;
    const size_t before = g_Allocations.load();
    for (int pass = 0; pass < kPasses; ++pass)
        for (const std::wstring& key : Keys()) found += lookup(key) != nullptr;
    counts.allocations += g_Allocations.load() - before;
    counts.lookups += size_t(kPasses) * Keys().size();
    bench::Check(found == size_t(kPasses) * Keys().size(), std::string("TextBench: ") + what + " missed an entry");
}

template <class T>
std::unordered_map<std::wstring, T*> HashMap()
{
    std::unordered_map<std::wstring, T*> map;
    for (int i = 0; i < kEntries; ++i) map[EntryId(i)] = reinterpret_cast<T*>(uintptr_t(16 * (i + 1)));
    return map;
}

template <class T>
T* Find(const std::unordered_map<std::wstring, T*>& map, const std::wstring& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

void PrintLookupRatio(const bench::Rounds& rounds, const char* ours, const char* floor, const Lookups& counts)
{
    const std::string label = std::string(ours) + " / unordered_map find";
    bench::PrintRatio(label.c_str(), rounds.Median(ours), rounds.Median(floor), 4.0);
    std::printf("  %.1f ns a lookup, %.1f ns the floor's; %.3f allocations a lookup\n",
                rounds.Median(ours) * 1e6 / (kPasses * kEntries), rounds.Median(floor) * 1e6 / (kPasses * kEntries),
                double(counts.allocations) / double(counts.lookups));
}

}  // namespace

int main()
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!App().Resources().GetFont(L"white_font_16")) {
        std::fprintf(stderr, "the demo font \"white_font_16\" did not load from %s/demo\n", kSource.c_str());
        return 1;
    }
    std::printf("page: %zu characters, %zu glyphs drawn, box %d x %d\n", PageText().size(), Cells().size(), kBox.Width,
                kBox.Height);
    bench::DroppingDevice& device = App().Device();

    // The page and its cells draw the same picture.
    Frame(DrawPage);
    const platform::gfx::Image page = bench::Capture(App().Renderer());
    Frame(DrawCells);
    const size_t differing = bench::DifferingPixels(page, bench::Capture(App().Renderer()), 0);
    bench::Check(differing == 0,
                 "TextBench: the cells differ from the page in " + std::to_string(differing) + " pixels");

    graphics::CRenderer& renderer = App().Renderer();
    bench::Rounds rounds(101, 5);
    while (rounds.Next() && !bench::Failed()) {
        for (const bool rasterize : {false, true}) {
            device.drop = !rasterize;
            if (!bench::Check(renderer.BeginScene(), "TextBench: BeginScene failed")) break;
            TimeDrawing(rounds, rasterize ? "page rasterized" : "page dropped", DrawPage);
            TimeDrawing(rounds, rasterize ? "cells rasterized" : "cells dropped", DrawCells);
            renderer.EndScene();
        }
    }
    device.drop = false;

    RegisterEntries();
    core::CResourceManager& resources = App().Resources();
    const auto textures = HashMap<graphics::CAnimatedTexture>();
    const auto fonts = HashMap<graphics::CFont>();
    Lookups textureCounts, fontCounts, mapCounts;
    bench::Rounds lookups(101, 5);
    while (lookups.Next() && !bench::Failed()) {
        lookups.Time("GetTexture", [&] {
            LookUp("GetTexture", textureCounts, [&](const std::wstring& key) { return resources.GetTexture(key); });
        });
        lookups.Time("texture map", [&] {
            LookUp("the texture map", mapCounts, [&](const std::wstring& key) { return Find(textures, key); });
        });
        lookups.Time("GetFont", [&] {
            LookUp("GetFont", fontCounts, [&](const std::wstring& key) { return resources.GetFont(key); });
        });
        lookups.Time("font map", [&] {
            LookUp("the font map", mapCounts, [&](const std::wstring& key) { return Find(fonts, key); });
        });
    }
    if (bench::Failed()) return bench::ExitCode();

    std::printf("medians of %d rounds, thread time; each round draws a frame of each and looks up %d ids %d times\n",
                rounds.Count(), kEntries, kPasses);
    bench::PrintRatio("page / cells, dropping device", rounds.Median("page dropped"), rounds.Median("cells dropped"),
                      2.0);
    bench::PrintRatio("page / cells, software device", rounds.Median("page rasterized"),
                      rounds.Median("cells rasterized"), 1.3);
    PrintLookupRatio(lookups, "GetTexture", "texture map", textureCounts);
    PrintLookupRatio(lookups, "GetFont", "font map", fontCounts);
    return bench::ExitCode();
}
