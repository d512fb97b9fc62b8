#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LogClient.h"
#include "graphics/DecodeAhead.h"
#include "graphics/ImageLoader.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/support/TempFolder.h"

using namespace vorn::misc::imagelib;
using vorn::test::TempFolder;

namespace {

std::wstring Wide(const std::string& s)
{
    return platform::Utf8ToWide(s);
}

std::string Png(int width, int height, uint32_t colour)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour + uint32_t(i);
    return vorn::test::EncodePngArgb(width, height, pixels);
}

std::string Jpeg(int width, int height)
{
    vorn::test::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    for (size_t i = 0; i < size_t(width) * height * 3; ++i) spec.samples.push_back(uint8_t(i * 7));
    return vorn::test::EncodeJpeg(spec);
}

std::vector<uint32_t> Pixels(const ImageBuffer& image)
{
    return std::vector<uint32_t>(image.Pixels.get(), image.Pixels.get() + size_t(image.Width) * image.Height);
}

// Every log line while the object lives.
class LogLines {
public:
    LogLines()
    {
        vorn::core::CLogClient::Instance().SetObserver(
            [this](const std::wstring&, int, const std::wstring& text) { m_Lines.push_back(text); });
    }
    ~LogLines() { vorn::core::CLogClient::Instance().SetObserver(nullptr); }
    const std::vector<std::wstring>& Lines() const { return m_Lines; }

private:
    std::vector<std::wstring> m_Lines;
};

}  // namespace

TEST(DecodeAhead, GivesEachPictureOnceAsTheLoaderDecodesIt)
{
    TempFolder tmp;
    std::vector<std::wstring> files;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "p" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".png");
        tmp.Write(name, i % 3 == 0 ? Jpeg(9 + i, 7) : Png(7, 5 + i, 0xFF102030u * uint32_t(i + 1)));
        files.push_back(Wide(tmp.File(name)));
    }
    // The one without extension is found as the loader finds it; a file listed twice counts once.
    tmp.Write("bare.png", Png(3, 4, 0xFF445566));
    files.push_back(Wide(tmp.File("bare")));
    files.push_back(files.front());
    // Whatever the helpers have reached when a picture is asked for, in any
    // order and with none at all, the pictures are the loader's own.
    for (const unsigned helpers : {0u, 1u, 4u}) {
        CDecodeAhead ahead(files, helpers);
        EXPECT_LE(ahead.HelperCount(), helpers);
        for (size_t n = 0; n + 1 < files.size(); ++n) {
            const std::wstring& file = files[(n * 5) % (files.size() - 1)];
            ImageBuffer taken, own;
            ASSERT_TRUE(ahead.Take(file, taken)) << helpers;
            ASSERT_TRUE(LoadImageInto(file, own));
            EXPECT_EQ(taken.Width, own.Width);
            EXPECT_EQ(taken.Height, own.Height);
            EXPECT_EQ(Pixels(taken), Pixels(own));
            EXPECT_FALSE(ahead.Take(file, taken)) << "asked for again";
            ahead.GiveBack(std::move(taken));
        }
        ImageBuffer other;
        EXPECT_FALSE(ahead.Take(Wide(tmp.File("not listed.png")), other));
    }
}

TEST(DecodeAhead, LeavesToTheLoaderWhatItWouldReportOrMask)
{
    TempFolder tmp;
    tmp.Write("masked.png", Png(2, 2, 0xFF112233));
    tmp.Write("_masked.png", Png(2, 2, 0xFF000040));
    tmp.Write("picture.gif", std::string("GIF89a"));
    tmp.Write("broken.png", "not a png");
    tmp.Write("folder.jpg/inside.txt", "x");
    const std::vector<std::wstring> files = {Wide(tmp.File("masked.png")), Wide(tmp.File("picture.gif")),
                                             Wide(tmp.File("broken.png")), Wide(tmp.File("missing.png")),
                                             Wide(tmp.File("folder.jpg"))};
    LogLines log;
    {
        CDecodeAhead ahead(files, 3);
        for (const std::wstring& file : files) {
            ImageBuffer image;
            EXPECT_FALSE(ahead.Take(file, image)) << platform::WideToUtf8(file);
        }
    }
    // The loader alone says why such a picture fails, once.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DecodeAhead, EndsWithPicturesNeverAskedFor)
{
    TempFolder tmp;
    std::vector<std::wstring> files;
    for (int i = 0; i < 6; ++i) {
        tmp.Write("p" + std::to_string(i) + ".png", Png(64, 64, 0xFF000000u + uint32_t(i)));
        files.push_back(Wide(tmp.File("p" + std::to_string(i) + ".png")));
    }
    CDecodeAhead ahead(files, 2);
    ImageBuffer image;
    EXPECT_TRUE(ahead.Take(files[3], image));
    EXPECT_EQ(image.Width, 64);
}

// What the helpers hold (the files they read, the pictures under way as their
// headers size them, those decoded and not given back, the blocks kept for
// reuse) stays within the bound, whatever it is and however many helpers run.
// A picture past the bound on its own, and one whose header cannot be read,
// are left to the loader; every picture taken is the loader's own.
TEST(DecodeAhead, HoldsNoMoreThanItsBoundPicturesUnderWayIncluded)
{
    TempFolder tmp;
    constexpr int kSide = 64;
    constexpr size_t kPicture = size_t(kSide) * kSide * 4;
    std::vector<std::wstring> files;
    size_t largestFile = 0;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        tmp.Write(name, bytes);
        files.push_back(Wide(tmp.File(name)));
        largestFile = std::max(largestFile, bytes.size());
    };
    for (int i = 0; i < 6; ++i) {
        add("p" + std::to_string(i) + ".png", Png(kSide, kSide, 0xFF000000u + uint32_t(i) * 0x10000u));
        if (i == 2) add("large.png", Png(2 * kSide, 2 * kSide, 0xFF808080u));
    }
    add("cut.png", Png(kSide, kSide, 0xFF112233u).substr(0, 20));
    const std::wstring large = Wide(tmp.File("large.png")), cut = Wide(tmp.File("cut.png"));
    const size_t one = kPicture + largestFile;

    struct Case {
        const char* name;
        size_t bound;
        bool everyPictureAhead;  // all but the cut one
    } const cases[] = {
        {"less than one picture", kPicture - 1, false},
        {"two pictures", 2 * one, false},
        {"the default", CDecodeAhead::kDefaultMaxHeldBytes, true},
    };
    for (const Case& c : cases) {
        for (const unsigned helpers : {0u, 1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", helpers: " + std::to_string(helpers));
            CDecodeAhead ahead(files, helpers, c.bound);
            size_t taken = 0;
            for (const std::wstring& file : files) {
                ImageBuffer picture, own;
                const bool fromAhead = ahead.Take(file, picture);
                const bool loads = LoadImageInto(file, own);
                EXPECT_EQ(loads, file != cut);
                if (!fromAhead) continue;
                ++taken;
                EXPECT_NE(file, cut);
                EXPECT_TRUE(file != large || 4 * kPicture + largestFile <= c.bound) << "larger than the bound";
                EXPECT_EQ(Pixels(picture), Pixels(own));
                ahead.GiveBack(std::move(picture));
            }
            EXPECT_LE(ahead.PeakHeldBytes(), c.bound);
            if (c.bound < kPicture) {
                EXPECT_EQ(taken, 0u);
            }
            if (c.everyPictureAhead) {
                EXPECT_EQ(taken, files.size() - 1);
                EXPECT_GE(ahead.PeakHeldBytes(), 4 * kPicture);
            }
        }
    }
}
