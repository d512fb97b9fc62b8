/*
 * Renders the chosen characters of a scalable font with FreeType into one picture of equally tall
 * cells, and records the metrics and kerning that the property file needs. BuildGlyphAtlas
 * collects the wanted codes and renders each to a coverage bitmap with RenderGlyph. It derives
 * padding and line metrics from the ink extents, then packs the cells with Pack at growing widths
 * until the picture is no taller than it is wide. It copies coverage into the alpha of white
 * pixels and finally queries kerning for every ordered pair. A FreeType holder releases the face
 * and library on every return.
 */
#include "tools/vorn-fontgen/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vorn::fontgen {
namespace {

constexpr int kMinPixelSize = 4, kMaxPixelSize = 256;
// White in the low 24 bits with zero alpha; a drawn pixel puts its coverage in the top byte.
constexpr uint32_t kClear = 0x00FFFFFFu;

// FreeType measures in 64ths of a pixel.
int RoundPixels(FT_Pos value)
{
    // Adds half a pixel (32) before flooring, so halves round up: 96 gives 2, -32 gives 0 and -33
    // gives -1.
    return static_cast<int>(std::floor((static_cast<double>(value) + 32) / 64));
}
int CeilPixels(FT_Pos value)
{
    // Any fraction rounds up: 65 gives 2 and 64 gives 1.
    return static_cast<int>(std::ceil(static_cast<double>(value) / 64));
}

// The blanks stay out of the kerning pairs: the loader splits the pairs at blanks.
bool IsBlank(wchar_t code)
{
    return code == L' ' || code == 0xA0;
}

// Releases the face before the library, so every early return in BuildGlyphAtlas frees what
// FT_Init_FreeType and FT_New_Face made.
struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

struct Glyph {
    wchar_t code;
    FT_UInt index;
    int advance, left, top, width, rows;
    std::vector<uint8_t> coverage;  // rows of width bytes
};

bool RenderGlyph(FT_Face face, wchar_t code, Glyph& glyph, std::string& error)
{
    glyph.code = code;
    glyph.index = FT_Get_Char_Index(face, code);
    // Only 8-bit gray bitmaps are copied; an empty bitmap, such as a blank's, passes whatever its
    // mode.
    if (FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) != 0 ||
        (face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && face->glyph->bitmap.rows != 0)) {
        error = "cannot render the character U+" + std::to_string(static_cast<unsigned>(code));
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = RoundPixels(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
    // Copies row by row because pitch, the byte step between rows, may be larger than the width;
    // coverage keeps its rows packed at exactly width bytes.
    for (int y = 0; y < glyph.rows; ++y)
        std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, glyph.width,
                    glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    return true;
}

bool HasInk(const Glyph& glyph)
{
    return glyph.width > 0 && glyph.rows > 0;
}

// Rows of cells left to right with a clear pixel between cells and around the
// picture; the height it takes at this width.
int Pack(std::vector<GlyphCell>& cells, const std::vector<int>& widths, int atlasWidth, int cellHeight)
{
    int x = 1, y = 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Wraps when the cell and its trailing gap would pass the width, but never at the start of
        // a row, so a cell wider than the picture sits alone on its row. With width 128, height 10
        // and widths 50, 50, 50, the cells start at x 1 and x 52, the third wraps to x 1, y 12,
        // and the function returns 23.
        if (x + widths[i] + 1 > atlasWidth && x > 1) {
            x = 1;
            y += cellHeight + 1;
        }
        cells[i].x1 = x;
        cells[i].x2 = x + widths[i];
        cells[i].y1 = y;
        cells[i].y2 = y + cellHeight - 1;
        x += widths[i] + 1;
    }
    return y + cellHeight + 1;
}

}  // namespace

std::vector<CodeRange> DefaultRanges()
{
    return {CodeRange{0x20, 0x7E}, CodeRange{0xA0, 0xFF}};
}

