/*
 * Runs the vorn-fontgen tool as a separate process and checks the .png and .xml pair it writes.
 * The generated demo fonts must equal the committed files byte for byte. The property file is
 * reloaded through CSettings into a Properties record, whose cells are checked against the
 * picture's alpha. Bad arguments and malformed ranges must give a nonzero exit and leave no
 * output. Tests that need the DejaVu fixture fonts skip when those fonts are missing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/StringConversion.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ImageLoader.h"
#include "platform/system/Path.h"
#include "tests/support/TempFolder.h"

using vorn::misc::imagelib::ImageBuffer;

namespace {

// Ends in a slash because font file names are appended directly.
const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The demo's font for edits: Latin-1, Latin Extended-A, Greek, Cyrillic, the
// combining marks and the emoticons.
const char* const kEditFontRanges = "20-7E,A0-FF,100-17F,370-3FF,400-4FF,300-36F,1F600-1F64F";

std::string Tool()
{
    return std::string(VORN_BIN_DIR) + "/tools/vorn-fontgen";
}

bool HaveFont(const std::string& file)
{
    return platform::PathExists(kFontFolder + file);
}

// Expands to an unbraced if, written like a statement with a trailing semicolon; GTEST_SKIP
// returns from the test body.
#define SKIP_WITHOUT_FONT(file)                                  \
    if (!HaveFont(file))                                         \
    GTEST_SKIP() << "the fixture font " << kFontFolder << (file) \
                 << " is missing: install fonts-dejavu-core "    \
                    "(tools/install-deps.sh)"

int RunTool(const std::string& arguments)
{
    // stderr is discarded. The result is std::system's wait status, so success is 0 and exit code
    // n reads as n << 8.
    return std::system((Tool() + " " + arguments + " 2>/dev/null").c_str());
}

// x1 y1 x2 y2 come from Rect in that order; y2 is the cell's last row, since the height check adds
// one.
struct Cell {
    wchar_t code = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
};

// Stops at the first token that is not an integer, so "1 2 x 3" gives {1, 2}.
std::vector<int> Ints(const std::wstring& text)
{
    std::wistringstream in(text);
    std::vector<int> values;
    for (int v; in >> v;) values.push_back(v);
    return values;
}

// Splits at every single blank, so "a  b" gives "a", "" and "b", and empty text gives one empty
// piece.
std::vector<std::wstring> SplitAtBlanks(const std::wstring& text)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t blank; (blank = text.find(L' ', start)) != std::wstring::npos; start = blank + 1)
        pieces.push_back(text.substr(start, blank - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// A font property file read back through the settings reader.
struct Properties {
    int pixHeight = 0, baseline = 0, space = 0;
    std::vector<int> padding;
    std::vector<Cell> cells;
    std::map<std::wstring, int> kerning;
    std::wstring problems;
};

// problems gathers every complaint; an empty string means the file had the expected shape.
Properties Reload(const std::string& file)
{
    Properties p;
    vorn::core::CSettings settings;
    if (!settings.LoadXml(vorn::misc::FromUtf8(file))) {
        p.problems = L"cannot load";
        return p;
    }
    const vorn::core::SettingsGroupPtr data = settings.GetFirstChild();
    // The root group must be "data" and hold exactly one Font child.
    if (!data || data->GetId() != L"data" || data->EnumChildren(L"Font") != 1) {
        p.problems = L"no single Font in data";
        return p;
    }
    const vorn::core::SettingsGroupPtr font = data->GetChild(L"Font");
    font->GetInt(L"PixHeight", p.pixHeight);
    font->GetInt(L"Baseline", p.baseline);
    font->GetInt(L"Space", p.space);
    p.padding = Ints(font->GetValue(L"Padding"));
    const std::vector<std::wstring> pairs = SplitAtBlanks(font->GetValue(L"KernPairs"));
    const std::vector<std::wstring> amounts = SplitAtBlanks(font->GetValue(L"KernData"));
    // Pairs and amounts are matched by position, so unequal lengths are reported and only the
    // shared prefix is read.
    if (pairs.size() != amounts.size()) p.problems += L"kerning lists of different lengths;";
    for (size_t i = 0; i < pairs.size() && i < amounts.size(); ++i) {
        if (pairs[i].size() != 2) p.problems += L"kerning pair '" + pairs[i] + L"';";
        p.kerning[pairs[i]] = std::stoi(amounts[i]);
    }
    for (const vorn::core::SettingsGroupPtr& child : data->GetChildren()) {
        if (child->GetId() != L"Char") continue;
        const std::wstring code = child->GetValue(L"Code");
        const std::vector<int> rect = Ints(child->GetValue(L"Rect"));
        // Code must be a single wchar_t, which on Linux is 32 bits wide, so U+1F600 still fits in
        // one.
        if (code.size() != 1 || rect.size() != 4) {
            p.problems += L"char '" + code + L"';";
            continue;
        }
        // width stays 0 when Width is absent, which the check for non-blank cells then catches.
        Cell cell{code[0], rect[0], rect[1], rect[2], rect[3], 0};
        child->GetInt(L"Width", cell.width);
        p.cells.push_back(cell);
    }
    return p;
}

uint32_t At(const ImageBuffer& image, int x, int y)
{
    // Rows are Width pixels long and stored one after another; the top byte is read as alpha.
    return image.Pixels[static_cast<size_t>(y) * image.Width + x];
}

const Cell* Find(const Properties& p, wchar_t code)
{
    for (const Cell& cell : p.cells)
        if (cell.code == code) return &cell;
    return nullptr;
}

}  // namespace

// The fonts of the demo come out of the tool byte for byte as committed.
TEST(FontTool, WritesTheCommittedDemoFonts)
{
    SKIP_WITHOUT_FONT("DejaVuSans-Bold.ttf");
    SKIP_WITHOUT_FONT("DejaVuSans.ttf");
    struct Case {
        const char* font;
        int size;
        const char* name;
        const char* ranges;
    };
    const Case cases[] = {{"DejaVuSans.ttf", 16, "white_font_16", ""},
                          {"DejaVuSans-Bold.ttf", 32, "heading_font_32", ""},
                          {"DejaVuSans.ttf", 16, "edit_font_16", kEditFontRanges}};
    vorn::test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the first two cases ranges is empty, so the shell passes no ranges argument and the
        // tool uses its default set.
        ASSERT_EQ(RunTool(kFontFolder + c.font + " " + std::to_string(c.size) + " " + folder.File(c.name) + " " +
                          c.ranges),
                  0);
        for (const char* extension : {".png", ".xml"}) {
            const std::string made = vorn::test::ReadFileBytes(folder.File(c.name + std::string(extension)));
            const std::string committed =
                vorn::test::ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/demo/fonts/" + c.name + extension);
            EXPECT_FALSE(made.empty());
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing both files; the
            // message gives the command that rewrites the committed pair.
            EXPECT_TRUE(made == committed) << "regenerate with: vorn-fontgen " << kFontFolder << c.font << " " << c.size
                                           << " demo/fonts/" << c.name << " " << c.ranges;
        }
    }
}

// The property file reads back through the settings reader with the markup
// characters intact; every cell is a line tall, starts the left padding
// before the pen, and the picture holds white glyphs on clear pixels.
TEST(FontTool, OutputReloadsWithEveryCharacterAndCell)
{
    SKIP_WITHOUT_FONT("DejaVuSans-Bold.ttf");
    SKIP_WITHOUT_FONT("DejaVuSans.ttf");
    struct Case {
        const char* font;
        int size;
        bool kernsAV;  // at small sizes the pair rounds to nothing
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", 16, true}, {"DejaVuSans-Bold.ttf", 32, true}, {"DejaVuSans.ttf", 9, false}};
    vorn::test::TempFolder folder;
    for (const Case& c : cases) {
        const std::string name = std::string(c.font) + "_" + std::to_string(c.size);
        SCOPED_TRACE(name);
        // No ranges argument, so the default characters are written.
        ASSERT_EQ(RunTool(kFontFolder + c.font + " " + std::to_string(c.size) + " " + folder.File(name)), 0);
        const Properties p = Reload(folder.File(name + ".xml"));
        ASSERT_EQ(p.problems, L"");
        ASSERT_EQ(p.padding.size(), 4u);
        EXPECT_GE(p.pixHeight, c.size);
        EXPECT_GT(p.space, 0);

        for (wchar_t code : {L'"', L'\'', L'&', L'<', L'>', L'A', L'~', wchar_t(0xE9), wchar_t(0xFF)})
            EXPECT_NE(Find(p, code), nullptr) << "missing U+" << std::hex << int(code);
        // 95 cells for 20-7E (0x7E - 0x20 + 1) plus 96 for A0-FF (0xFF - 0xA0 + 1).
        EXPECT_EQ(p.cells.size(), 95u + 96u);
        // Kerning from the font's table, without pairs that hold a blank.
        if (c.kernsAV) {
            ASSERT_TRUE(p.kerning.count(L"AV"));
            EXPECT_LT(p.kerning.at(L"AV"), 0);
        }
        for (const auto& [pair, amount] : p.kerning) {
            EXPECT_EQ(pair.find_first_of(L" \u00A0"), std::wstring::npos);
            EXPECT_NE(amount, 0);
        }

        ImageBuffer picture;
        ASSERT_TRUE(
            vorn::misc::imagelib::LoadImageFile(vorn::misc::FromUtf8(folder.File(name + ".png")), picture, true));
        // Marks every pixel that some cell covers, so ink left outside all cells can be counted
        // afterwards.
        std::vector<bool> inCell(size_t(picture.Width) * picture.Height, false);
        for (const Cell& cell : p.cells) {
            SCOPED_TRACE(std::string("U+") + std::to_string(int(cell.code)));
            // With y1 = 1 and a 19-pixel line, y2 must be 19.
            ASSERT_EQ(cell.y2 - cell.y1 + 1, p.pixHeight);
            ASSERT_GE(cell.x2, cell.x1);
            // Each cell leaves at least one pixel free above and to its left, and one row below
            // it, inside the picture.
            ASSERT_TRUE(cell.x1 >= 1 && cell.y1 >= 1 && cell.x2 < picture.Width && cell.y2 + 1 < picture.Height);
            // The blank and the no-break space are exempt from needing a nonzero advance.
            if (cell.code != L' ' && cell.code != 0xA0) {
                EXPECT_GT(cell.width, 0);
            }
            int ink = 0, notWhite = 0;
            for (int y = cell.y1; y <= cell.y2; ++y)
                for (int x = cell.x1; x < cell.x2; ++x) {
                    const uint32_t pixel = At(picture, x, y);
                    ink += (pixel >> 24) != 0;
                    // Colour must be pure white in every pixel, transparent ones included, so only
                    // alpha carries the shape.
                    notWhite += (pixel & 0xFFFFFF) != 0xFFFFFF;
                    inCell[size_t(y) * picture.Width + x] = true;
                }
            EXPECT_EQ(notWhite, 0);
            // A cell with x2 equal to x1 scans no columns, so no ink can be asked of it.
            if (cell.x2 > cell.x1) {
                EXPECT_GT(ink, 0);
            }
        }
        int outsideInk = 0;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x)
                outsideInk += !inCell[size_t(y) * picture.Width + x] && (At(picture, x, y) >> 24) != 0;
        EXPECT_EQ(outsideInk, 0) << "ink between the cells";

        // The underline row (the line's height less "Baseline", plus 4) lies
        // just under the baseline: "E" stands on the row above it, "p" reaches
        // below it. The left padding puts the pen of "E" past its cell's start.
        const int underline = p.pixHeight - p.padding[1] - p.padding[3] - p.baseline + 4;
        const Cell* e = Find(p, L'E');
        const Cell* descender = Find(p, L'p');
        ASSERT_TRUE(e && descender);
        // The row is counted from the cell's top y1, over columns from x1 up to but not including
        // x2.
        auto rowInk = [&](const Cell& cell, int row) {
            int n = 0;
            for (int x = cell.x1; x < cell.x2; ++x) n += (At(picture, x, cell.y1 + row) >> 24) != 0;
            return n;
        };
        EXPECT_GT(rowInk(*e, underline - 1), 0);
        EXPECT_EQ(rowInk(*e, underline), 0);
        EXPECT_GT(rowInk(*descender, underline + 1), 0);
        // The cell of "E" must be at least as wide as the left padding in front of its pen.
        EXPECT_GE(e->x2 - e->x1, p.padding[0]);
    }
}

// Runs without fonts present, because each case must fail either way.
TEST(FontTool, RefusesBadArguments)
{
    vorn::test::TempFolder folder;
    const std::string notAFont = folder.Write("not-a-font.ttf", "plain text");
    const std::string font = kFontFolder + "DejaVuSans.ttf";
    const std::string out = folder.File("out");
    struct Case {
        const char* name;
        std::string arguments;
    };
    const Case cases[] = {
        {"no arguments", ""},
        {"size not a number", font + " big " + out},
        {"size zero", font + " 0 " + out},
        {"size too large", font + " 5000 " + out},
        {"missing font", folder.File("missing.ttf") + " 16 " + out},
        {"not a font", notAFont + " 16 " + out},
        {"unwritable output", font + " 16 " + folder.File("no/such/folder/out")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(RunTool(c.arguments), 0);
    }
    // Every case writes to the same out, so no failing case may leave either file behind.
    EXPECT_FALSE(platform::PathExists(out + ".png"));
    EXPECT_FALSE(platform::PathExists(out + ".xml"));
}

// Ranges pick the characters; those the font lacks, controls and surrogates
// get no cell, each character one cell however often it is listed.
TEST(FontTool, RangesChooseTheCharacters)
{
    SKIP_WITHOUT_FONT("DejaVuSans.ttf");
    vorn::test::TempFolder folder;
    // Ranges are hexadecimal. 0-1F are controls and D800-D801 are surrogates; 42 is listed twice,
    // and E000 is absent from the expected list.
    ASSERT_EQ(RunTool(kFontFolder + "DejaVuSans.ttf 16 " + folder.File("ranges") + " 41-43,0-1F,42,56,416,301,1F600," +
                      "D800-D801,E000"),
              0);
    const Properties p = Reload(folder.File("ranges.xml"));
    ASSERT_EQ(p.problems, L"");
    std::vector<unsigned> codes;
    for (const Cell& cell : p.cells) codes.push_back(unsigned(cell.code));
    // Cells come out in ascending code order: 301 precedes 416 even though it is listed after it.
    EXPECT_EQ(codes, (std::vector<unsigned>{0x41, 0x42, 0x43, 0x56, 0x301, 0x416, 0x1F600}));
    // The combining mark draws left of its pen: the padding makes room for it.
    EXPECT_GT(p.padding[0], 0);
}

TEST(FontTool, MalformedRangesAreRefused)
{
    SKIP_WITHOUT_FONT("DejaVuSans.ttf");
    vorn::test::TempFolder folder;
    for (const char* ranges : {"", "41-", "x", "43-41", "110000", "41,,42", "-41", "1234567"}) {
        // The quotes pass even an empty list as an argument. An exit code of 2 appears through
        // std::system as 2 << 8, which is 512.
        EXPECT_EQ(RunTool(kFontFolder + "DejaVuSans.ttf 16 " + folder.File("bad") + " '" + ranges + "'"), 2 << 8)
            << ranges;
        // A refused range list leaves no property file behind.
        EXPECT_FALSE(platform::PathExists(folder.File("bad.xml"))) << ranges;
    }
}
