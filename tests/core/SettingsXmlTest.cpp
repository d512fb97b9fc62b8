/*
 * Tests the XML reader behind the settings tree: ParseXml on a buffer, LoadXml on a file, and
 * helpers that list, load and merge files by pattern. Parsing goes on past damage and keeps what
 * it read. A file load reports only its first damage, with line, column and byte offset, as one
 * level-30 line on the "core" channel. LoadedFiles moves into a temporary folder and gathers log
 * lines at warning level and up, so each case can compare the exact lines it produced. The tests
 * also check named objects, the 64-level depth limit, repair of bad UTF-8, NUL bytes and a file
 * size limit.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>

#include "core/InputLimits.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/StringConversion.h"
#include "core/StringTable.h"
#include "platform/system/Folders.h"
#include "tests/support/TempFolder.h"

using namespace vorn::core;

namespace {

// With its newline it is 39 bytes, so the line after it starts at offset 39.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Passes data and size, so texts holding NUL bytes are parsed whole.
bool Parse(CSettings& s, const std::string& text)
{
    return s.ParseXml(text.data(), text.size());
}

// Renders a group as id(name=value,...) and then each child in brackets, in child order.
std::wstring Describe(const CSettingsGroup& g)
{
    std::wstring out = g.GetId() + L"(";
    for (unsigned i = 0; i < g.EnumAttributes(); ++i)
        out += (i ? L"," : L"") + g.GetAttribute(i) + L"=" + g.GetValue(g.GetAttribute(i));
    out += L")";
    for (const SettingsGroupPtr& c : g.GetChildren()) out += L"[" + Describe(*c) + L"]";
    return out;
}

// Joins the renderings of the top-level groups, without the nameless root, or gives "FAILED" when
// ParseXml returns false.
std::wstring Describe(const std::string& text)
{
    CSettings s;
    if (!Parse(s, text)) return L"FAILED";
    std::wstring out;
    for (const SettingsGroupPtr& c : s.GetChildren()) out += Describe(*c);
    return out;
}

}  // namespace

TEST(SettingsXml, ScannerRules)
{
    // Without a declaration, or with one not named "xml", parsing fails. Otherwise several roots
    // are accepted and text between elements is dropped. Either quote kind delimits a value. A
    // named_object wrapper vanishes and its children join the enclosing group. A declaration
    // without an encoding is enough.
    struct Case {
        std::string text;
        std::wstring tree;
    } cases[] = {
        {"<a b=\"1\"/>", L"FAILED"},   // no declaration
        {"<?hello?><a/>", L"FAILED"},  // declaration without "xml"
        {std::string(kDecl) + "<a b=\"1\" c='2'/>", L"a(b=1,c=2)"},
        {std::string(kDecl) + "<a/><a></a>text<a>x</a>", L"a()a()a()"},
        {std::string(kDecl) + "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", L"a(v=<>&\"')"},
        {std::string(kDecl) + "<a v=\"&#x41;&#x6a;\"/>", L"a(v=Aj)"},  // lower-case hex accepted
        {std::string(kDecl) + "<a v=\"x&#\"/>", L"a(v=x&#)"},          // a lone reference stays as it is
        {std::string(kDecl) + "<a v=\"it's\"/>", L"a(v=it)"},          // a value ends at either quote
        {std::string(kDecl) + "<a-b c=\"1\"/>", L"a(b=1)"},            // names are runs of name characters
        {std::string(kDecl) + "<a><!-- <x v=\"1\"/> --><b/></a>", L"a()[b()]"},
        {std::string(kDecl) + "<a><b/><c v=\"1\" / d=\"2\"/><e/></a>",
         L"a()[b()][c(v=1)]"},  // "/" not before ">" stops
        {std::string(kDecl) + "<r><named_object name=\"X\"><image v=\"1\"/></named_object></r>", L"r()[image(v=1)]"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA9\xE6\x97\xA5\"/>", L"a(v=\u00e9\u65e5)"},
        {"<?xml version=\"1.0\"?><a v=\"plain\"/>", L"a(v=plain)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(c.text), c.tree) << c.text;
}

TEST(SettingsXml, IllFormedUtf8InAValueKeepsTheValueAndTheLaterAttributes)
{
    // A bad byte or a cut-short sequence becomes U+FFFD without ending the value, so later
    // attributes and elements are still read.
    struct Case {
        std::string text;
        std::wstring tree;
    } cases[] = {
        {"<a v=\"x\xFFy\" w=\"1\"/>", L"a(v=x\uFFFDy,w=1)"},
        {"<a v=\"\xC3\" w=\"1\" x=\"2\"/>", L"a(v=\uFFFD,w=1,x=2)"},  // a lead byte before the quote
        {"<a v='\xF0\x9F\x98' w='1'/><b/>", L"a(v=\uFFFD,w=1)b()"},   // a sequence cut short: one U+FFFD
        {"<a v=\"\xE6\x97\xA5\xED\xA0\x80\" w=\"1\"/>", L"a(v=\u65e5\uFFFD\uFFFD\uFFFD,w=1)"},  // no surrogates
        {"<a v=\"\xF0\x9F\x98\x80&amp;\x80\" w=\"1\"/>", L"a(v=\U0001F600&\uFFFD,w=1)"},
    };
    // kDecl is put in front, so the cases carry no declaration of their own.
    for (const Case& c : cases) EXPECT_EQ(Describe(std::string(kDecl) + c.text), c.tree) << c.text;
}

TEST(SettingsXml, NamedObjectsIndexTheirChildren)
{
    CSettings s;
    // A name attribute, in either case, indexes the named_object's first child under it, and its
    // other attributes are ignored. An unnamed wrapper indexes nothing. The wrapper never becomes
    // a child itself, so G gets four children: three images and one sound.
    ASSERT_TRUE(
        Parse(s, std::string(kDecl) +
                     "<G><named_object name=\"X\"><image id=\"1\"/></named_object>"
                     "<named_object><image id=\"2\"/></named_object>"
                     "<named_object NAME=\"Y\" other=\"ignored\"><sound/><image id=\"3\"/></named_object></G>"));
    SettingsGroupPtr g = s.GetChild(L"G");
    EXPECT_EQ(g->EnumChildren(), 4u);
    EXPECT_EQ(g->GetNamedChild(L"X")->GetValue(L"id"), L"1");
    EXPECT_EQ(g->GetNamedChild(L"Y")->GetId(), L"sound");  // the first child indexed under the name
    EXPECT_EQ(g->GetNamedChildRef(L""), nullptr);
    EXPECT_EQ(g->GetChildRef(L"named_object"), nullptr);

    // A named object at the top gives its children no group to join.
    CSettings top;
    ASSERT_TRUE(Parse(top, std::string(kDecl) + "<named_object name=\"Z\"><a/></named_object><b/>"));
    // The root renders as "()" for its empty id, and only b is kept.
    EXPECT_EQ(Describe(top), L"()[b()]");
}

TEST(SettingsXml, MalformedInputRunsCleanAndKeepsWhatWasRead)
{
    const std::string file =
        std::string(kDecl) +
        "<Root a=\"1\"><Child name=\"x&amp;y\" v='&#x41;'/><!-- c --><Other b=\"\xC3\xA9\"/></Root>";
    // Parses every prefix of the file, from nothing to the whole, with the size giving the end of
    // the buffer.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        CSettings s;
        s.ParseXml(file.data(), cut);  // must stay inside the buffer
        // Once the cut passes Root's 12-byte start tag, Root and its a="1" must be there, whatever
        // follows.
        if (cut > file.find("<Root a=\"1\">") + 12) {
            ASSERT_TRUE(s.GetChildRef(L"Root")) << cut;
            EXPECT_EQ(s.GetChild(L"Root")->GetValue(L"a"), L"1") << cut;
        }
    }

    std::string deep = kDecl;
    // 200 nested levels: only 64 are built, and parsing goes on to the sibling after them.
    for (int i = 0; i < 200; ++i) deep += "<L v=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < 200; ++i) deep += "</L>";
    deep += "<After/>";
    CSettings s;
    ASSERT_TRUE(Parse(s, deep));
    CSettingsGroup* g = s.GetChild(L"L").get();
    // Counts levels by following first children, starting at 1 for the outer L.
    int depth = 1;
    while (g->GetFirstChildRef()) {
        g = g->GetFirstChildRef().get();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_TRUE(s.GetChildRef(L"After"));

    // Each text ends where the scanner is mid-way: an open value, a cut reference, a cut UTF-8
    // lead byte, stray end tags, an open comment, a name without a value, a bad byte in a hex
    // reference, a lone "<". Each must still return true.
    const std::string endings[] = {std::string(kDecl) + "<a v=\"open",
                                   std::string(kDecl) + "<a v=\"x&#4",
                                   std::string(kDecl) + "<a v=\"\xF4",
                                   std::string(kDecl) + "</></x><a/",
                                   std::string(kDecl) + "<!-- never closed <a/>",
                                   std::string(kDecl) + "<a v",
                                   std::string(kDecl) + "<a v=\"&#x\xE0\"/>",
                                   std::string(kDecl) + "<"};
    for (const std::string& text : endings) {
        // Copied into an exact-size heap buffer so ASan sees any read past it.
        std::unique_ptr<char[]> exact(new char[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        CSettings t;
        EXPECT_TRUE(t.ParseXml(exact.get(), text.size())) << text;
    }
}

namespace {

// A file of the current folder loaded, with the log's warnings and errors.
class LoadedFiles {
public:
    // Members are built before the body runs, so m_Folder exists when the body moves into it, and
    // m_Old records where to return.
    LoadedFiles() : m_Old(platform::CurrentFolder())
    {
        platform::SetCurrentFolder(m_Folder.Path());
        // Keeps lines at Warning and above, as "channel/level: text".
        CLogClient::Instance().SetObserver([this](const std::wstring& channel, int level, const std::wstring& text) {
            if (level >= CLogClient::Warning) m_Lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
        });
    }
    // The body runs before m_Folder is destroyed, so the folder is left before it goes. The
    // observer is cleared first so no later log line reaches m_Lines.
    ~LoadedFiles()
    {
        CLogClient::Instance().SetObserver(nullptr);
        platform::SetCurrentFolder(m_Old);
    }
    // Writes the text as the file of that name and loads it: LoadXml's result.
    bool Load(const std::string& name, const std::string& text, CSettings& s)
    {
        // Cleared on each load, so Lines() holds only that load's messages.
        m_Folder.Write(name, text);
        m_Lines.clear();
        // The relative name resolves against the temporary folder moved into above.
        return s.LoadXml(vorn::misc::FromUtf8(name));
    }
    const std::vector<std::wstring>& Lines() const { return m_Lines; }

private:
    vorn::test::TempFolder m_Folder;
    std::string m_Old;
    std::vector<std::wstring> m_Lines;
};

}  // namespace

TEST(SettingsXml, AFileEndingInsideAnElementLoadsWhatComesBeforeAndSaysWhereOnce)
{
    LoadedFiles files;
    // The start of every level-30 damage line for this file.
    const std::wstring said = L"core/30: CSettings::LoadXml: file properties/cut.xml is damaged at line ";

    // Every length of a file, from just after its declaration to the whole.
    const std::string whole = std::string(kDecl) +
                              "<Particles><particle id=\"a\" emission=\"30\"/><!-- <b/> -->\n"
                              "  <particle id=\"b\" size=\"1 2\"><p a=\"0 1\"/></particle></Particles>\n";
    // The bytes up to and including "</Particles>": a cut at or past this holds the whole tree,
    // lacking at most the final newline.
    const size_t complete = whole.find("</Particles>") + std::strlen("</Particles>");
    // The offset just past the 32-byte first particle element; from there particle a must load.
    const size_t firstRead = whole.find("<particle id=\"a\" emission=\"30\"/>") + 32;
    // Starts one byte past the declaration, since a cut right at its end reports "no element"
    // rather than an end inside something.
    for (size_t cut = std::strlen(kDecl) + 1; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(whole.substr(0, cut));
        CSettings s;
        EXPECT_TRUE(files.Load("properties/cut.xml", whole.substr(0, cut), s));
        if (cut >= complete) {
            EXPECT_TRUE(files.Lines().empty());
        } else {
            // Exactly one line, even when the cut falls in a comment or a value, and its offset
            // equals the cut, where the file ends.
            ASSERT_EQ(files.Lines().size(), 1u);
            const std::wstring& line = files.Lines()[0];
            EXPECT_EQ(line.rfind(said, 0), 0u) << vorn::misc::ToNarrowUtf8(line);
            EXPECT_NE(line.find(L" (offset " + std::to_wstring(cut) + L"): the file ends inside "), std::wstring::npos)
                << vorn::misc::ToNarrowUtf8(line);
            EXPECT_NE(line.find(L"; what could be read is loaded"), std::wstring::npos)
                << vorn::misc::ToNarrowUtf8(line);
        }
        // Before that offset particle a may be missing or partial, so it is only checked from
        // there on.
        if (cut < firstRead) continue;
        const SettingsGroupPtr a = s.GetChild(L"Particles")->GetChildByAttributeRef(L"particle", L"id", L"a", false);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetValue(L"emission"), L"30");
    }
}

// A file counts as whole only when the scan took in every byte of it as one
// element tree: anything else is named with its place, once, and what could
// be read is loaded.
TEST(SettingsXml, ADamagedFileIsNamedWithTheLineColumnAndOffsetOfItsFirstDamage)
{
    std::string deep = kDecl;
    for (int i = 0; i < 70; ++i) deep += "<e>\n";
    for (int i = 0; i < 70; ++i) deep += "</e>\n";
    const std::string nul(1, '\0');
    const std::wstring wideNul(1, L'\0');
    struct Case {
        std::string text;
        std::wstring damage;  // after "is damaged at "; empty for a whole file
        std::wstring tree;
    } cases[] = {
        {std::string(kDecl) + "<a>\n<b v=\"1\"/w=\"2\"/>\n</a>\n",
         L"line 3, column 9 (offset 51): a \"/\" inside a tag that is not followed by \">\", where the reading stops",
         L"a()[b(v=1)]"},
        {std::string(kDecl) + "<a/>\n<a/>\n", L"line 3, column 1 (offset 44): a second root element", L"a()a()"},
        {std::string(kDecl) + "<a>\n<b v=1 w=\"2\"/>\n</a>\n",
         L"line 3, column 6 (offset 48): an attribute without a quoted value", L"a()[b(v=2)]"},
        {std::string(kDecl) + "<a>\n<b v w=\"2\"/>\n</a>\n",
         L"line 3, column 6 (offset 48): an attribute without a quoted value", L"a()[b(v=2)]"},
        {std::string(kDecl) + "<a>\n<b v=\"it's\"/>\n</a>\n",
         L"line 3, column 9 (offset 51): a quote of the other kind inside a value, which ends it there",
         L"a()[b(v=it)]"},
        {std::string(kDecl) + "<a>\n<b v=\"1 < 2\"/>\n</a>\n", L"line 3, column 9 (offset 51): a \"<\" inside a value",
         L"a()[b(v=1 < 2)]"},
        {std::string(kDecl) + "<a>\n<b v=\"&#10;\"/>\n</a>\n",
         L"line 3, column 7 (offset 49): a reference that is not decoded", L"a()[b(v=&#10;)]"},
        {std::string(kDecl) + "<a>\n<b/>text\n</a>\n", L"line 3, column 5 (offset 47): text, which is not read",
         L"a()[b()]"},
        {std::string(kDecl) + "<a>\n<!DOCTYPE a>\n</a>\n", L"line 3, column 1 (offset 43): markup that is not read",
         L"a()[DOCTYPE()]"},
        {std::string(kDecl) + "<?xml-stylesheet href=\"a.css\"?>\n<a/>\n",
         L"line 2, column 1 (offset 39): markup that is not read", L"xml(stylesheet=a.css)[a()]"},
        {std::string(kDecl) + "<a>\n<b></c>\n</a>\n",
         L"line 3, column 4 (offset 46): an end tag that does not close \"b\"", L"a()[b()]"},
        {std::string(kDecl) + "<a/>\n</a>\n", L"line 3, column 1 (offset 44): an end tag without an open element",
         L"a()"},
        {std::string(kDecl) + "<a>\n<b v=\"1\" !/>\n</a>\n",
         L"line 3, column 10 (offset 52): a byte inside a tag that is not read", L"a()[b(v=1)]"},
        {std::string(kDecl) + "<a-b/>\n", L"line 2, column 3 (offset 41): a byte inside a tag that is not read",
         L"a()"},
        {std::string(kDecl) + "<a>\n<b>\n</b>\n", L"line 5, column 1 (offset 52): the file ends inside an element",
         L"a()[b()]"},
        {std::string(kDecl) + "<a>\n<!-- never closed\n",
         L"line 4, column 1 (offset 61): the file ends inside a comment", L"a()"},
        {std::string(kDecl), L"line 2, column 1 (offset 39): no element", L""},
        {std::string(kDecl) + "<a v=\"\xff\"/>\n",
         L"line 2, column 7 (offset 45): bytes that are not UTF-8 in element \"a\"", L"a(v=\uFFFD)"},
        {deep, L"line 66, column 1 (offset 295): an element nested deeper than 64 levels", L""},
        // A NUL byte anywhere, and a reference to one: the tree holds the value whole.
        {std::string(kDecl) + "<a>\n<b v=\"Clo" + nul + "ser\"/>\n</a>\n", L"line 3, column 10 (offset 52): a NUL byte",
         L"a()[b(v=Clo" + wideNul + L"ser)]"},
        {std::string(kDecl) + "<a>\n<b v=\"Clo&#x00;ser\"/>\n</a>\n",
         L"line 3, column 10 (offset 52): a reference to a NUL byte", L"a()[b(v=Clo" + wideNul + L"ser)]"},
        {std::string(kDecl) + "<a>\n<b" + nul + "c v=\"1\"/>\n</a>\n", L"line 3, column 3 (offset 45): a NUL byte",
         L"a()[b(c=1)]"},
        {std::string(kDecl) + "<a>\n<b v" + nul + "w=\"1\"/>\n</a>\n", L"line 3, column 5 (offset 47): a NUL byte",
         L"a()[b(v=1)]"},
        {std::string(kDecl) + "<a>\n<b>" + nul + "</b>\n</a>\n", L"line 3, column 4 (offset 46): a NUL byte",
         L"a()[b()]"},
        {std::string(kDecl) + "<a>\n<b></b" + nul + ">\n</a>\n", L"line 3, column 7 (offset 49): a NUL byte",
         L"a()[b()]"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"" + nul + "?>\n<a/>\n", L"line 1, column 37 (offset 36): a NUL byte",
         L"a()"},
        {std::string(kDecl) + "<a>\n<!-- " + nul + " -->\n</a>\n", L"line 3, column 6 (offset 48): a NUL byte", L"a()"},
        {std::string(kDecl) + "<a/>\n" + nul, L"line 3, column 1 (offset 44): a NUL byte", L"a()"},
        // Damage before the NUL is named first.
        {std::string(kDecl) + "<a>\n<b v=1 w=\"" + nul + "\"/>\n</a>\n",
         L"line 3, column 6 (offset 48): an attribute without a quoted value", L"a()[b(v=" + wideNul + L")]"},
        {"<a xml=\"1\">\n<b/>\n</a>\n", L"line 1, column 1 (offset 0): the first tag is no XML declaration", L"b()"},
        // Whole files.
        {std::string(kDecl) + "<a/>", L"", L"a()"},
        {"\xEF\xBB\xBF" + std::string(kDecl) + "<a/>\n", L"", L"a()"},
        {"<?xml version=\"1.0\"?><a/>", L"", L"a()"},
        {std::string(kDecl) + "<!-- before -->\r\n<a\r\n v = 'x&lt;&#x0A;' >\t<b/>\r\n</a >\r\n<!-- after -->\r\n", L"",
         L"a(v=x<\n)[b()]"},
    };
    // One folder and observer serve every case, and Load clears the lines each time.
    LoadedFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSettings s;
        // Every case here loads, damaged or not.
        EXPECT_TRUE(files.Load("properties/damaged.xml", c.text, s));
        std::vector<std::wstring> expected;
        // The deep file also gets a level-20 warning of its own, ahead of its damage line.
        if (c.text == deep)
            expected.push_back(L"core/20: XML nested deeper than 64 levels: the deeper elements are ignored");
        if (!c.damage.empty())
            expected.push_back(L"core/30: CSettings::LoadXml: file properties/damaged.xml is damaged at " + c.damage +
                               L"; what could be read is loaded");
        EXPECT_EQ(files.Lines(), expected);
        // The deep case's tree is not compared.
        if (c.text == deep) continue;
        std::wstring tree;
        for (const SettingsGroupPtr& child : s.GetChildren()) tree += Describe(*child);
        EXPECT_EQ(tree, c.tree);
    }

    // A file without a declaration loads nothing, and says so twice.
    for (const std::string& text : {std::string(), std::string("<a/>")}) {
        CSettings s;
        EXPECT_FALSE(files.Load("properties/damaged.xml", text, s));
        // The failure line follows the damage line, both at level 30.
        EXPECT_EQ(files.Lines(),
                  (std::vector<std::wstring>{L"core/30: CSettings::LoadXml: file properties/damaged.xml is damaged at "
                                             L"line 1, column 1 (offset 0): no XML declaration",
                                             L"core/30: CSettings::LoadXml failed on file properties/damaged.xml"}));
    }
}

TEST(SettingsXml, FilesPatternsAndMerging)
{
    vorn::test::TempFolder tmp;
    // b.xml is written first yet must sort after a.xml, and it holds a second root group.
    tmp.Write("properties/particles/b.xml",
              std::string(kDecl) + "<Particles><p id=\"b\"/></Particles><Other><q/></Other>");
    tmp.Write("properties/particles/a.xml", std::string(kDecl) + "<Particles><p id=\"a\"/><p id=\"a2\"/></Particles>");
    tmp.Write("properties/particle.xml", std::string(kDecl) + "<Particles><p id=\"single\"/></Particles>");
    tmp.Write("bad.xml", "");
    // UTF-16 text: its bytes don't begin with the declaration as UTF-8 would.
    tmp.Write("utf16.xml", std::string("<\0?\0x\0m\0l\0?\0>\0", 14));
    const std::string old = platform::CurrentFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(tmp.Path()));

    std::vector<std::wstring> failures;
    // Only Error lines are kept, as "channel: text".
    CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        if (level == CLogClient::Error) failures.push_back(channel + L": " + text);
    });
    CSettings s;
    // Backslashes and a different letter case still find properties/particle.xml.
    EXPECT_TRUE(s.LoadXml(L"properties\\PARTICLE.xml"));
    EXPECT_TRUE(s.LoadXml(L"properties/particle.xml"));
    EXPECT_EQ(s.EnumChildren(L"Particles"), 2u);  // loading twice adds twice
    EXPECT_FALSE(s.LoadXml(L"bad.xml"));
    EXPECT_FALSE(s.LoadXml(L"utf16.xml"));
    // A missing file gets only the failure line, with no damage line before it.
    EXPECT_FALSE(s.LoadXml(L"missing.xml"));
    EXPECT_EQ(failures, (std::vector<std::wstring>{
                            L"core: CSettings::LoadXml: file bad.xml is damaged at line 1, column 1 (offset 0): no "
                            L"XML declaration",
                            L"core: CSettings::LoadXml failed on file bad.xml",
                            L"core: CSettings::LoadXml: file utf16.xml is damaged at line 1, column 1 (offset 0): no "
                            L"XML declaration",
                            L"core: CSettings::LoadXml failed on file utf16.xml",
                            L"core: CSettings::LoadXml failed on file missing.xml"}));
    CLogClient::Instance().SetObserver(nullptr);

    std::vector<std::wstring> list;
    // Backslashes come back as slashes and the matches are sorted.
    ListFiles(list, L"properties\\particles\\*.xml");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"properties/particles/a.xml", L"properties/particles/b.xml"}));

    CSettings files;
    // When the single name matches a file, only it loads, giving 1; when it matches none, the
    // second pattern's two files load.
    EXPECT_EQ(files.LoadXmlFiles(L"properties\\particle.xml", L"properties\\particles\\*.xml"), 1u);
    EXPECT_EQ(files.LoadXmlFiles(L"properties\\none*.xml", L"properties\\particles\\*.xml"), 2u);

    CSettings target;
    // The expected tree holds one Particles group with a.xml's and then b.xml's p elements, and
    // nothing else.
    EXPECT_TRUE(CSettings::MergeXmlFiles(target, L"properties\\particle.xml", L"properties\\particles\\*.xml",
                                         L"Particles", L"Particles", false));
    EXPECT_EQ(Describe(target), L"()[Particles()[p(id=a)][p(id=a2)][p(id=b)]]");
    platform::SetCurrentFolder(old);
}

TEST(SettingsXml, AFileLargerThanTheLimitIsRefusedUnread)
{
    // A property file made sparse to 1 GiB, and the string table's file likewise.
    vorn::test::TempFolder tmp;
    // Write returns the file's full path, and truncate extends the file sparsely to 1 GiB without
    // writing data.
    const std::string path = tmp.Write("properties/huge.xml", std::string(kDecl) + "<Huge/>");
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 30), 0);
    // A compile-time check that the test file really is over the limit.
    static_assert((uint64_t(1) << 30) > vorn::core::kMaxXmlFileBytes);
    const std::string old = platform::CurrentFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(tmp.Path()));
    std::vector<std::wstring> lines;
    CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        if (level >= CLogClient::Warning) lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
    });
    CSettings s;
    // Refused from its size alone, without reading.
    EXPECT_FALSE(s.LoadXml(L"properties/huge.xml"));
    vorn::misc::CStringTable table;
    // The string table checks the same limit when given the file's name.
    table.SetFileName(L"properties/huge.xml");
    CLogClient::Instance().SetObserver(nullptr);
    platform::SetCurrentFolder(old);
    // One warning naming the file and its size for each reader, then the settings reader's own failure.
    ASSERT_EQ(lines.size(), 3u);
    const std::wstring refused = L"huge.xml\" of 1073741824 bytes is refused unread: a file of its kind may hold at most 67108864";
    // The first line is matched only by its start and its tail, so the path in it is not compared
    // whole; 1 << 30 gives the 1073741824 bytes named.
    EXPECT_EQ(lines[0].find(L"core/20: File \""), 0u);
    EXPECT_NE(lines[0].find(refused), std::wstring::npos);
    EXPECT_EQ(lines[1], L"core/30: CSettings::LoadXml failed on file properties/huge.xml");
    EXPECT_EQ(lines[2], L"core/20: File \"properties/huge.xml\" of 1073741824 bytes is refused unread: a file of its kind may hold at most 67108864");
}
