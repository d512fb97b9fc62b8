#pragma once
// GIF89a files from indexed pictures: one frame, a global colour table, an
// optional transparent index, LZW-compressed pixels.
#include <cstdint>
#include <vector>

namespace vorn::paint {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;   // width x height, rows top to bottom
    std::vector<uint32_t> palette;  // 0xRRGGBB, at most 256 entries
    int transparent = -1;           // the index drawn as nothing, or -1
};

// Empty when the picture is inconsistent (an index past the palette, no pixels).
std::vector<uint8_t> EncodeGif(const IndexedImage& image);

}  // namespace vorn::paint
