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

// Characters first..last, both included.
struct CodeRange {
    wchar_t first = 0, last = 0;
};

// The characters rendered without a list of ranges: printable ASCII and the
// printable half of Latin-1.
std::vector<CodeRange> DefaultRanges();

// Ranges written as hexadecimal code points, "20-7E,A0-FF,1F600" (a single
// code is a range of one). False with a message in error for anything else,
// a range that runs backwards or a code beyond U+10FFFF.
bool ParseRanges(const std::string& text, std::vector<CodeRange>& ranges, std::string& error);

// Whether a character of the ranges gets a cell: controls and surrogates never do.
bool IsAtlasCharacter(wchar_t code);

// Renders the characters of the ranges that the font has at the pixel size
// (the em height), each once, in code order. False with a message in error
// when the font cannot be read or rendered.
bool BuildGlyphAtlas(const std::string& fontFile, int pixelSize, const std::vector<CodeRange>& ranges,
                     GlyphAtlas& atlas, std::string& error);

}  // namespace vorn::fontgen
