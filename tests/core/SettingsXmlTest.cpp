#include <gtest/gtest.h>

#include <cstring>

#include "core/LogClient.h"
#include "core/Settings.h"
#include "platform/system/Folders.h"
#include "tests/support/TempFolder.h"

using namespace vorn::core;

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

bool Parse(CSettings& s, const std::string& text)
{
    return s.ParseXml(text.data(), text.size());
}

std::wstring Describe(const CSettingsGroup& g)
{
    std::wstring out = g.GetId() + L"(";
    for (unsigned i = 0; i < g.EnumAttributes(); ++i)
        out += (i ? L"," : L"") + g.GetAttribute(i) + L"=" + g.GetValue(g.GetAttribute(i));
    out += L")";
    for (const SettingsGroupPtr& c : g.GetChildren()) out += L"[" + Describe(*c) + L"]";
    return out;
}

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
    for (const Case& c : cases) EXPECT_EQ(Describe(std::string(kDecl) + c.text), c.tree) << c.text;
}

TEST(SettingsXml, NamedObjectsIndexTheirChildren)
{
    CSettings s;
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
    EXPECT_EQ(Describe(top), L"()[b()]");
}

TEST(SettingsXml, MalformedInputRunsCleanAndKeepsWhatWasRead)
{
    const std::string file =
        std::string(kDecl) +
        "<Root a=\"1\"><Child name=\"x&amp;y\" v='&#x41;'/><!-- c --><Other b=\"\xC3\xA9\"/></Root>";
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        CSettings s;
        s.ParseXml(file.data(), cut);  // must stay inside the buffer
        if (cut > file.find("<Root a=\"1\">") + 12) {
            ASSERT_TRUE(s.GetChildRef(L"Root")) << cut;
            EXPECT_EQ(s.GetChild(L"Root")->GetValue(L"a"), L"1") << cut;
        }
    }

    std::string deep = kDecl;
    for (int i = 0; i < 200; ++i) deep += "<L v=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < 200; ++i) deep += "</L>";
    deep += "<After/>";
    CSettings s;
    ASSERT_TRUE(Parse(s, deep));
    CSettingsGroup* g = s.GetChild(L"L").get();
    int depth = 1;
    while (g->GetFirstChildRef()) {
        g = g->GetFirstChildRef().get();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_TRUE(s.GetChildRef(L"After"));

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

TEST(SettingsXml, AFileEndingInsideAnElementLoadsWhatComesBeforeAndSaysSoOnce)
{
    vorn::test::TempFolder tmp;
    const std::string old = platform::CurrentFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(tmp.Path()));
    std::vector<std::wstring> lines;
    CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        if (level >= CLogClient::Warning) lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
    });
    const std::vector<std::wstring> said{
        L"core/30: CSettings::LoadXml: file properties/cut.xml is cut short (it ends inside an element); what comes "
        L"before is loaded"};

    // Every length of a file, from just after its declaration to the whole.
    const std::string whole = std::string(kDecl) +
                              "<Particles><particle id=\"a\" emission=\"30\"/><!-- <b/> -->\n"
                              "  <particle id=\"b\" size=\"1 2\"><p a=\"0 1\"/></particle></Particles>\n";
    const size_t complete = whole.find("</Particles>") + std::strlen("</Particles>");
    const size_t firstRead = whole.find("<particle id=\"a\" emission=\"30\"/>") + 32;
    for (size_t cut = std::strlen(kDecl) + 1; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(whole.substr(0, cut));
        tmp.Write("properties/cut.xml", whole.substr(0, cut));
        lines.clear();
        CSettings s;
        EXPECT_TRUE(s.LoadXml(L"properties/cut.xml"));
        EXPECT_EQ(lines, cut >= complete ? std::vector<std::wstring>{} : said);
        if (cut < firstRead) continue;
        const SettingsGroupPtr a = s.GetChild(L"Particles")->GetChildByAttributeRef(L"particle", L"id", L"a", false);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetValue(L"emission"), L"30");
    }

    // Complete files say nothing, whatever markup, text or comments surround their elements.
    const std::string complete_files[] = {
        std::string(kDecl) + "<a/>",
        std::string(kDecl) + "<?xml-stylesheet href=\"a.css\"?><a><b/></a>trailing text",
        std::string(kDecl) + "<a></a>\n<!-- a comment the file ends in",
        std::string(kDecl) + "<a><b v=\"1\" / w=\"2\"/><c></a>",  // a stray "/" ends the scan early
    };
    for (const std::string& text : complete_files) {
        tmp.Write("properties/cut.xml", text);
        lines.clear();
        CSettings s;
        EXPECT_TRUE(s.LoadXml(L"properties/cut.xml")) << text;
        EXPECT_TRUE(lines.empty()) << text;
    }
    const std::string cut_files[] = {
        std::string(kDecl) + "<a><b/>",
        std::string(kDecl) + "<a></",
        std::string(kDecl) + "<a><b/",
        std::string(kDecl) + "<a><!-- never closed",
        std::string(kDecl) + "<a><b v=\"1\" w=\"tw",
    };
    for (const std::string& text : cut_files) {
        tmp.Write("properties/cut.xml", text);
        lines.clear();
        CSettings s;
        EXPECT_TRUE(s.LoadXml(L"properties/cut.xml")) << text;
        EXPECT_EQ(lines, said) << text;
        EXPECT_TRUE(s.GetChildRef(L"a")) << text;
    }
    CLogClient::Instance().SetObserver(nullptr);
    platform::SetCurrentFolder(old);
}

