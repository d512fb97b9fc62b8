// vorn-fontgen: renders a TrueType font at one pixel size into a bitmap font
// of the engine: OUTPUT.png, the glyph picture (white, alpha = coverage), and
// OUTPUT.xml, its font property file. The same font and size give the same
// bytes on every run; demo/fonts/ holds the demo's fonts made with it.
//
//   vorn-fontgen FONT_FILE PIXEL_SIZE OUTPUT [RANGES]
//
// RANGES lists the characters as hexadecimal code points and ranges,
// "20-7E,A0-FF,400-4FF"; without it, printable ASCII and Latin-1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vorn-fontgen/FontProperties.h"
#include "tools/vorn-fontgen/GlyphAtlas.h"
#include "tools/vorn-paint/ImageEncoding.h"

namespace {

bool Save(const std::string& path, const char* bytes, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes, static_cast<std::streamsize>(size));
    file.close();
    if (!file) {
        std::fprintf(stderr, "vorn-fontgen: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s FONT_FILE PIXEL_SIZE OUTPUT [RANGES]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || size <= 0 || size > 100000) {
        std::fprintf(stderr, "vorn-fontgen: the pixel size '%s' is not a positive whole number\n", argv[2]);
        return 2;
    }
    using namespace vorn::fontgen;
    std::string error;
    std::vector<CodeRange> ranges = DefaultRanges();
    if (argc == 5 && !ParseRanges(argv[4], ranges, error)) {
        std::fprintf(stderr, "vorn-fontgen: the character ranges: %s\n", error.c_str());
        return 2;
    }
    GlyphAtlas atlas;
    if (!BuildGlyphAtlas(argv[1], static_cast<int>(size), ranges, atlas, error)) {
        std::fprintf(stderr, "vorn-fontgen: %s\n", error.c_str());
        return 1;
    }
    const std::string output = argv[3];
    const std::vector<uint8_t> png = vorn::paint::EncodePng(atlas.picture, true);
    if (png.empty()) {
        std::fprintf(stderr, "vorn-fontgen: cannot encode the glyph picture\n");
        return 1;
    }
    const std::string xml = FontPropertiesXml(atlas);
    const bool ok = Save(output + ".png", reinterpret_cast<const char*>(png.data()), png.size()) &&
                    Save(output + ".xml", xml.data(), xml.size());
    return ok ? 0 : 1;
}
