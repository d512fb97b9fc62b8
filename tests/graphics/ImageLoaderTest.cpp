/*
 * Checks LoadImageFile and GetImageSize against files written into temporary folders: which file a
 * path without extension finds, how the extension picks the decoder, how a mask file's blue
 * channel becomes alpha, which formats report a size alone, which failures write a log line, and
 * that two threads can load at once. The helpers make pictures whose size identifies the file that
 * was read, and Loaded folds each outcome into one string such as "3x3" or "failed", so every
 * check is a single comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/LogClient.h"
#include "graphics/ImageLoader.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/support/TempFolder.h"

using namespace vorn::misc::imagelib;
using vorn::test::TempFolder;

namespace {

// The loader takes wide paths while TempFolder gives UTF-8 ones.
std::wstring Wide(const std::string& s)
{
    return platform::Utf8ToWide(s);
}

// Pictures that tell apart which file was read by their size.
std::string Png(int width, int height, uint32_t colour = 0xFF102030)
{
    // Every pixel has the same colour; EncodePngArgb drops its alpha byte, so the file is opaque
    // RGB.
    return vorn::test::EncodePngArgb(width, height, std::vector<uint32_t>(size_t(width) * height, colour));
}

std::string Jpeg(int width, int height)
{
    vorn::test::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.samples.assign(size_t(width) * height * 3, 200);
    return vorn::test::EncodeJpeg(spec);
}

std::string Gif(int width, int height)
{
    vorn::test::GifSpec spec;
    spec.width = width;
    spec.height = height;
    // Two palette entries, (1,2,3) and (4,5,6); every index is 1, so each pixel is 4,5,6, and a
    // mask made from this GIF has blue 6, the 0x06 alpha the mask test expects.
    spec.globalTable = {1, 2, 3, 4, 5, 6};
    spec.indices.assign(size_t(width) * height, 1);
    return vorn::test::EncodeGif(spec);
}

std::string Loaded(const std::wstring& path, bool mask = false)
{
    ImageBuffer image;
    if (!LoadImageFile(path, image, mask)) return "failed";
    return std::to_string(image.Width) + "x" + std::to_string(image.Height);
}

// Log lines of the "misc" channel at level 30 while the object lives.
class MiscErrors {
public:
    MiscErrors()
    {
        // Replaces any observer on the log singleton; the lambda captures this, so the destructor
        // clears the observer before m_Lines is destroyed.
        vorn::core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                if (channel == L"misc" && level == vorn::core::CLogClient::Error) m_Lines.push_back(text);
            });
    }
    ~MiscErrors() { vorn::core::CLogClient::Instance().SetObserver(nullptr); }
    const std::vector<std::wstring>& Lines() const { return m_Lines; }

private:
    std::vector<std::wstring> m_Lines;
};

}  // namespace

TEST(ImageLoader, PathWithoutExtensionProbesPngJpgGifTgaInOrder)
{
    TempFolder tmp;
    // Files arrive from the last format in the probe order to the first, so each new one must win
    // over those already there: the .tga, holding GIF bytes and loading anyway, gives 4x4 until
    // the .gif appears, and so on up to the .png.
    tmp.Write("images/bg.tga", Gif(4, 4));
    const std::wstring bg = Wide(tmp.File("images")) + L"\\bg";
    EXPECT_EQ(Loaded(bg), "4x4");
    tmp.Write("images/bg.gif", Gif(3, 3));
    EXPECT_EQ(Loaded(bg), "3x3");
    tmp.Write("images/bg.jpg", Jpeg(2, 2));
    EXPECT_EQ(Loaded(bg), "2x2");
    tmp.Write("images/bg.png", Png(1, 1));
    EXPECT_EQ(Loaded(bg), "1x1");
    EXPECT_EQ(Loaded(Wide(tmp.File("images/nothing"))), "failed");
}

TEST(ImageLoader, ExtensionChoosesTheDecoderIgnoringCase)
{
    TempFolder tmp;
    // Extension case is ignored and a .tga holding GIF bytes still loads, while the 21-byte
    // targa.tga is expected to fail; PNG bytes under .jpg fail because the extension alone picks
    // the decoder, and .bmp and .jpeg are not accepted.
    struct Case {
        const char* file;
        std::string bytes;
        const char* expected;
    } const cases[] = {
        {"a.PNG", Png(5, 1), "5x1"},
        {"b.Jpg", Jpeg(1, 5), "1x5"},
        {"c.GIF", Gif(2, 3), "2x3"},
        {"gif.tga", Gif(3, 2), "3x2"},
        {"targa.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x10\x20\x30", 21), "failed"},
        {"png.jpg", Png(1, 1), "failed"},
        {"d.bmp", Png(1, 1), "failed"},
        {"e.jpeg", Jpeg(1, 1), "failed"},
    };
    for (const Case& c : cases) {
        tmp.Write(c.file, c.bytes);
        EXPECT_EQ(Loaded(Wide(tmp.File(c.file))), c.expected) << c.file;
    }
}

TEST(ImageLoader, AlphaComesFromTheMasksBlueChannel)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        uint32_t alpha;
    };
    const std::string image = Png(2, 2, 0xFF112233);
    // The expected alpha is the mask's blue byte: 0xFF0000AB gives 0xAB and 0xFFFFFF40 gives 0x40,
    // so red and green do not count. _bg wins over bg_, mask names match in any case and any
    // accepted extension, names only near the pattern are ignored, and a mask of another size or
    // one that fails to decode leaves the image opaque while the load still succeeds.
    const Case cases[] = {
        {"prefix mask", {{"bg.png", image}, {"_bg.png", Png(2, 2, 0xFF0000AB)}}, 0xAB},
        {"suffix mask", {{"bg.png", image}, {"bg_.png", Png(2, 2, 0xFFFFFF40)}}, 0x40},
        {"prefix wins",
         {{"bg.png", image}, {"_bg.png", Png(2, 2, 0xFF000010)}, {"bg_.png", Png(2, 2, 0xFF000020)}},
         0x10},
        {"gif mask of a jpeg", {{"bg.jpg", Jpeg(2, 2)}, {"_bg.gif", Gif(2, 2)}}, 0x06},
        {"mask of another size", {{"bg.png", image}, {"_bg.png", Png(3, 2, 0xFF000010)}}, 0xFF},
        {"mask named in another case", {{"bg.png", image}, {"_BG.Png", Png(2, 2, 0xFF000033)}}, 0x33},
        {"suffix mask read as targa", {{"bg.png", image}, {"bg_.tga", Gif(2, 2)}}, 0x06},
        {"only names near a mask's",
         {{"bg.png", image},
          {"_bg.png.old", Png(2, 2, 0xFF000010)},
          {"_bgx.png", Png(2, 2, 0xFF000010)},
          {"bg__.png", Png(2, 2, 0xFF000010)},
          {"_bg.bmp", Png(2, 2, 0xFF000010)}},
         0xFF},
        {"no mask", {{"bg.png", image}}, 0xFF},
        {"broken mask", {{"bg.png", image}, {"_bg.png", "not a png"}}, 0xFF},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so mask files from one case cannot be found by the next.
        TempFolder tmp;
        for (const auto& [name, bytes] : c.files) tmp.Write(name, bytes);
        ImageBuffer withMask, without;
        ASSERT_TRUE(LoadImageFile(Wide(tmp.File(c.files[0].first)), withMask, true)) << c.name;
        ASSERT_TRUE(LoadImageFile(Wide(tmp.File(c.files[0].first)), without, false)) << c.name;
        // Both loads are 2 x 2, hence four pixels; with a mask only the top byte may differ from
        // the unmasked load.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(without.Pixels[i] >> 24, 0xFFu) << c.name;
            EXPECT_EQ(withMask.Pixels[i], (c.alpha << 24) | (without.Pixels[i] & 0xFFFFFF)) << c.name << " " << i;
        }
    }
}

TEST(ImageLoader, SizeAloneForPngAndJpegOnly)
{
    TempFolder tmp;
    tmp.Write("a.png", Png(7, 3));
    tmp.Write("b.jpg", Jpeg(3, 7));
    tmp.Write("c.gif", Gif(2, 2));
    tmp.Write("d.tga", Gif(2, 2));
    struct Case {
        const char* path;
        bool ok;
        int width, height;
    } const cases[] = {{"a.png", true, 7, 3},  {"a", true, 7, 3},      {"b.jpg", true, 3, 7},
                       {"c.gif", false, 0, 0}, {"d.tga", false, 0, 0}, {"e.png", false, 0, 0}};
    // Only PNG and JPEG give a size, and "a" finds a.png by probing; GIF, TGA and a missing file
    // must return false and leave the outputs at their starting 0.
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(GetImageSize(Wide(tmp.File(c.path)), width, height), c.ok) << c.path;
        EXPECT_EQ(width, c.width) << c.path;
        EXPECT_EQ(height, c.height) << c.path;
    }
}

TEST(ImageLoader, UnreadableFilesFailWithALogLineExceptGif)
{
    TempFolder tmp;
    // Creates a folder named folder.png, whose open fails with a different message from a missing
    // file.
    tmp.Write("folder.png/inside.txt", "x");
    MiscErrors errors;
    EXPECT_EQ(Loaded(Wide(tmp.File("missing.png"))), "failed");
    EXPECT_EQ(Loaded(Wide(tmp.File("folder.png"))), "failed");
    // The missing GIF fails without a log line, hence only two expected lines.
    EXPECT_EQ(Loaded(Wide(tmp.File("missing.gif"))), "failed");
    const std::vector<std::wstring> expected = {
        L"Cannot open file '" + Wide(tmp.File("missing.png")) + L"', error: No such file or directory",
        L"Cannot open file '" + Wide(tmp.File("folder.png")) + L"', error: Not a regular file",
    };
    EXPECT_EQ(errors.Lines(), expected);
}

TEST(ImageLoader, TwoThreadsDecodeAtTheSameTime)
{
    TempFolder tmp;
    tmp.Write("a.png", Png(6, 5));
    tmp.Write("_a.png", Png(6, 5, 0xFF000080));
    tmp.Write("b.jpg", Jpeg(5, 6));
    tmp.Write("c.gif", Gif(4, 4));
    const std::wstring paths[] = {Wide(tmp.File("a")), Wide(tmp.File("b")), Wide(tmp.File("c")),
                                  Wide(tmp.File("missing"))};
    const std::string expected[] = {"6x5", "5x6", "4x4", "failed"};
    std::vector<std::string> results[2];
    auto work = [&](std::vector<std::string>& out) {
        for (int round = 0; round < 20; ++round)
            for (const std::wstring& path : paths) out.push_back(Loaded(path, true));
    };
    // The main thread runs the same work as the second one, each into its own vector; 20 rounds of
    // 4 paths give 80 results, the i-th matching expected[i % 4].
    std::thread other(work, std::ref(results[1]));
    work(results[0]);
    other.join();
    for (const auto& list : results) {
        ASSERT_EQ(list.size(), 80u);
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], expected[i % 4]) << i;
    }
}
