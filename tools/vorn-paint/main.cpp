// vorn-paint: paints the demo's pictures and writes them to a folder. The
// files come out byte for byte the same on every run; demo/images/ holds
// them as committed.
//
//   vorn-paint FOLDER    writes FOLDER/landscape.jpg, FOLDER/strip.png, FOLDER/frame.gif,
//                        FOLDER/particle.png, FOLDER/lantern.png, FOLDER/butterfly.png,
//                        FOLDER/signboard.png
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vorn-paint/ButterflyPainter.h"
#include "tools/vorn-paint/FramePainter.h"
#include "tools/vorn-paint/GemStripPainter.h"
#include "tools/vorn-paint/GifWriter.h"
#include "tools/vorn-paint/ImageEncoding.h"
#include "tools/vorn-paint/LandscapePainter.h"
#include "tools/vorn-paint/LanternPainter.h"
#include "tools/vorn-paint/ParticlePainter.h"
#include "tools/vorn-paint/SignBoardPainter.h"

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "vorn-paint: cannot encode '%s'\n", path.c_str());
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "vorn-paint: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace vorn::paint;
    const std::string folder = argv[1];
    bool ok = Save(folder + "/landscape.jpg", EncodeJpeg(PaintLandscape(1024, 768), 90));
    ok = Save(folder + "/strip.png", EncodePng(PaintGemStrip(), true)) && ok;
    ok = Save(folder + "/frame.gif", EncodeGif(PaintFrame())) && ok;
    ok = Save(folder + "/particle.png", EncodePng(PaintParticle(), true)) && ok;
    ok = Save(folder + "/lantern.png", EncodePng(PaintLantern(), true)) && ok;
    ok = Save(folder + "/butterfly.png", EncodePng(PaintButterfly(), true)) && ok;
    ok = Save(folder + "/signboard.png", EncodePng(PaintSignBoard(), true)) && ok;
    return ok ? 0 : 1;
}
