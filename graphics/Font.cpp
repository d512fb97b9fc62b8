/*
 * Builds a bitmap font from an element that names a properties file and a texture. Glyph
 * rectangles, kerning and metrics come from the file; BindGlyphs then finds, for each glyph, the
 * texture tile that contains its rectangle and computes its surface rectangle and UVs. Glyphs live
 * in an ordered map, and m_Latin1 caches pointers into it for small codes, so IndexGlyphs must run
 * after any change to the map or copy of it. The font holds one reference on each distinct surface
 * its glyphs use, and copy, assignment and destruction keep those references balanced.
 */
#include "graphics/Font.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "core/CheckedNumber.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "graphics/Texture.h"

namespace vorn::graphics {

namespace {

// Pieces between single blanks: two blanks in a row give an empty piece.
std::vector<std::wstring> SplitAtBlanks(const std::wstring& text)
{
    // Example: "a  b" gives "a", "" and "b", and empty text gives one empty piece.
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(L' ', start);
        pieces.push_back(text.substr(start, blank == std::wstring::npos ? std::wstring::npos : blank - start));
        if (blank == std::wstring::npos) return pieces;
        start = blank + 1;
    }
}

// Every metric of a font (advances, gaps, kerning, padding, heights) lies
// within a surface's side of 0: no glyph is larger, and sums over a line stay
// far from the int range.
constexpr int kMaxMetric = misc::imagelib::ImageBuffer::kMaxSide;

// A kerning amount is lenient: empty or non-numeric text is 0. One beyond the
// metric range is clamped and counted.
int LenientInt(const std::wstring& text, int& clamped)
{
    // Empty or non-numeric text parses as 0 and is not counted as clamped.
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    if (value >= -kMaxMetric && value <= kMaxMetric) return static_cast<int>(value);
    ++clamped;
    return value < 0 ? -kMaxMetric : kMaxMetric;
}

// Amounts by second character, then by first character.
using KerningTableT = std::map<wchar_t, std::map<wchar_t, int>>;

KerningTableT ReadKerning(const core::CSettingsGroup& font, const std::wstring& place)
{
    KerningTableT table;
    const std::vector<std::wstring> pairs = SplitAtBlanks(font.GetValueCopy(L"KernPairs"));
    std::vector<std::wstring> amounts = SplitAtBlanks(font.GetValueCopy(L"KernData"));
    // Pairs without an amount get empty text, and so an amount of 0.
    if (amounts.size() < pairs.size()) amounts.resize(pairs.size());
    int clamped = 0;
    // The table is keyed by the second character first: pair "AV" with "-2" stores table['V']['A']
    // = -2. Pairs shorter than two characters are skipped, and a repeated pair keeps its last
    // amount.
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].size() >= 2) table[pairs[i][1]][pairs[i][0]] = LenientInt(amounts[i], clamped);
    if (clamped > 0)
        core::GetGraphicsLog().LogFormat(core::CLogClient::Warning,
                                         L"%s: %d kerning amounts beyond %d pixels either way are clamped", place,
                                         clamped, kMaxMetric);
    return table;
}

// Four integers read with "%i" (those missing keep their value), each
// clamped into the metric range.
void ReadFourMetrics(const std::wstring& text, int (&values)[4], bool& clamped)
{
    // Starting from the current values is what lets missing numbers keep them.
    long long wide[4] = {values[0], values[1], values[2], values[3]};
    std::swscanf(text.c_str(), L"%lli %lli %lli %lli", &wide[0], &wide[1], &wide[2], &wide[3]);
    for (int i = 0; i < 4; ++i) {
        const misc::Checked<int> value = misc::CheckWhole<int>(double(wide[i]), -kMaxMetric, kMaxMetric);
        clamped = clamped || !value.IsExact();
        values[i] = value.Value;
    }
}

CFont::Glyph FixedGlyph(int width, CSurface* surface)
{
    CFont::Glyph glyph;
    glyph.Width = width;
    glyph.Surface = surface;
    return glyph;
}

}  // namespace

// The surfaces are referenced again rather than copied as bare pointers, and m_Latin1 is rebuilt
// so that its pointers aim into this font's map, not the other font's.
CFont::CFont(const CFont& other)
    : CLifeToken(other),
      PixHeight(other.PixHeight),
      SpaceWidth(other.SpaceWidth),
      LineSpacing(other.LineSpacing),
      Texture(other.Texture),
      m_Name(other.m_Name),
      m_Glyphs(other.m_Glyphs),
      m_SymbolGap(other.m_SymbolGap),
      m_BaselineOffset(other.m_BaselineOffset),
      m_Padding(other.m_Padding),
      m_Color(other.m_Color)
{
    for (CSurface* surface : other.m_Surfaces) HoldSurface(surface);
    IndexGlyphs();
}

