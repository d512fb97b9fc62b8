// A JPEG file decoded from memory by the engine's JPEG decoder.
#include <cstddef>
#include <cstdint>

#include "graphics/JPEGDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vorn::misc::imagelib;
    int width = 0, height = 0;
    CJPEGDecoder decoder;
    if (!decoder.GetSizeFromMemory(data, size, width, height)) return 0;
    // Pictures of up to 16384 x 16384 are legal; the fuzzer's memory limit is not.
    if (static_cast<int64_t>(width) * height > (int64_t(1) << 24)) return 0;
    ImageBuffer image;
    decoder.DecodeFromMemory(data, size, image);
    return 0;
}
