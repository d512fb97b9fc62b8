// vorn-sounds: synthesises the demo's sounds and writes them to a folder. The
// files come out byte for byte the same on every run; demo/sounds/ holds them
// as committed.
//
//   vorn-sounds FOLDER    writes FOLDER/music.ogg, FOLDER/click.wav, FOLDER/window_open.wav,
//                         FOLDER/window_close.wav, and the chimes FOLDER/chime_low.wav, _bell.wav,
//                         _rise.wav, _fall.wav and _high.wav of the options' sound test
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vorn-sounds/Chime.h"
#include "tools/vorn-sounds/Click.h"
#include "tools/vorn-sounds/MusicLoop.h"
#include "tools/vorn-sounds/SoundEncoding.h"

namespace {

// Any fixed number will do; the writer's own pick changes with every run.
constexpr uint32_t kMusicSerial = 0x766F726E;
constexpr double kMusicQuality = 0.4;

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "vorn-sounds: cannot encode '%s'\n", path.c_str());
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "vorn-sounds: cannot write '%s'\n", path.c_str());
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
    using namespace vorn::sounds;
    const std::string folder = argv[1];
    bool ok = Save(folder + "/music.ogg", EncodeOggVorbis(ComposeMusicLoop(), kMusicQuality, kMusicSerial));
    ok = Save(folder + "/click.wav", EncodeWav16(MakeClick())) && ok;
    // A fifth up from A5 when a dialog opens, back down when it closes.
    ok = Save(folder + "/window_open.wav", EncodeWav16(MakeChime(880.0, 1318.5))) && ok;
    ok = Save(folder + "/window_close.wav", EncodeWav16(MakeChime(1318.5, 880.0))) && ok;
    ok = Save(folder + "/chime_low.wav", EncodeWav16(MakeChime(440.0, 440.0))) && ok;
    ok = Save(folder + "/chime_bell.wav", EncodeWav16(MakeChime(1046.5, 1046.5))) && ok;
    ok = Save(folder + "/chime_rise.wav", EncodeWav16(MakeChime(659.3, 987.8))) && ok;
    ok = Save(folder + "/chime_fall.wav", EncodeWav16(MakeChime(987.8, 659.3))) && ok;
    ok = Save(folder + "/chime_high.wav", EncodeWav16(MakeChime(1760.0, 2093.0))) && ok;
    return ok ? 0 : 1;
}