CFont& CFont::operator=(const CFont& other)
{
    if (this == &other) return *this;
    // Take the new references before giving up the old ones: the two fonts
    // may share surfaces.
    CFont copy(other);
    // After the swap, copy owns the old surface list and releases it when it goes out of scope.
    std::swap(m_Surfaces, copy.m_Surfaces);
    PixHeight = other.PixHeight;
    SpaceWidth = other.SpaceWidth;
    LineSpacing = other.LineSpacing;
    Texture = other.Texture;
    m_Name = other.m_Name;
    m_Glyphs = other.m_Glyphs;
    m_SymbolGap = other.m_SymbolGap;
    m_BaselineOffset = other.m_BaselineOffset;
    m_Padding = other.m_Padding;
    m_Color = other.m_Color;
    IndexGlyphs();
    return *this;
}

CFont::~CFont()
{
    ReleaseSurfaces();
}

void CFont::HoldSurface(CSurface* surface)
{
    // Null and already-held surfaces are skipped, so each surface gets exactly one AddRef from
    // this font.
    if (!surface || std::find(m_Surfaces.begin(), m_Surfaces.end(), surface) != m_Surfaces.end()) return;
    surface->AddRef();
    m_Surfaces.push_back(surface);
}

void CFont::ReleaseSurfaces()
{
    for (CSurface* surface : m_Surfaces) surface->Release();
    m_Surfaces.clear();
}

void CFont::IndexGlyphs()
{
    // The cache is cleared first so that a code no longer in the map keeps no pointer. Pointers
    // into std::map nodes survive inserts, but not copies of the map.
    m_Latin1.fill(nullptr);
    for (const auto& [code, glyph] : m_Glyphs)
        if (static_cast<uint32_t>(code) < m_Latin1.size()) m_Latin1[code] = &glyph;
}

const CFont::Glyph* CFont::GetGlyph(wchar_t c) const
{
    // The unsigned cast sends negative wchar_t values to the map lookup instead of indexing below
    // the array.
    if (static_cast<uint32_t>(c) < m_Latin1.size()) return m_Latin1[c];
    const auto found = m_Glyphs.find(c);
    return found == m_Glyphs.end() ? nullptr : &found->second;
}

bool CFont::Load(const core::CSettingsGroup& element, core::CResourceManager& resources)
{
    m_Name = element.GetValueCopy(L"id");
    element.GetColor(L"color", m_Color);

    const std::wstring file = element.GetValueCopy(L"file");
    core::CSettings properties;
    // A missing properties file or texture fails the load before any glyph is read.
    if (!properties.LoadXml(file)) {
        core::GetCoreLog().LogFormat(core::CLogClient::Error, L"Cannot find '%s' font's properties file '%s'", m_Name,
                                     file);
        return false;
    }
    const std::wstring image = element.GetValueCopy(L"image");
    Texture = resources.GetTexture(image);
    if (!Texture.Get()) {
        core::GetCoreLog().LogFormat(core::CLogClient::Error, L"Cannot find '%s' font's texture '%s'", m_Name, image);
        return false;
    }

    const core::SettingsGroupPtr data = properties.GetChild(L"data");
    const core::SettingsGroupPtr font = data->GetChild(L"Font");
    const std::wstring place = L"font \"" + m_Name + L"\" (" + file + L")";
    const KerningTableT kerning = ReadKerning(*font, place);
    const auto metric = [&](const core::CSettingsGroup& group, const wchar_t* name, int& out) {
        group.GetBoundedInt(name, out, -kMaxMetric, kMaxMetric, place);
    };

    for (const core::SettingsGroupPtr& child : data->GetChildren()) {
        if (child->GetId() != L"Char") continue;
        Glyph glyph;
        const std::wstring code = child->GetValueCopy(L"Code");
        // An empty Code makes this the glyph for character 0.
        const wchar_t c = code.empty() ? 0 : code[0];
        // The corners lie in the picture: beyond a surface's side the glyph
        // is not found there, and its sizes are computed wide.
        long long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Numbers missing from Rect stay 0.
        std::swscanf(child->GetValueCopy(L"Rect").c_str(), L"%lli %lli %lli %lli", &x1, &y1, &x2, &y2);
        const auto corner = [](long long v) { return misc::CheckWhole<int>(double(v)).Value; };
        // The width is x2 - x1 but the height is y2 - y1 + 1, with the differences taken in 64
        // bits; "10 20 17 31" gives x 10, y 20, width 7 and height 12.
        glyph.Rect = misc::Rect<int>(corner(x1), corner(y1), misc::SaturateToInt(int64_t(corner(x2)) - corner(x1)),
                                     misc::SaturateToInt(int64_t(corner(y2)) - corner(y1) + 1));
        metric(*child, L"Width", glyph.Width);
        const auto amounts = kerning.find(c);
        // The glyph gets the amounts to apply when it follows each listed first character.
        if (amounts != kerning.end()) glyph.Kerning = amounts->second;
        m_Glyphs[c] = glyph;
    }
    IndexGlyphs();

    int padding[4] = {m_Padding.Left, m_Padding.Top, m_Padding.Right, m_Padding.Bottom};
    bool clamped = false;
    ReadFourMetrics(font->GetValueCopy(L"Padding"), padding, clamped);
    if (clamped)
        core::GetGraphicsLog().LogFormat(core::CLogClient::Warning,
                                         L"%s: \"Padding\" = \"%s\" goes beyond %d pixels either way; clamped", place,
                                         font->GetValue(L"Padding"), kMaxMetric);
    // The text and the array run left, top, right, bottom, and the initializer swaps the middle
    // two into Padding's member order.
    m_Padding = Padding{padding[0], padding[2], padding[1], padding[3]};
    metric(*font, L"Space", SpaceWidth);
    metric(*font, L"PixHeight", PixHeight);
    // PixHeight is stored without padding: 40 with a top of 2 and a bottom of 3 leaves 35, and a
    // Baseline of 28 then gives an offset of 7.
    PixHeight -= m_Padding.Top + m_Padding.Bottom;
    // Without a Baseline, the previous offset is kept.
    if (font->IsValue(L"Baseline")) {
        int baseline = 0;
        metric(*font, L"Baseline", baseline);
        m_BaselineOffset = PixHeight - baseline;
    }
    metric(*font, L"SymbolGap", m_SymbolGap);
    metric(*font, L"LineGap", LineSpacing);
    return BindGlyphs();
}