TEST(SettingsXml, FilesPatternsAndMerging)
{
    vorn::test::TempFolder tmp;
    tmp.Write("properties/particles/b.xml",
              std::string(kDecl) + "<Particles><p id=\"b\"/></Particles><Other><q/></Other>");
    tmp.Write("properties/particles/a.xml", std::string(kDecl) + "<Particles><p id=\"a\"/><p id=\"a2\"/></Particles>");
    tmp.Write("properties/particle.xml", std::string(kDecl) + "<Particles><p id=\"single\"/></Particles>");
    tmp.Write("bad.xml", "");
    tmp.Write("utf16.xml", std::string("<\0?\0x\0m\0l\0?\0>\0", 14));
    const std::string old = platform::CurrentFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(tmp.Path()));

    std::vector<std::wstring> failures;
    CLogClient::Instance().SetObserver([&](const std::wstring& channel, int level, const std::wstring& text) {
        if (level == CLogClient::Error) failures.push_back(channel + L": " + text);
    });
    CSettings s;
    EXPECT_TRUE(s.LoadXml(L"properties\\PARTICLE.xml"));
    EXPECT_TRUE(s.LoadXml(L"properties/particle.xml"));
    EXPECT_EQ(s.EnumChildren(L"Particles"), 2u);  // loading twice adds twice
    EXPECT_FALSE(s.LoadXml(L"bad.xml"));
    EXPECT_FALSE(s.LoadXml(L"utf16.xml"));
    EXPECT_FALSE(s.LoadXml(L"missing.xml"));
    EXPECT_EQ(failures, (std::vector<std::wstring>{L"core: CSettings::LoadXml failed on file bad.xml",
                                                   L"core: CSettings::LoadXml failed on file utf16.xml",
                                                   L"core: CSettings::LoadXml failed on file missing.xml"}));
    CLogClient::Instance().SetObserver(nullptr);

    std::vector<std::wstring> list;
    ListFiles(list, L"properties\\particles\\*.xml");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"properties/particles/a.xml", L"properties/particles/b.xml"}));

    CSettings files;
    EXPECT_EQ(files.LoadXmlFiles(L"properties\\particle.xml", L"properties\\particles\\*.xml"), 1u);
    EXPECT_EQ(files.LoadXmlFiles(L"properties\\none*.xml", L"properties\\particles\\*.xml"), 2u);

    CSettings target;
    EXPECT_TRUE(CSettings::MergeXmlFiles(target, L"properties\\particle.xml", L"properties\\particles\\*.xml",
                                         L"Particles", L"Particles", false));
    EXPECT_EQ(Describe(target), L"()[Particles()[p(id=a)][p(id=a2)][p(id=b)]]");
    platform::SetCurrentFolder(old);
}
