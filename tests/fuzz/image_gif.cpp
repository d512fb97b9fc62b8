// A GIF file read from memory by the engine's own GIF reader.
#include <cstddef>
#include <cstdint>

#include "graphics/GifReader.h"

namespace {

// The first image descriptor's size, found the way the reader walks the
// blocks; false when there is none to find.
bool FirstImageArea(const uint8_t* data, size_t size, int64_t& area)
{
    size_t at = 13;
    if (size < at) return false;
    if (data[10] & 0x80) at += size_t(3) << ((data[10] & 7) + 1);
    while (at < size) {
        if (data[at] == ',') {
            if (size - at < 9) return false;
            area = int64_t(data[at + 5] | (data[at + 6] << 8)) * (data[at + 7] | (data[at + 8] << 8));
            return true;
        }
        if (data[at] != '!' || size - at < 2) return false;
        at += 2;
        while (at < size && data[at] != 0) at += data[at] + 1;
        ++at;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures of up to 16384 x 16384 are legal; the fuzzer's memory limit is not.
    int64_t area = 0;
    if (FirstImageArea(data, size, area) && area > (int64_t(1) << 24)) return 0;
    vorn::misc::imagelib::ImageBuffer image;
    vorn::misc::imagelib::ReadGif(data, size, image);
    return 0;
}
