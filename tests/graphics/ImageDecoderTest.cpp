/*
 * Tests CPNGDecoder and CJPEGDecoder on files made by the fixture encoders, describing each
 * decoded ImageBuffer as its size followed by hex ARGB pixels, one line per row. For PNG it checks
 * that every colour type and bit depth comes out as ARGB, that interlaced and straight files give
 * the same pixels, and that the size can be read from the header alone. It also checks that every
 * truncated or damaged file fails and leaves the buffer empty, that a chunk length far past the
 * file's end does not make the decoder take that memory, and that 16384 is the largest side
 * accepted. For JPEG, baseline, progressive and grey files must decode opaque within a small
 * tolerance, CMYK is refused, truncation never crashes, and sides above 16384 fail.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "graphics/JPEGDecoder.h"
#include "graphics/PNGDecoder.h"
#include "tests/graphics/ImageFixtures.h"

using namespace vorn::misc::imagelib;
using vorn::test::EncodeJpeg;
using vorn::test::EncodePng;
using vorn::test::JpegSpec;
using vorn::test::PngSpec;

namespace {

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The same text form as the GIF tests use: "WxH", then a line per row of space-separated hex
// pixels.
std::string Describe(const ImageBuffer& image)
{
    std::ostringstream out;
    out << image.Width << "x" << image.Height << std::hex;
    for (int i = 0; i < image.Width * image.Height; ++i) out << (i % image.Width ? " " : "\n") << image.Pixels[i];
    return out.str();
}

// A 9 x 10 RGBA picture whose every pixel differs, so that a wrongly placed
// interlace pass shows.
PngSpec PatternRgba(bool interlaced)
{
    PngSpec spec;
    spec.width = 9;
    spec.height = 10;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.interlaced = interlaced;
    // Pixel (x, y) is red x*20, green y*20, blue 7 and alpha x+y. The largest values are 160, 180
    // and 17, so no byte overflows and the colour values differ from one pixel to the next.
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < spec.width; ++x)
            row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), 7, uint8_t(x + y)});
        spec.rows.push_back(row);
    }
    return spec;
}

std::string PatternArgb()
{
    ImageBuffer expected;
    expected.Allocate(9, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x)
            expected.Pixels[y * 9 + x] =
                (uint32_t(x + y) << 24) | (uint32_t(x * 20) << 16) | (uint32_t(y * 20) << 8) | 7;
    return Describe(expected);
}

}  // namespace

TEST(PngDecoder, EveryColourTypeComesOutAsArgb)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::string expected;
    };
    // Width is fixed at 2 and the height is the number of rows given.
    auto spec = [](int type, int depth, std::vector<std::vector<uint8_t>> rows) {
        PngSpec s;
        s.width = 2;
        s.height = static_cast<int>(rows.size());
        s.colorType = type;
        s.bitDepth = depth;
        s.rows = rows;
        return s;
    };
    PngSpec palette = spec(PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}, {2, 1}});
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Alpha 128 for entry 0 and 0 for entry 1; entry 2 has no alpha value and stays opaque, so
    // index 1 prints as "ff00".
    palette.transparency = {128, 0};
    // 0x60 is the bit pattern 01 10 00 00, so at 2 bits the first two pixels are indices 1 and 2.
    PngSpec lowPalette = spec(PNG_COLOR_TYPE_PALETTE, 2, {{0x60}});  // indices 1, 2
    lowPalette.palette = {1, 1, 1, 2, 2, 2, 3, 3, 3};

    const Case cases[] = {
        {"rgb", spec(PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}}), "2x1\nff010203 ff040506"},
        {"rgba", spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 0, 4, 5, 6, 200}}), "2x1\n10203 c8040506"},
        {"palette with transparency", palette, "2x2\n80ff0000 ff00\nff0000ff ff00"},
        {"palette of 2 bits", lowPalette, "2x1\nff020202 ff030303"},
        {"grey", spec(PNG_COLOR_TYPE_GRAY, 8, {{0, 0x7F}}), "2x1\nff000000 ff7f7f7f"},
        {"grey of 1 bit", spec(PNG_COLOR_TYPE_GRAY, 1, {{0x40}}), "2x1\nff000000 ffffffff"},
        {"grey with alpha", spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{9, 1, 10, 255}}), "2x1\n1090909 ff0a0a0a"},
        {"16-bit rgb", spec(PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0}}),
         "2x1\nff12569a ffff0080"},
        {"16-bit rgba", spec(PNG_COLOR_TYPE_RGB_ALPHA, 16, {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}}),
         "2x1\n4010203 8050607"},
    };
    for (const Case& c : cases) {
        const std::string file = EncodePng(c.spec);
        CPNGDecoder decoder;
        ImageBuffer image;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), image)) << c.name;
        EXPECT_EQ(Describe(image), c.expected) << c.name;
        // Every colour type reports the same PixelFormat.
        EXPECT_EQ(image.PixelFormat, 3) << c.name;
    }
}

TEST(PngDecoder, InterlacedFileMatchesTheStraightOne)
{
    // The expected text is the same for both, so any misplaced interlace pass changes it.
    for (bool interlaced : {false, true}) {
        const std::string file = EncodePng(PatternRgba(interlaced));
        CPNGDecoder decoder;
        ImageBuffer image;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), image));
        EXPECT_EQ(Describe(image), PatternArgb()) << "interlaced " << interlaced;
    }
}

TEST(PngDecoder, SizeComesFromTheHeaderAlone)
{
    const std::string file = EncodePng(PatternRgba(false));
    // Cut where the image data begins: what comes before it is enough.
    const std::string header = file.substr(0, file.find("IDAT") + 4);
    int width = 0, height = 0;
    CPNGDecoder decoder;
    ASSERT_TRUE(decoder.GetSizeFromMemory(Bytes(header), header.size(), width, height));
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 10);
    ImageBuffer image;
    // The same cut file cannot decode, because the image data is missing.
    EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(header), header.size(), image));
}

TEST(PngDecoder, TruncatedAndDamagedFilesFail)
{
    const std::string file = EncodePng(PatternRgba(true));
    // Every strict prefix must fail, with the buffer left at width 0 and no pixels.
    for (size_t length = 0; length < file.size(); ++length) {
        CPNGDecoder decoder;
        ImageBuffer image;
        EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(file), length, image)) << length;
        EXPECT_EQ(image.Width, 0);
        EXPECT_EQ(image.Pixels, nullptr);
    }
    std::string damaged = file;
    damaged[40] ^= 0x55;  // inside the image data: its checksum no longer matches
    CPNGDecoder decoder;
    ImageBuffer image;
    EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(damaged), damaged.size(), image));
    // A null pointer with a length of 0 is refused.
    EXPECT_FALSE(decoder.DecodeFromMemory(nullptr, 0, image));
}

// A chunk whose length claims far more than the file holds fails the file
// without the decoder taking that memory: each case decodes in a child, which
// tells how much its peak resident size grew.
TEST(PngDecoder, AChunkClaimingMoreThanTheFileTakesNoMemoryForIt)
{
    const std::string file = EncodePng(PatternRgba(false));
    // The 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC) is 33 bytes.
    const std::string header = file.substr(0, 33);  // the signature and IHDR
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf"}) {
        // The length field claims about 2 GiB, yet only 64 bytes follow the chunk type.
        const std::string damaged = header + std::string("\x7f\xff\xff\xff", 4) + type + std::string(64, 'x');
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        // Peak resident size can only grow during a process's life, so each case runs in a fresh
        // child to be measured on its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            CPNGDecoder decoder;
            ImageBuffer image;
            int width = 0, height = 0;
            const bool decoded = decoder.GetSizeFromMemory(Bytes(damaged), damaged.size(), width, height) ||
                                 decoder.DecodeFromMemory(Bytes(damaged), damaged.size(), image);
            getrusage(RUSAGE_SELF, &after);
            // A successful decode is sent as -1; otherwise the growth in peak resident size, which
            // getrusage reports in KiB on Linux.
            const long grown = decoded ? -1 : after.ru_maxrss - before.ru_maxrss;
            (void)!write(pipe[1], &grown, sizeof grown);
            // _exit ends the child without running the test framework's exit handling.
            _exit(0);
        }
        close(pipe[1]);
        // -2 stays only if nothing arrives; a short read, for example from a child that crashed,
        // sets told to false.
        long grownKb = -2;
        const bool told = read(pipe[0], &grownKb, sizeof grownKb) == sizeof grownKb;
        close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(told) << type << ": the child ended with status " << status;
        EXPECT_NE(grownKb, -1) << type << ": the damaged file decoded";
        // The limit is 64 MiB, far less than the size the chunk claims.
        EXPECT_LT(grownKb, 64 * 1024) << type << ": the peak grew by " << grownKb << " KiB";
    }
}

TEST(PngDecoder, SidesAbove16384FailAndUpTo16384Decode)
{
    struct Case {
        int width, height;
        bool ok;
    } const cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 20000, false}};
    for (const Case& c : cases) {
        PngSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.colorType = PNG_COLOR_TYPE_GRAY;
        spec.rows.assign(c.height, std::vector<uint8_t>(c.width, 0x11));
        const std::string file = EncodePng(spec);
        CPNGDecoder decoder;
        ImageBuffer image;
        int width = 0, height = 0;
        EXPECT_EQ(decoder.DecodeFromMemory(Bytes(file), file.size(), image), c.ok) << c.width << "x" << c.height;
        // Reading the size alone must accept and refuse the same sizes as decoding.
        EXPECT_EQ(decoder.GetSizeFromMemory(Bytes(file), file.size(), width, height), c.ok);
        if (c.ok) {
            // Every sample is 0x11, so the last pixel being opaque grey 0x11 shows that the whole
            // image was decoded.
            EXPECT_EQ(image.Pixels[c.width * c.height - 1], 0xFF111111u);
        }
    }
}

namespace {

JpegSpec Blocks(int components, bool progressive)
{
    // 16 x 16: four flat 8 x 8 blocks, which survive compression almost exactly.
    static const uint8_t kColours[4][4] = {{250, 10, 10, 0}, {10, 250, 10, 0}, {10, 10, 250, 0}, {128, 128, 128, 0}};
    JpegSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.components = components;
    spec.progressive = progressive;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Quadrant index (y / 8) * 2 + x / 8 gives top left 0, top right 1, bottom left 2 and
            // bottom right 3.
            const uint8_t* c = kColours[(y / 8) * 2 + x / 8];
            // Grey takes only the first channel: 250, 10, 10 and 128, matching the grey corner
            // values.
            if (components == 1) spec.samples.push_back(c[0]);
            else
                for (int i = 0; i < components; ++i) spec.samples.push_back(c[i]);
        }
    return spec;
}

bool Near(uint32_t pixel, uint32_t expected)
{
    // Each of the four bytes may differ by at most 6, to allow for JPEG compression losses.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
        if (std::abs(a - b) > 6) return false;
    }
    return true;
}

}  // namespace

TEST(JpegDecoder, BaselineProgressiveAndGreyDecodeOpaque)
{
    struct Case {
        const char* name;
        JpegSpec spec;
        uint32_t corners[4];  // top left, top right, bottom left, bottom right
    } const cases[] = {
        {"baseline", Blocks(3, false), {0xFFFA0A0A, 0xFF0AFA0A, 0xFF0A0AFA, 0xFF808080}},
        {"progressive", Blocks(3, true), {0xFFFA0A0A, 0xFF0AFA0A, 0xFF0A0AFA, 0xFF808080}},
        {"grey", Blocks(1, false), {0xFFFAFAFA, 0xFF0A0A0A, 0xFF0A0A0A, 0xFF808080}},
    };
    for (const Case& c : cases) {
        const std::string file = EncodeJpeg(c.spec);
        CJPEGDecoder decoder;
        ImageBuffer image;
        ASSERT_TRUE(decoder.DecodeFromMemory(Bytes(file), file.size(), image)) << c.name;
        ASSERT_EQ(image.Width, 16);
        ASSERT_EQ(image.Height, 16);
        // Samples (2, 2), (13, 2), (2, 13) and (13, 13), inside each block and away from the edges
        // where neighbouring blocks blend.
        const uint32_t got[4] = {image.Pixels[2 * 16 + 2], image.Pixels[2 * 16 + 13], image.Pixels[13 * 16 + 2],
                                 image.Pixels[13 * 16 + 13]};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(got[i], c.corners[i])) << c.name << " corner " << i << ": " << std::hex << got[i];
        int width = 0, height = 0;
        EXPECT_TRUE(decoder.GetSizeFromMemory(Bytes(file), file.size(), width, height));
        // 16 x 16 gives 16 * 100 + 16 = 1616.
        EXPECT_EQ(width * 100 + height, 1616);
    }
}

TEST(JpegDecoder, CmykIsRefused)
{
    // Four components, with the fourth channel 0.
    const std::string file = EncodeJpeg(Blocks(4, false));
    CJPEGDecoder decoder;
    ImageBuffer image;
    EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(file), file.size(), image));
    EXPECT_EQ(image.Pixels, nullptr);
}

TEST(JpegDecoder, TruncatedFilesNeverCrashAndAHeaderCutShortFails)
{
    const std::string file = EncodeJpeg(Blocks(3, true));
    // Locates the start-of-scan marker; every prefix that ends at or before it lacks image data.
    const size_t scanStart = file.find("\xFF\xDA");
    ASSERT_NE(scanStart, std::string::npos);
    for (size_t length = 0; length < file.size(); ++length) {
        CJPEGDecoder decoder;
        ImageBuffer image;
        const bool ok = decoder.DecodeFromMemory(Bytes(file), length, image);
        // Cut inside the image data, the rows it holds come out (the rest grey).
        if (length <= scanStart) {
            EXPECT_FALSE(ok) << length;
        }
        // Success and having pixels must always go together.
        EXPECT_EQ(ok, image.Pixels != nullptr);
        if (ok) {
            // A partial decode still keeps the full 16 x 16 size.
            EXPECT_EQ(image.Width * image.Height, 256);
        }
    }
    CJPEGDecoder decoder;
    ImageBuffer image;
    EXPECT_FALSE(decoder.DecodeFromMemory(nullptr, 0, image));
    int width = 0, height = 0;
    // Zero bytes are never enough to read a size.
    EXPECT_FALSE(decoder.GetSizeFromMemory(Bytes(file), 0, width, height));
}

TEST(JpegDecoder, SidesAbove16384Fail)
{
    std::string file = EncodeJpeg(Blocks(3, false));
    const size_t frame = file.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Start of frame: marker, length (2), precision (1), height (2), width (2).
    file[frame + 7] = static_cast<char>(20000 >> 8);
    file[frame + 8] = static_cast<char>(20000 & 0xFF);
    CJPEGDecoder decoder;
    ImageBuffer image;
    int width = 0, height = 0;
    EXPECT_FALSE(decoder.DecodeFromMemory(Bytes(file), file.size(), image));
    // Reading the size alone refuses the same frame.
    EXPECT_FALSE(decoder.GetSizeFromMemory(Bytes(file), file.size(), width, height));
}
