/*
 * Exercises CStringTable, which loads id-to-text entries from an XML strings file or an in-memory
 * buffer, and CLocalString, which expands $-references against the shared table instance. Each
 * test writes fixture files into a TempFolder, mostly through WriteStrings. It then checks
 * GetString for single texts, FormatByStringsID for expanded references, and the result of
 * LoadFile for documents that are accepted or refused. A recurring rule is that a failed load
 * leaves the earlier texts in place, while a successful load replaces them entirely. The last test
 * drives reload timing with a ManualClock, so CheckChanges rereads the watched file only once the
 * clock has moved far enough.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "core/LocalString.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/StringTable.h"
#include "platform/system/Clock.h"
#include "tests/support/TempFolder.h"

using vorn::misc::CLocalString;
using vorn::misc::CStringTable;
using vorn::misc::FromUtf8;

namespace {

namespace fs = std::filesystem;

// Writes a strings file with the given elements and a modification time one
// second later than the file had, so a watcher always sees the rewrite.
std::wstring WriteStrings(const vorn::test::TempFolder& tmp, const std::string& name, const std::string& elements)
{
    // The old time is read before writing so the new time can be set strictly later, even when
    // both writes fall within the same timestamp tick.
    const std::string path = tmp.File(name);
    const bool existed = fs::exists(path);
    const auto before = existed ? fs::last_write_time(path) : fs::file_time_type();
    tmp.Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n" + elements + "</strings>\n");
    if (existed) fs::last_write_time(path, before + std::chrono::seconds(1));
    return FromUtf8(path);
}

// Builds the text GetString returns for an id with no entry, for example Miss(-7) gives String
// "$-7" has not found!, so checks can cover negative ids and INT32_MAX without spelling the text
// out.
std::wstring Miss(int32_t id)
{
    return L"String \"$" + std::to_wstring(id) + L"\" has not found!";
}

}  // namespace

TEST(StringTable, ExpandsReferences)
{
    vorn::test::TempFolder tmp;
    CStringTable table;
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "s.xml",
                                            "<string id=\"12\">Hello</string>\n"
                                            "<string id=\"1\">One</string>\n"
                                            "<string id=\"2\">Two</string>\n"
                                            "<string id=\"2147483647\">Max</string>\n")));
    // A $ followed by digits becomes the text for that id, or nothing if the id is absent; leading
    // zeros are ignored ($012 reads id 12) and $$ gives a literal $.
    const struct {
        const wchar_t* text;
        const wchar_t* expanded;
    } cases[] = {
        {L"$12, world", L"Hello, world"},
        {L"Pay $$5", L"Pay $5"},
        {L"$12abc", L"Helloabc"},
        {L"$99", L""},
        {L"<$99>", L"<>"},
        {L"$1$2", L"OneTwo"},
        {L"$1$$2", L"One$2"},
        {L"$$$12", L"$Hello"},
        {L"$012", L"Hello"},
        {L"end $", L"end "},
        {L"a$b", L"ab"},
        {L"$99999999999999!", L"Max!"},  // a long number stops at the largest id
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(table.FormatByStringsID(c.text), c.expanded) << c.text;

    // The second load replaces the table, and with id 0 defined a $ without digits resolves to id
    // 0, so the trailing $ and both $ in $x$ expand to Zero; the earlier empty results for end $
    // and a$b were lookups of the then missing id 0.
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "zero.xml", "<string id=\"0\">Zero</string>\n")));
    EXPECT_EQ(table.FormatByStringsID(L"end $"), L"end Zero");
    EXPECT_EQ(table.FormatByStringsID(L"$x$"), L"ZeroxZero");
    EXPECT_EQ(table.FormatByStringsID(L"$12"), L"");  // the earlier texts are gone
}

TEST(StringTable, GetStringNamesTheMissingId)
{
    vorn::test::TempFolder tmp;
    CStringTable table;
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "s.xml", "<string id=\"12\">Hello</string>\n")));
    EXPECT_EQ(table.GetString(12), L"Hello");
    EXPECT_EQ(table.GetString(99), L"String \"$99\" has not found!");
    // Negative and maximum ids follow the same miss pattern, formatted with std::to_wstring.
    EXPECT_EQ(table.GetString(-7), Miss(-7));
    EXPECT_EQ(table.GetString(INT32_MAX), Miss(INT32_MAX));
}

TEST(StringTable, ReadsTheStringElements)
{
    vorn::test::TempFolder tmp;
    CStringTable table;
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "s.xml",
                                            "<string id=\"1\">first</string>\n"
                                            "<string id=\"1\">second</string>\n"
                                            "<string id=\"2\"></string>\n"
                                            "<string id=\"3\"/>\n"
                                            "<string id=\"4\">  two  spaces \n next line </string>\n"
                                            "<other id=\"5\">other</other>\n"
                                            "<string>no id</string>\n"
                                            "<string id=\"6\"><b>bold</b></string>\n"
                                            "<string id=\"7\"><!-- note -->text</string>\n"
                                            "<string id=\"8abc\">eight</string>\n"
                                            "<string id=\"none\">zero</string>\n"
                                            "<string id=\"99999999999\">max</string>\n"
                                            "<string id=\"-3\">negative</string>\n"
                                            "<string id=\"9\">\xD0\x96 &amp; &lt;b&gt;</string>\n"
                                            "<!-- <string id=\"10\">commented</string> -->\n")));
    EXPECT_EQ(table.GetString(1), L"second");  // the later one wins
    // Empty and self-closing elements store no usable text, so they read back as the miss text
    // rather than as an empty string.
    EXPECT_EQ(table.GetString(2), Miss(2));
    EXPECT_EQ(table.GetString(3), Miss(3));
    // Whitespace and the newline inside the element are kept exactly; the text is not trimmed.
    EXPECT_EQ(table.GetString(4), L"  two  spaces \n next line ");
    EXPECT_EQ(table.GetString(5), Miss(5));
    // Content holding a child element or a comment is not taken, even though plain text sits
    // beside the comment in id 7.
    EXPECT_EQ(table.GetString(6), Miss(6));
    EXPECT_EQ(table.GetString(7), Miss(7));
    // Ids are read from their leading digits: 8abc gives 8, a non-numeric id gives 0, an id too
    // large for 32 bits gives INT32_MAX, and a leading minus is kept.
    EXPECT_EQ(table.GetString(8), L"eight");
    EXPECT_EQ(table.GetString(0), L"zero");
    EXPECT_EQ(table.GetString(INT32_MAX), L"max");
    EXPECT_EQ(table.GetString(-3), L"negative");
    // The element text is decoded from UTF-8 and entity references are resolved, so &lt;b&gt;
    // becomes a literal <b> and not markup.
    EXPECT_EQ(table.GetString(9), L"\u0416 & <b>");
    EXPECT_EQ(table.GetString(10), Miss(10));
}

TEST(StringTable, LoadsThroughWindowsStylePaths)
{
    vorn::test::TempFolder tmp;
    WriteStrings(tmp, "Props/Strings.xml", "<string id=\"1\">found</string>\n");
    CStringTable table;
    // The file was created as Props/Strings.xml, yet this path with backslashes and different
    // letter case still loads it.
    ASSERT_TRUE(table.LoadFile(FromUtf8(tmp.Path()) + L"\\props\\STRINGS.xml"));
    EXPECT_EQ(table.GetString(1), L"found");
}

TEST(StringTable, FailedLoadsKeepTheTexts)
{
    vorn::test::TempFolder tmp;
    CStringTable table;
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "s.xml", "<string id=\"1\">kept</string>\n")));
    const struct {
        const char* name;
        const char* bytes;
    } bad[] = {
        {"cut.xml", "<strings><string id=\"1\">new"},
        {"empty.xml", ""},
        {"noroot.xml", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"},
    };
    // Truncated, empty and root-less documents, and below them a missing file and a directory, all
    // return false, and each time id 1 still reads kept.
    for (const auto& b : bad) {
        EXPECT_FALSE(table.LoadFile(FromUtf8(tmp.Write(b.name, b.bytes)))) << b.name;
        EXPECT_EQ(table.GetString(1), L"kept") << b.name;
    }
    EXPECT_FALSE(table.LoadFile(FromUtf8(tmp.File("missing.xml"))));
    EXPECT_FALSE(table.LoadFile(FromUtf8(tmp.Path())));
    EXPECT_EQ(table.GetString(1), L"kept");
}

TEST(StringTable, DeepNestingIsRefusedWithALogLine)
{
    std::vector<std::wstring> lines;
    // Every log line is collected as channel/level: text so the refusal message can be compared
    // exactly; the observer captures the local vector by reference, so it is reset to nullptr
    // before the assertions.
    vorn::core::CLogClient::Instance().SetObserver(
        [&](const std::wstring& channel, int level, const std::wstring& text) {
            lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
        });
    vorn::test::TempFolder tmp;
    CStringTable table;
    ASSERT_TRUE(table.LoadFile(WriteStrings(tmp, "s.xml", "<string id=\"1\">kept</string>\n")));
    auto nested = [](size_t depth, const std::string& inner) {
        std::string text = "<?xml version=\"1.0\"?>\n";
        // Each level's attribute values, comment and CDATA section contain angle brackets and a
        // />, so the depth count must come from real tags and not from these characters.
        for (size_t i = 0; i < depth; ++i) text += "<a x='>' y=\"/>\"><!-- <b> --><![CDATA[<c>]]>";
        text += inner;
        for (size_t i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    // As deep as allowed: the strings are found two levels down.
    const size_t deepest = CStringTable::kMaxNesting;
    // deepest - 1 wrapping elements plus the string element reach exactly kMaxNesting levels,
    // which still loads.
    EXPECT_TRUE(
        table.LoadFile(FromUtf8(tmp.Write("deepest.xml", nested(deepest - 1, "<string id=\"2\">deep</string>")))));
    EXPECT_EQ(table.GetString(2), Miss(2));  // not a child of the root
    // With one wrapper the string element is a direct child of the root a, so the root's name does
    // not matter and id 3 is read.
    EXPECT_TRUE(table.LoadFile(FromUtf8(tmp.Write("ok.xml", nested(1, "<string id=\"3\">three</string>")))));
    EXPECT_EQ(table.GetString(3), L"three");
    // Clearing here makes the later count cover only the two refused loads.
    lines.clear();
    // One level more is refused, and so are 60,000 elements never closed.
    std::string unclosed = "<?xml version=\"1.0\"?>";
    // 60,000 open tags are far past the limit and are never closed, so the document is refused
    // both for depth and for being cut off.
    for (int i = 0; i < 60000; ++i) unclosed += "<a>";
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"deeper.xml", nested(deepest, "<string id=\"4\">x</string>")},
        {"unclosed.xml", unclosed},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(table.LoadFile(FromUtf8(tmp.Write(r.name, r.bytes)))) << r.name;
        EXPECT_EQ(table.GetString(3), L"three") << r.name;
    }
    vorn::core::CLogClient::Instance().SetObserver(nullptr);
    // One line is logged per refused load; only the second, for the unclosed file, is checked for
    // its path and the limit.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], L"core/30: CStringTable: \"" + FromUtf8(tmp.File("unclosed.xml")) +
                            L"\" nests elements more than " + std::to_wstring(deepest) + L" deep; it is not loaded");
}

TEST(StringTable, DocumentsCutInsideACharacterStayInsideTheBuffer)
{
    // The first three cases end partway through a multi-byte UTF-8 sequence in an attribute or in
    // element text, so the reader must stop at the end of the data; the last case is well formed.
    struct Case {
        std::string bytes;
        bool loads;
    } cases[] = {
        {std::string("<?xml><s d=\"\xC3"), false},
        {std::string("<?xml><s d=\"\xF4"), false},
        {std::string("<r><string id=\"1\">\xE6\x97"), false},
        {std::string("<r><string id=\"1\">a\r\nb\rc</string></r>"), true},  // line ends as the reader gives them
    };
    vorn::test::TempFolder tmp;
    CStringTable table;
    for (const Case& c : cases) {
        EXPECT_EQ(table.LoadFile(FromUtf8(tmp.Write("s.xml", c.bytes))), c.loads) << c.bytes;
    }
    // CR LF and a lone CR in element text both come back as a newline, and failed loads left the
    // last case's text in place.
    EXPECT_EQ(table.GetString(1), L"a\nb\nc");

    // From memory the bytes need no terminator: documents that end right
    // before a page that cannot be read.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char* pages =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    auto atPageEnd = [&](const std::string& bytes) {
        // start lies page minus size bytes into the first page, so the bytes end exactly at the
        // protected boundary with no terminating zero after them.
        char* start = pages + page - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return table.LoadDocument(start, bytes.size());
    };
    for (const Case& c : cases) EXPECT_EQ(atPageEnd(c.bytes), c.loads) << c.bytes;
    EXPECT_TRUE(atPageEnd("<r><string id=\"5\">five</string></r>"));
    EXPECT_EQ(table.GetString(5), L"five");
    munmap(pages, 2 * page);
}

TEST(LocalString, FollowsTheTableThroughReloads)
{
    // clock.Set moves the time that CheckChanges sees, so its ten-second interval is controlled
    // here and not by real time.
    platform::ManualClock clock(0);
    vorn::test::TempFolder tmp;
    CStringTable& table = CStringTable::Instance();
    EXPECT_EQ(&table, &CStringTable::Instance());

    // A CLocalString made before any file is set is still expanded by SetFileName, so local
    // strings are re-expanded on each successful load.
    CLocalString early(L"$1, $2!");
    const std::wstring file = WriteStrings(tmp, "strings.xml",
                                           "<string id=\"1\">Hello</string>\n"
                                           "<string id=\"2\">world</string>\n");
    table.SetFileName(file);
    EXPECT_STREQ(early.c_str(), L"Hello, world!");

    // Copied, default-constructed, assigned and wstring-assigned strings all have to follow the
    // table, as the checks after the reload show.
    CLocalString copy(early);
    CLocalString assigned;
    EXPECT_STREQ(assigned.c_str(), L"");
    CLocalString later(L"[$2]");
    assigned = later;
    later = std::wstring(L"$1 $1");
    EXPECT_STREQ(later.c_str(), L"Hello Hello");
    {
        // Strings that are gone must leave the table's list.
        CLocalString gone(L"$1");
        // Copy construction and copy assignment from a registered string both register; leaving
        // this block must remove gone and goneCopy, or the reload below would reach destroyed
        // objects.
        CLocalString goneCopy(gone);
        goneCopy = early;
    }

    WriteStrings(tmp, "strings.xml",
                 "<string id=\"1\">Bye</string>\n"
                 "<string id=\"2\">moon</string>\n");
    clock.Set(9999);
    table.CheckChanges();
    EXPECT_STREQ(early.c_str(), L"Hello, world!");  // not checked before ten seconds
    clock.Set(10000);
    table.CheckChanges();
    EXPECT_STREQ(early.c_str(), L"Bye, moon!");
    EXPECT_STREQ(copy.c_str(), L"Bye, moon!");
    EXPECT_STREQ(assigned.c_str(), L"[moon]");
    EXPECT_STREQ(later.c_str(), L"Bye Bye");

    // A broken save keeps the texts; the file stays watched, so the fix is read.
    tmp.Write("strings.xml", "<strings><string id=\"1\">");
    // Moving the modification time five seconds later marks the broken save as changed, so the
    // check at 20000 tries to load it and fails.
    fs::last_write_time(tmp.File("strings.xml"),
                        fs::last_write_time(tmp.File("strings.xml")) + std::chrono::seconds(5));
    clock.Set(20000);
    table.CheckChanges();
    EXPECT_STREQ(early.c_str(), L"Bye, moon!");
    WriteStrings(tmp, "strings.xml", "<string id=\"1\">Ciao</string>\n");
    clock.Set(30000);
    table.CheckChanges();
    // The new file defines only id 1, so $2 expands to nothing, giving Ciao, ! and showing the old
    // id 2 text was dropped.
    EXPECT_STREQ(early.c_str(), L"Ciao, !");

    // A missing file fails to load, so both the table and the local strings keep Ciao.
    table.SetFileName(FromUtf8(tmp.File("missing.xml")));
    EXPECT_STREQ(early.c_str(), L"Ciao, !");
    EXPECT_EQ(table.GetString(1), L"Ciao");

    // A successful SetFileName reloads at once, without waiting for CheckChanges, and every live
    // local string follows.
    table.SetFileName(WriteStrings(tmp, "other.xml", "<string id=\"2\">there</string>\n"));
    EXPECT_STREQ(early.c_str(), L", there!");
    EXPECT_STREQ(copy.c_str(), L", there!");
}