bool CFont::BindGlyphs()
{
    const CAnimatedTexture* texture = Texture.Get();
    // Glyphs bind to the frame shown at time 0.
    const CTexture* picture = texture ? texture->GetTexture(0) : nullptr;
    if (!picture) {
        core::GetGraphicsLog().LogFormat(core::CLogClient::Error, L"Font '%s' has no texture", m_Name);
        return false;
    }
    // A picture without tiles fails without a log line.
    if (picture->EnumTiles() == 0) return false;

    bool bound = true;
    for (auto& [code, glyph] : m_Glyphs) {
        const misc::Rect<int>& rect = glyph.Rect;
        // The first tile whose destination rectangle contains the whole glyph wins, so a glyph
        // that straddles two tiles matches none.
        const auto tile = std::find_if(picture->GetTiles().begin(), picture->GetTiles().end(),
                                       [&](const CTextureTile& t) { return t.GetDestRect().IsContains(rect); });
        if (tile == picture->GetTiles().end()) {
            core::GetGraphicsLog().LogFormat(core::CLogClient::Error, L"Character '%c' do not found in font '%s'", code,
                                             m_Name);
            bound = false;
            // Glyphs after the first unmatched one in code order stay unbound, and the space and
            // newline glyphs are not added.
            break;
        }
        glyph.Surface = tile->GetSurface();
        // Picture coordinates become surface coordinates: a glyph at x 300 in a tile with DestX
        // 256 and SourceX 0 sits at 44.
        glyph.SurfaceRect = misc::Rect<float>(float(int64_t(glyph.Rect.X) + tile->SourceX - tile->DestX),
                                              float(int64_t(glyph.Rect.Y) + tile->SourceY - tile->DestY),
                                              float(glyph.Rect.Width), float(glyph.Rect.Height));
        const float width = glyph.Surface ? float(glyph.Surface->GetWidth()) : 0.0f;
        const float height = glyph.Surface ? float(glyph.Surface->GetHeight()) : 0.0f;
        // UVs keep their defaults for a glyph without a sized surface. Otherwise x 44 and width 8
        // on a 512-wide surface give U0 0.0859375 and U1 0.1015625.
        if (width > 0 && height > 0) {
            glyph.U0 = glyph.SurfaceRect.X / width;
            glyph.V0 = glyph.SurfaceRect.Y / height;
            glyph.U1 = (glyph.SurfaceRect.X + glyph.SurfaceRect.Width) / width;
            glyph.V1 = (glyph.SurfaceRect.Y + glyph.SurfaceRect.Height) / height;
        }
    }
    if (bound) {
        CSurface* first = picture->GetTileSurface(0);
        // Space and newline come from these lines, replacing any from the file, so the index must
        // be rebuilt again.
        m_Glyphs[L' '] = FixedGlyph(SpaceWidth, first);
        m_Glyphs[L'\n'] = FixedGlyph(0, first);
        IndexGlyphs();
    }

    // The held set becomes the distinct surfaces the glyphs now point to, whether or not binding
    // succeeded.
    ReleaseSurfaces();
    for (const auto& [code, glyph] : m_Glyphs) HoldSurface(glyph.Surface);
    return bound;
}

int CFont::GetStringWidth(const std::wstring& text) const
{
    float sum = 0;
    wchar_t previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (const Glyph* glyph = GetGlyph(c)) {
            // Kerning against the previous character is skipped for the last character. With
            // widths of 10, a gap of 1 and V after A at -2, "AVA" measures 11 + 9 + 11 = 31.
            if (i + 1 < text.size()) {
                const auto amount = glyph->Kerning.find(previous);
                if (amount != glyph->Kerning.end()) sum += float(amount->second);
            }
            sum += float(glyph->Width) + float(m_SymbolGap);
        }
        // Characters without a glyph add nothing, but they still become the previous character.
        previous = c;
    }
    return misc::TruncateToInt(sum);
}

}  // namespace vorn::graphics
