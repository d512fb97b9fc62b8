/*
 * Checks that ReadPng rejects files whose header or chunk lengths claim more than the file or
 * memory holds, and truncated files, without throwing or changing the output image. It also checks
 * that sides up to 16384 still read back. Small files are built by hand with big-endian fields and
 * a CRC per chunk; larger ones come from WritePng and are then cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/PngFile.h"
#include "tests/support/TempFolder.h"

using namespace platform::gfx;
using namespace vorn::test;

// A reader that trusts a file's claimed size asks for gigabytes: under
// AddressSanitizer such a request ends the program before memory is touched.
extern "C" const char* __asan_default_options()
{
    // A buffer of 16385 × 16385 32-bit pixels is 1,073,872,900 bytes, just over this 1024 MiB cap,
    // so the smaller claimed side also trips it if a reader allocates for it.
    return "max_allocation_size_mb=1024";
}

namespace {

void PutU32(std::string& out, uint32_t v)
{
    // Highest byte first, as PNG stores integers: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only then; this is the bitwise CRC-32 that PNG chunks carry.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data, while the length before it counts the data alone; the
    // three chunks give 8 + 25 + 23 + 12 = 68 bytes.
    const std::string typed = type + data;
    out += typed;
    PutU32(out, Crc32(typed));
}

// A well-formed RGBA header claiming width x height, a few bytes of image
// data and the end: 68 bytes.
std::string TinyPngClaiming(uint32_t width, uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, width);
    PutU32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01\x00\x00", 11));
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

TEST(PngFile, HugeClaimedSizesAndTruncatedFilesFailWithoutAllocatingThem)
{
    TempFolder folder;
    Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = {0xFF123456u};
    const Image before = image;
    for (const uint32_t side : {30000u, 16385u}) {
        const std::string file = TinyPngClaiming(side, side);
        EXPECT_EQ(file.size(), 68u);
        // Starts true, so the next check passes only if ReadPng ran and returned false.
        bool read = true;
        EXPECT_NO_THROW(read = ReadPng(folder.Write("huge.png", file), image)) << side;
        EXPECT_FALSE(read) << side;
    }
    EXPECT_NO_THROW(EXPECT_FALSE(ReadPng(folder.Write("wide.png", TinyPngClaiming(30000, 1)), image)));
    EXPECT_EQ(image.pixels, before.pixels);
    EXPECT_EQ(image.width, 1u);

    Image noise;
    noise.width = 64;
    noise.height = 64;
    for (uint32_t i = 0; i < 64 * 64; ++i) noise.pixels.push_back(i * 2654435761u);
    ASSERT_TRUE(WritePng(folder.File("whole.png"), noise, true));
    const std::string whole = ReadFileBytes(folder.File("whole.png"));
    for (const size_t length : {whole.size() / 2, whole.size() - 13, size_t(40)})
        EXPECT_FALSE(ReadPng(folder.Write("cut.png", whole.substr(0, length)), image)) << length;
    EXPECT_EQ(image.pixels, before.pixels);
    // A chunk whose length claims 2 GiB in a file of a hundred bytes.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf"}) {
        // The first 33 bytes are the signature and the IHDR chunk; 0x7fffffff follows as the next
        // chunk's length, so the file is 105 bytes long.
        const std::string claiming = TinyPngClaiming(2, 2).substr(0, 33) + std::string("\x7f\xff\xff\xff", 4) + type +
                                     std::string(64, 'x');
        EXPECT_FALSE(ReadPng(folder.Write("claiming.png", claiming), image)) << type;
    }
    EXPECT_EQ(image.pixels, before.pixels);
}

TEST(PngFile, SidesUpToTheLargestSurfaceAreRead)
{
    TempFolder folder;
    struct Case {
        uint32_t width, height;
        bool read;
    } cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const Case& c : cases) {
        Image image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(size_t(c.width) * c.height, 0xFF204060u);
        const std::string path = folder.File("side.png");
        ASSERT_TRUE(WritePng(path, image, true));
        Image read;
        EXPECT_EQ(ReadPng(path, read), c.read) << c.width << "x" << c.height;
        if (c.read) {
            EXPECT_EQ(read.pixels, image.pixels) << c.width << "x" << c.height;
        }
    }
}