bool ParseRanges(const std::string& text, std::vector<CodeRange>& ranges, std::string& error)
{
    ranges.clear();
    const auto code = [&error](const std::string& piece, wchar_t& out) {
        // Six hex digits at most keeps stoul far from overflow; an empty piece, as from "", a
        // trailing comma or "20-", fails here.
        if (piece.empty() || piece.size() > 6 || piece.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            error = "'" + piece + "' is not a hexadecimal code point";
            return false;
        }
        const unsigned long value = std::stoul(piece, nullptr, 16);
        if (value > 0x10FFFF) {
            error = "'" + piece + "' lies beyond U+10FFFF";
            return false;
        }
        out = static_cast<wchar_t>(value);
        return true;
    };
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        CodeRange range;
        if (!code(item.substr(0, dash), range.first)) return false;
        range.last = range.first;
        // A second dash leaves text like "2-3" after the first one, which the digit check rejects.
        if (dash != std::string::npos && !code(item.substr(dash + 1), range.last)) return false;
        if (range.last < range.first) {
            error = "the range '" + item + "' runs backwards";
            return false;
        }
        ranges.push_back(range);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

bool IsAtlasCharacter(wchar_t code)
{
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return !control && !surrogate && code <= 0x10FFFF;
}

bool BuildGlyphAtlas(const std::string& fontFile, int pixelSize, const std::vector<CodeRange>& ranges,
                     GlyphAtlas& atlas, std::string& error)
{
    // Resets the atlas first, so a failed build leaves it empty.
    atlas = GlyphAtlas();
    if (pixelSize < kMinPixelSize || pixelSize > kMaxPixelSize) {
        error = "the pixel size must lie between " + std::to_string(kMinPixelSize) + " and " +
                std::to_string(kMaxPixelSize);
        return false;
    }
    FreeType ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    if (FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) != 0) {
        error = "cannot read the font '" + fontFile + "'";
        return false;
    }
    // Bitmap-only fonts are refused because they cannot be set to an arbitrary pixel size.
    if (!FT_IS_SCALABLE(ft.face) || FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = "the font '" + fontFile + "' cannot be scaled to " + std::to_string(pixelSize) + " pixels";
        return false;
    }

    // The set drops codes that overlapping ranges repeat and keeps the rest in order, which gives
    // the cells and the kerning their code order; codes that the font maps to glyph 0 are skipped.
    std::set<wchar_t> codes;
    for (const CodeRange& range : ranges)
        for (wchar_t code = range.first; code <= range.last; ++code)
            if (IsAtlasCharacter(code) && FT_Get_Char_Index(ft.face, FT_ULong(code)) != 0) codes.insert(code);
    std::vector<Glyph> glyphs;
    for (const wchar_t code : codes) {
        glyphs.emplace_back();
        if (!RenderGlyph(ft.face, code, glyphs.back(), error)) return false;
    }
    if (glyphs.empty()) {
        error = "the font '" + fontFile + "' has none of the characters";
        return false;
    }

    // The line: ascender above the baseline, descender below it. Ink beyond
    // them, or left of the pen, goes into the padding of every cell.
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    // FreeType gives the descender as a negative value, so it is negated before rounding up.
    const int ascender = CeilPixels(metrics.ascender), descender = CeilPixels(-metrics.descender);
    int inkAbove = 0, inkBelow = 0, inkLeft = 0;
    for (const Glyph& g : glyphs) {
        if (!HasInk(g)) continue;
        inkAbove = std::max(inkAbove, g.top);
        inkBelow = std::max(inkBelow, g.rows - g.top);
        inkLeft = std::max(inkLeft, -g.left);
    }
    atlas.paddingLeft = inkLeft;
    // Example: ascender 12, descender 4 and a glyph with top 14 and 20 rows give inkAbove 14 and
    // inkBelow 6. Padding top and bottom are then 2 each, and pixHeight is 20.
    atlas.paddingTop = std::max(0, inkAbove - ascender);
    atlas.paddingBottom = std::max(0, inkBelow - descender);
    atlas.pixHeight = atlas.paddingTop + ascender + descender + atlas.paddingBottom;
    // The underline lies 4 below the baseline offset (the line's height less
    // "Baseline"): on the first row under the baseline.
    atlas.baseline = descender + 4 - atlas.paddingTop;
    atlas.lineGap = std::max(0, RoundPixels(metrics.height) - ascender - descender);

    std::vector<int> widths;
    for (const Glyph& g : glyphs) {
        GlyphCell cell;
        cell.code = g.code;
        cell.advance = g.advance;
        atlas.cells.push_back(cell);
        // The cell starts the left padding before the pen and ends with the ink.
        widths.push_back(HasInk(g) ? atlas.paddingLeft + g.left + g.width : 0);
        // space stays 0 when the ranges leave out the space character.
        if (g.code == L' ') atlas.space = g.advance;
    }
    int atlasWidth = 64, atlasHeight = 0;
    // Widths start at 128 and double until the packed height fits within the width; the height
    // itself is not rounded to a power of two.
    do {
        atlasWidth *= 2;
        atlasHeight = Pack(atlas.cells, widths, atlasWidth, atlas.pixHeight);
    } while (atlasHeight > atlasWidth);

    atlas.picture.width = static_cast<uint32_t>(atlasWidth);
    atlas.picture.height = static_cast<uint32_t>(atlasHeight);
    atlas.picture.pixels.assign(size_t(atlasWidth) * atlasHeight, kClear);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const int originX = atlas.cells[i].x1 + atlas.paddingLeft + g.left;
        // The pen sits paddingLeft into the cell and the baseline paddingTop + ascender rows down.
        // With y1 1, padding 2, ascender 12 and top 14, the glyph's first row lands on row 1.
        const int originY = atlas.cells[i].y1 + atlas.paddingTop + ascender - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint32_t alpha = g.coverage[size_t(y) * g.width + x];
                atlas.picture.pixels[size_t(originY + y) * atlasWidth + originX + x] = (alpha << 24) | kClear;
            }
    }

    // Glyphs are in code order, so pairs come out by first character, then by second; failed
    // lookups and zero amounts add nothing.
    if (FT_HAS_KERNING(ft.face))
        for (const Glyph& first : glyphs)
            for (const Glyph& second : glyphs) {
                if (IsBlank(first.code) || IsBlank(second.code)) continue;
                FT_Vector kern{0, 0};
                if (FT_Get_Kerning(ft.face, first.index, second.index, FT_KERNING_DEFAULT, &kern) != 0) continue;
                if (const int amount = RoundPixels(kern.x))
                    atlas.kerning.push_back(KernPair{first.code, second.code, amount});
            }
    return true;
}

}  // namespace vorn::fontgen
