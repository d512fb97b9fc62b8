/*
 * Checks ReadGif against GIF files built by the fixture encoder from a GifSpec, comparing each
 * decoded ImageBuffer as text: the size, then one hex ARGB value per pixel with one line per row.
 * Every decodable case runs twice, into a fresh buffer and into one still holding another
 * picture's pixels, so stale contents cannot pass for decoded ones. Hand-packed LZW codes and cut
 * files show that pixels the reader never reaches come out zero while the read still succeeds.
 * Broken headers must fail and leave Pixels null, and a sweep of every prefix and every single-bit
 * flip must never crash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "graphics/GifReader.h"
#include "tests/graphics/ImageFixtures.h"

using namespace vorn::misc::imagelib;
using vorn::test::EncodeGif;
using vorn::test::GifSpec;
using vorn::test::LzwCodes;
using vorn::test::PackCodes;

namespace {

// Four RGB triples, so index i's colour sits at bytes 3i to 3i+2: index 0 red, 1 green, 2 blue, 3
// white.
const std::vector<uint8_t> kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Each row starts on a new line and pixels within a row are separated by spaces, so a 3 x 2 image
// reads "3x2\nA B C\nD E F". Hex output prints a zero pixel as plain "0".
std::string Describe(const ImageBuffer& image)
{
    std::ostringstream out;
    out << image.Width << "x" << image.Height << std::hex;
    for (int i = 0; i < image.Width * image.Height; ++i) out << (i % image.Width ? " " : "\n") << image.Pixels[i];
    return out.str();
}

// The size is passed explicitly, so embedded zero bytes in hand-made files are read too.
bool Read(const std::string& file, ImageBuffer& image)
{
    return ReadGif(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image);
}

// Folds a failed read into the string "failed", so each case compares against a single expected
// text.
std::string Decode(const std::string& file)
{
    ImageBuffer image;
    if (!Read(file, image)) return "failed";
    return Describe(image);
}

// Decodes into a buffer whose block still holds another picture's pixels.
std::string DecodeIntoUsedBuffer(const std::string& file)
{
    // 8 x 8 is 64 pixels, more than any picture here needs, so the reader reuses this block
    // without clearing it. The expected text matches the fresh decode, so every pixel the reader
    // does not write must be zeroed by the reader itself.
    ImageBuffer image;
    image.Allocate(8, 8);
    std::fill(image.Pixels.get(), image.Pixels.get() + 64, 0xDEADBEEFu);
    if (!Read(file, image)) return "failed";
    return Describe(image);
}

// Indices 0, 1, 2, 3, 3, 0 give the rows red green blue and white white red.
GifSpec ThreeByTwo()
{
    GifSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.globalTable = kFourColours;
    spec.indices = {0, 1, 2, 3, 3, 0};
    return spec;
}

// Where the image data begins in a file made by EncodeGif without a local table.
size_t ImageDataStart(const std::string& file)
{
    // The image descriptor is the ',' separator plus nine bytes (left, top, width, height, flags),
    // so +10 lands on the byte after it, which is the LZW minimum code size when there is no local
    // table.
    return file.find(',') + 10;
}

}  // namespace

TEST(GifReader, VersionsAndColourTables)
{
    GifSpec old = ThreeByTwo();
    old.version = "87a";
    GifSpec local = ThreeByTwo();
    // The global entries appear in no expected pixel, so a passing case shows that the local table
    // took over.
    local.globalTable = {9, 9, 9, 8, 8, 8};
    local.localTable = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    GifSpec transparent = ThreeByTwo();
    // Index 3 pixels then decode to 0 rather than to opaque white.
    transparent.transparent = 3;
    GifSpec wide;  // codes grow past 3 bits and repeat strings (a code equal to the next free one)
    wide.width = 40;
    wide.height = 3;
    wide.globalTable = kFourColours;
    // 40 x 3 is 120 pixels; the first 60 are all index 1, building ever longer strings, and the
    // rest cycle through the four indices in runs of seven.
    for (int i = 0; i < 120; ++i) wide.indices.push_back(i < 60 ? 1 : static_cast<uint8_t>((i / 7) % 4));

    struct Case {
        const char* name;
        GifSpec spec;
        std::string expected;
    } const cases[] = {
        {"89a", ThreeByTwo(), "3x2\nffff0000 ff00ff00 ff0000ff\nffffffff ffffffff ffff0000"},
        {"87a", old, "3x2\nffff0000 ff00ff00 ff0000ff\nffffffff ffffffff ffff0000"},
        {"local table", local, "3x2\nff010101 ff020202 ff030303\nff040404 ff040404 ff010101"},
        {"transparent index", transparent, "3x2\nffff0000 ff00ff00 ff0000ff\n0 0 ffff0000"},
    };
    // Each case is decoded both into a fresh buffer and into a used one.
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(EncodeGif(c.spec)), c.expected) << c.name;
        EXPECT_EQ(DecodeIntoUsedBuffer(EncodeGif(c.spec)), c.expected) << c.name << ", used buffer";
    }

    ImageBuffer image;
    ASSERT_TRUE(Read(EncodeGif(wide), image));
    for (int i = 0; i < 120; ++i) {
        const uint8_t index = wide.indices[i];
        // Opaque alpha in the top byte, then red, green and blue; index 1 gives 0xFF00FF00.
        const uint32_t expected = 0xFF000000u | (kFourColours[index * 3] << 16) | (kFourColours[index * 3 + 1] << 8) |
                                  kFourColours[index * 3 + 2];
        ASSERT_EQ(image.Pixels[i], expected) << i;
    }
}

TEST(GifReader, InterlacedRowsFillInPassOrder)
{
    GifSpec spec;
    spec.width = 2;
    spec.height = 10;
    spec.interlaced = true;
    // Indices reach 9, and a minimum code size of 3 would only cover indices up to 7.
    spec.minimumCodeSize = 4;
    // Entry i is (0, 0, i), so a pixel's low byte names its palette index.
    for (int i = 0; i < 16; ++i) spec.globalTable.insert(spec.globalTable.end(), {0, 0, uint8_t(i)});
    // The n-th row in the file gets colour n.
    for (int n = 0; n < 10; ++n) spec.indices.insert(spec.indices.end(), {uint8_t(n), uint8_t(n)});
    ImageBuffer image;
    ASSERT_TRUE(Read(EncodeGif(spec), image));
    std::vector<int> arrival(10);
    // arrival[n] becomes the image row where the file's n-th row was placed.
    for (int y = 0; y < 10; ++y) arrival[image.Pixels[y * 2] & 0xFF] = y;
    // The four GIF interlace passes place rows 0 and 8 (every 8th from 0), then 4, then 2 and 6
    // (every 4th from 2), then the odd rows 1, 3, 5, 7 and 9.
    EXPECT_EQ(arrival, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

TEST(GifReader, DamagedImageDataLeavesTheUndecodedPixelsZero)
{
    GifSpec noTable = ThreeByTwo();
    noTable.globalTable.clear();
    GifSpec smallTable = ThreeByTwo();
    // Index 0 is red and index 1 green; pixels using indices 2 and 3 stay 0.
    smallTable.globalTable = {255, 0, 0, 0, 255, 0};  // indices 2 and 3 are past it

    // Codes by hand (minimum code size 2: clear 4, end 5, first free 6).
    const GifSpec base = ThreeByTwo();
    const std::string intact = EncodeGif(base);
    const size_t data = ImageDataStart(intact);
    // Keeps the intact header and descriptor, appends the given codes packed at minimum size 2,
    // and ends with the ';' trailer.
    auto withCodes = [&](const std::vector<int>& codes) { return intact.substr(0, data) + PackCodes(codes, 2) + ";"; };
    // With no ';' at the end, the cut leaves the code stream unfinished.
    std::string cut = intact.substr(0, data) + PackCodes(LzwCodes(base.indices, 2), 2);
    // One byte of codes holds the 3-bit clear code, the 3-bit code for index 0 and two stray bits,
    // so only the first pixel decodes, as red.
    cut = cut.substr(0, data + 3);  // the size byte, the block length and one byte of codes

    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    } const cases[] = {
        {"no colour table", EncodeGif(noTable), "3x2\n0 0 0\n0 0 0"},
        {"index past the table", EncodeGif(smallTable), "3x2\nffff0000 ff00ff00 0\n0 0 ffff0000"},
        {"code past the next free one", withCodes({4, 1, 7, 0, 5}), "3x2\nff00ff00 0 0\n0 0 0"},
        {"first code a table entry", withCodes({4, 6, 0, 5}), "3x2\n0 0 0\n0 0 0"},
        {"end code early", withCodes({4, 0, 5, 1, 1}), "3x2\nffff0000 0 0\n0 0 0"},
        {"data ends early", cut, "3x2\nffff0000 0 0\n0 0 0"},
        {"no image data", intact.substr(0, data), "3x2\n0 0 0\n0 0 0"},
        {"minimum code size 12", intact.substr(0, data) + "\x0C\x01\x00\x00;", "3x2\n0 0 0\n0 0 0"},
        {"more pixels than the image", withCodes({4, 0, 1, 2, 3, 3, 0, 1, 2, 3, 5}),
         "3x2\nffff0000 ff00ff00 ff0000ff\nffffffff ffffffff ffff0000"},
    };
    // Damaged data still succeeds, so both the fresh and the used buffer must show the same
    // zero-filled tail.
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.file), c.expected) << c.name;
        EXPECT_EQ(DecodeIntoUsedBuffer(c.file), c.expected) << c.name << ", used buffer";
    }
}

TEST(GifReader, BrokenHeadersFail)
{
    const std::string good = EncodeGif(ThreeByTwo());
    // The width is stored little-endian at descriptor offsets 5 and 6.
    const size_t descriptor = good.find(',');
    std::string zeroWidth = good;
    zeroWidth[descriptor + 5] = zeroWidth[descriptor + 6] = 0;
    std::string huge = good;
    // 20000 is above the 16384 limit on a side.
    huge[descriptor + 5] = static_cast<char>(20000 & 0xFF);
    huge[descriptor + 6] = static_cast<char>(20000 >> 8);
    struct Case {
        const char* name;
        std::string file;
    } const cases[] = {
        {"empty", ""},
        {"not a gif", "GIF90a" + good.substr(6)},
        {"tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x10\x20\x30", 21)},
        {"screen cut short", good.substr(0, 9)},
        {"colour table cut short", good.substr(0, 15)},
        {"no image", good.substr(0, 13 + 12) + ";"},
        {"ends before an image", good.substr(0, descriptor)},
        {"descriptor cut short", good.substr(0, descriptor + 7)},
        {"unknown block", good.substr(0, descriptor) + "\x42"},
        {"extension cut short", good.substr(0, 13 + 12) + "!\xFF\x0B" + "NETS"},
        {"zero width", zeroWidth},
        {"side above 16384", huge},
    };
    // Each case gets a fresh buffer, so a null Pixels shows that a failed read leaves nothing
    // allocated.
    for (const Case& c : cases) {
        ImageBuffer image;
        EXPECT_FALSE(Read(c.file, image)) << c.name;
        EXPECT_EQ(image.Pixels, nullptr) << c.name;
    }
}

TEST(GifReader, EveryPrefixAndByteFlipIsSafe)
{
    GifSpec spec = ThreeByTwo();
    // Transparency and interlacing are switched on so that the sweep also runs through those
    // paths.
    spec.transparent = 1;
    spec.interlaced = true;
    const std::string file = EncodeGif(spec);
    // Only the absence of a crash is checked here; the result of each prefix read is ignored.
    for (size_t length = 0; length <= file.size(); ++length) {
        ImageBuffer image;
        Read(file.substr(0, length), image);
    }
    for (size_t i = 0; i < file.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = file;
            flipped[i] ^= static_cast<char>(1 << bit);
            ImageBuffer image;
            // A flipped file may still decode, but a successful read must always hand back pixels.
            if (Read(flipped, image)) {
                EXPECT_NE(image.Pixels, nullptr);
            }
        }
}
