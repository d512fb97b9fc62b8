#pragma once
// A TrueType font rendered at one pixel size into the engine's bitmap-font
// layout: one picture (white, alpha = coverage) of equally tall cells, one
// cell per character, and the metrics the font property file records.
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace vorn::fontgen {

struct GlyphCell {
    wchar_t code = 0;
    // x2 is exclusive, y2 inclusive, as the property file reads them.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int advance = 0;
};

struct KernPair {
    wchar_t first = 0, second = 0;
    int amount = 0;
};

struct GlyphAtlas {
    platform::gfx::Image picture;
    int pixHeight = 0;  // cell height: the line with its top and bottom padding
    int baseline = 0;
    int space = 0;
    int lineGap = 0;
    int paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    std::vector<GlyphCell> cells;   // by character code
    std::vector<KernPair> kerning;  // by first, then second character
};

// The characters rendered: printable ASCII and the printable half of Latin-1,
// those the font has.
bool IsAtlasCharacter(wchar_t code);

// Renders the font file at the pixel size (the em height). False with a
// message in error when the font cannot be read or rendered.
bool BuildGlyphAtlas(const std::string& fontFile, int pixelSize, GlyphAtlas& atlas, std::string& error);

}  // namespace vorn::fontgen
