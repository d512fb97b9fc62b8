// A PNG file read by the platform's reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PngFile.h"
#include "tests/fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = vorn::fuzz::WriteScratchFile("input.png", data, size);
    platform::gfx::Image image;
    platform::gfx::ReadPng(path, image);
    return 0;
}
