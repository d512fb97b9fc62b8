/*
 * Tests the XML writer and its element helper: the exact layout with and without the declaration,
 * the value formatters, escaping of wide and UTF-8 text, text spanning several buffer chunks, and
 * saving to disk. Escaping is checked twice: against literal expected bytes, and by parsing the
 * writer's output back through CSettings::ParseXml and comparing the attribute text. Float output
 * is compared with snprintf under all four rounding modes. Saving is checked for a good write, a
 * missing folder with its one warning, and a write cut short by a file-size limit.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"

using namespace vorn::misc;

namespace {
// The declaration that a writer built with default arguments starts with; whole expected texts are
// built on it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

TEST(XmlWriter, ExactLayout)
{
    CXmlWriter writer;
    {
        // Per the expected text, an element with a child opens as "<A b=\"1\" >" and closes with
        // "</A>", and a childless one closes as "<C />"; GetText is read only after the braces
        // have ended both elements.
        CXmlElement a(writer, "A");
        a.Attr("b", "1");
        CXmlElement c(a, "C");
    }
    EXPECT_EQ(writer.GetText(), kDecl + "<A b=\"1\" >\n<C />\n</A>\n");

    // Passing false drops the declaration, as the expected text without kDecl shows.
    CXmlWriter bare(false);
    {
        CXmlElement e(bare, "E");
        e.Attr("t", true);
        e.Attr("i", -3);
        e.Attr("f", 1.5f);
        e.Flush();
        // The second Flush adds nothing: the expected text holds a single tag.
        e.Flush();
    }
    // Bools are written as true/false, ints in decimal, and 1.5f with three decimals.
    EXPECT_EQ(bare.GetText(), "<E t=\"true\" i=\"-3\" f=\"1.500\" />\n");
    // A writer constructed with (true, false) that has nothing written holds only the declaration.
    EXPECT_EQ(CXmlWriter(true, false).GetText(), kDecl);
}

TEST(XmlWriter, ValueFormats)
{
    // Floats keep three decimals unless the fraction times 1000 is exactly zero, so 3.0f gives
    // "3", while 0.0001f (fraction 0.1) keeps "0.000"; a colour is written as a signed 32-bit
    // integer, so one with every component 255 gives -1.
    struct Case {
        std::string actual, expected;
    } cases[] = {
        {XmlFormatFloat(0.0001f), "0.000"},
        {XmlFormatFloat(-1.25f), "-1.250"},
        {XmlFormatFloat(3.0f), "3"},
        {XmlFormatFloat(-0.0f), "-0"},
        {XmlFormatFloat(2.0005f), "2.000"},
        {XmlFormatVector(Vector<float>(1.5f, 2.0f)), "1.500 2"},
        {XmlFormatRect(Rect<float>(0, 1, 2.25f, 3)), "0 1 2.250 3"},
        {XmlFormatPoly(Poly4FromRect(Rect<float>(0, 0, 1, 1))), "0 0 1 0 1 1 0 1"},
        {XmlFormatColor(vorn::graphics::Color(255, 255, 255, 255)), "-1"},
        {XmlFormatColor(vorn::graphics::Color(255, 0, 0, 0)), "16711680"},
        {XmlFormatColor(vorn::graphics::Color(0, 0, 0, 255)), "-16777216"},
        {XmlFormatInt(-7), "-7"},
        {XmlFormatBool(false), "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The digits of every float, in each rounding mode, are printf's: its
// "%.3f", or "%.0f" when the fraction is 0 to the third decimal.
TEST(XmlWriter, FloatsAreWrittenAsPrintfWritesThem)
{
    const auto printed = [](float value) {
        const float fraction = (value - std::trunc(value)) * 1000.0f;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", fraction == 0.0f ? 0 : 3, static_cast<double>(value));
        return std::string(text);
    };
    // Values at half-way points of the third decimal, 8388607.5f (one below 2^23 plus a half),
    // 2^24 - 1, values near the float maximum, and subnormals.
    std::vector<float> values = {0.0005f,   0.0015f,  0.0025f,   -0.0005f, 1.0005f,  2.0015f, 0.4999f,
                                 0.5f,      1.5f,     2.5f,      -2.5f,    -0.0001f, 8388607.5f, 16777215.0f,
                                 1e14f,     -1e15f,   1e16f,     3.4e38f,  1e-40f,   -1e-45f, 123.4565f};
    for (const float special : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()})
        values.push_back(special);
    // A spread over every exponent and sign: about 130,000 bit patterns.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 32771) {
        float value;
        const auto pattern = static_cast<uint32_t>(bits);
        // memcpy turns each bit pattern into a float, NaNs and subnormals included, without
        // breaking aliasing rules.
        std::memcpy(&value, &pattern, sizeof value);
        values.push_back(value);
    }
    // The current mode is saved so that it can be restored afterwards; otherwise later tests in
    // the process would run toward zero.
    const int mode = std::fegetround();
    for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(rounding), 0);
        int wrong = 0;
        // At most five mismatches per mode are reported, which is enough to fail the test without
        // flooding the output; the count starts again for each mode.
        for (const float value : values)
            if (XmlFormatFloat(value) != printed(value) && ++wrong <= 5)
                ADD_FAILURE() << "rounding " << rounding << ": " << XmlFormatFloat(value) << " for " << printed(value);
    }
    std::fesetround(mode);
}

TEST(XmlWriter, EscapingAndRoundTripThroughTheReader)
{
    CXmlWriter writer;
    // The five XML specials become named entities and the newline becomes a character reference.
    writer.Write(L"&<>\"'\n");
    EXPECT_EQ(writer.GetText(), kDecl + "&amp;&lt;&gt;&quot;&apos;&#x0A;");
    // A wide text holding a value that is no Unicode scalar is written as nothing.
    writer.Write(std::wstring{L'a', wchar_t(0xD800), L'b'}.c_str());
    // The whole text is dropped, not only the bad unit: 'a' and 'b' are missing too.
    EXPECT_EQ(writer.GetText(), kDecl + "&amp;&lt;&gt;&quot;&apos;&#x0A;");

    // Bytes that are already UTF-8 are escaped alike, the others kept as they are.
    CXmlWriter utf8(false);
    {
        CXmlElement e(utf8, "E");
        // Control bytes 0x01 and 0x1F become character references; 0x7F and the multibyte sequence
        // pass through unchanged.
        e.AttrUtf8("s", "a\x01<\xc3\xa9>&\"'\x7f\x1f");
    }
    EXPECT_EQ(utf8.GetText(), "<E s=\"a&#x01;&lt;\xc3\xa9&gt;&amp;&quot;&apos;\x7f&#x1F;\" />\n");

    // The text covers every escape, CR LF, and characters inside and beyond the 16-bit range;
    // wchar_t(0x1F600) needs a 32-bit wchar_t.
    const std::wstring text =
        L"tab\there \"q\" & 'a' <b> \u00e9\u65e5" + std::wstring(1, wchar_t(0x1F600)) + L"\r\nend";
    CXmlWriter doc;
    {
        CXmlElement root(doc, "Root");
        root.AttrText("v", text);
        CXmlElement child(root, "Child");
        child.Attr("n", 4);
    }
    vorn::core::CSettings settings;
    const std::string bytes = doc.GetText();
    ASSERT_TRUE(settings.ParseXml(bytes.data(), bytes.size()));
    // Reading the attribute back as wide text gives the original, so the escaping and the UTF-8
    // encoding are undone exactly.
    EXPECT_EQ(settings.GetChild(L"Root")->GetValue(L"v"), text);
    EXPECT_EQ(settings.GetChild(L"Root")->GetChild(L"Child")->GetValue(L"n"), L"4");
}

TEST(XmlWriter, TextLongerThanAChunk)
{
    CXmlWriter writer(false);
    std::string expected;
    // Short pieces with explicit lengths run until the total passes three chunks plus 17 bytes, so
    // chunk boundaries fall at uneven points inside pieces.
    for (int i = 0; expected.size() < 3 * CXmlWriter::kChunkSize + 17; ++i) {
        const std::string piece = std::to_string(i) + ",";
        writer.Write(piece.c_str(), static_cast<long long>(piece.size()));
        expected += piece;
    }
    // A single piece larger than a whole chunk, written in one call without a length.
    const std::string big(CXmlWriter::kChunkSize + 5, 'z');
    writer.Write(big.c_str());
    expected += big;
    EXPECT_EQ(writer.GetText(), expected);
}

TEST(XmlWriter, SavingNeverLeavesAPartialFile)
{
    vorn::test::TempFolder tmp;
    CXmlWriter writer;
    {
        CXmlElement e(writer, "Options");
    }
    const std::string path = tmp.File("options.xml");
    ASSERT_TRUE(writer.SaveToFile(platform::Utf8ToWide(path)));
    EXPECT_EQ(vorn::test::ReadFileBytes(path), kDecl + "<Options />\n");

    std::vector<std::wstring> warnings;
    // Only Warning-level records are kept, each as "channel: text".
    vorn::core::CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& t) {
        if (level == vorn::core::CLogClient::Warning) warnings.push_back(channel + L": " + t);
    });
    const std::wstring missing = platform::Utf8ToWide(tmp.File("no/such/folder/x.xml"));
    // The missing folders are not created: the save fails with one warning naming the path and the
    // system's error text.
    EXPECT_FALSE(writer.SaveToFile(missing));
    EXPECT_EQ(warnings, std::vector<std::wstring>{L"misc: Cannot open file to save (\"" + missing +
                                                  L"\"): No such file or directory"});
    // The observer captures the local vector by reference, so it is cleared before the vector goes
    // out of scope.
    vorn::core::CLogClient::Instance().SetObserver(nullptr);

    // A save that fails half-way (the file-size limit stands in for a full
    // disk) leaves the old file whole and no temporary file beside it.
    tmp.Write("keep/keep.xml", "old contents");
    // 4096 bytes exceed the 1000-byte limit set below, so the write fails part-way.
    CXmlWriter large(false);
    large.Write(std::string(4096, 'x').c_str());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with an error instead of
    // ending the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old limit can be restored without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = large.SaveToFile(platform::Utf8ToWide(tmp.File("keep/keep.xml")));
    // The limit and the signal are restored right after the save, before any EXPECT, so nothing
    // later in the process runs limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(vorn::test::ReadFileBytes(tmp.File("keep/keep.xml")), "old contents");
    // Exactly one entry in the folder: keep.xml, with no temporary file beside it.
    EXPECT_EQ(platform::ListFolder(tmp.File("keep/*")).size(), 1u);
}
