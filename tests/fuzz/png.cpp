// A PNG file read by the platform's reader. Every chunk's CRC is set right
// before the file is written: libpng drops a file with a bad CRC long before
// anything of ours runs, and the fuzzer cannot learn CRCs by itself.
#include <zlib.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/PngFile.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace {

constexpr size_t kSignatureSize = 8;

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// Chunks: a length, a type, the data, the CRC of type and data.
void FixChunkCrcs(std::string& bytes)
{
    size_t at = kSignatureSize;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = BigEndian32(bytes, at);
        if (length > bytes.size() - at - 12) break;
        const auto* covered = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, covered, length + 4));
        const size_t crcAt = at + 8 + length;
        for (size_t k = 0; k < 4; ++k) bytes[crcAt + k] = static_cast<char>(crc >> (24 - 8 * k));
        at = crcAt + 4;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FixChunkCrcs(bytes);
    const std::string path =
        vorn::fuzz::WriteScratchFile("input.png", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    platform::gfx::Image image;
    platform::gfx::ReadPng(path, image);
    return 0;
}
