#pragma once
// Image files made by the tests themselves: PNG and JPEG written through
// libpng and libjpeg, GIF bytes put together by hand.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;  // raw samples as the file stores them
    std::vector<uint8_t> palette;            // RGB triples
    std::vector<uint8_t> transparency;       // tRNS alpha per palette entry
};
std::string EncodePng(const PngSpec& spec);
// An opaque RGB picture of 0xAARRGGBB pixels (alpha ignored).
std::string EncodePngArgb(int width, int height, const std::vector<uint32_t>& pixels);

struct JpegSpec {
    int width = 8;
    int height = 8;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    std::vector<uint8_t> samples;  // width x height x components
};
std::string EncodeJpeg(const JpegSpec& spec);

struct GifSpec {
    std::string version = "89a";
    int width = 1;
    int height = 1;
    std::vector<uint8_t> globalTable;  // RGB triples; empty: none
    std::vector<uint8_t> localTable;   // RGB triples; empty: none
    int transparent = -1;              // a graphic control extension when >= 0
    bool interlaced = false;
    int minimumCodeSize = 2;
    std::vector<uint8_t> indices;  // in file order (pass order when interlaced)
};
// The colour tables must hold a power of two of at least two entries.
std::string EncodeGif(const GifSpec& spec);
// LZW codes of the indices as a GIF encoder makes them (clear first, end last).
std::vector<int> LzwCodes(const std::vector<uint8_t>& indices, int minimumCodeSize);
// Codes packed least significant bit first with the widths the decoder expects,
// in sub-blocks of up to 255 bytes and the closing empty one; the minimum code
// size byte first.
std::string PackCodes(const std::vector<int>& codes, int minimumCodeSize);

}  // namespace vorn::test
