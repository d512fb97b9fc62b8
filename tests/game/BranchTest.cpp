// The branding screen on the manual clock and the recording device: the
// splash fades, the logo rows, the links and a broken or missing file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Branch.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "platform/window/OpenUrl.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;

namespace {

// The declaration every branding file written here starts with.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Fixture for the branding widget: each test writes a branding file into the test game, opens it
// under the fixture's root widget, and drives it with Frame steps of a given number of
// milliseconds.
class BranchTest : public test::WidgetTest {
protected:
    BranchTest()
    {
        // Splash placement is measured against this design resolution: a 200 x 100 splash is
        // centred at ((1024 - 200) / 2, (768 - 100) / 2) = (412, 334).
        app.Renderer().SetSourceResolution(1024, 768);
        // Opaque grey pictures whose sizes the logo rows depend on: wide is 40 x 40, small is 20 x
        // 20 and flat is 30 x 10.
        for (const auto& [id, width, height] : std::vector<std::tuple<std::string, int, int>>{
                 {"splash_a", 200, 100}, {"splash_b", 300, 150}, {"wide", 40, 40}, {"small", 20, 20}, {"flat", 30, 10}})
            app.WritePng("images/" + id + ".png", width, height,
                         std::vector<uint32_t>(size_t(width) * height, 0xFF808080));
        // Links are collected in opened instead of being launched.
        platform::SetOpenUrlHook([this](const std::string& url) { opened.push_back(url); });
    }
    // The hook captures this fixture, so it is cleared before the fixture goes.
    ~BranchTest() override { platform::SetOpenUrlHook(nullptr); }

    // A branding file whose "Branch" holds the children given, with every
    // test picture among its resources.
    tesk::BranchPtr Make(const std::string& children)
    {
        // Every picture is listed, so only an id that is missing from this list counts as an
        // unknown picture.
        std::string resources = "<Resources>";
        for (const char* id : {"splash_a", "splash_b", "wide", "small", "flat"})
            resources += std::string("<image id=\"") + id + "\" file=\"images/" + id + ".png\"/>";
        resources += "</Resources>";
        app.WriteFile("branch/branch.xml",
                      kHeader + std::string("<Branding>") + resources + "<Branch id=\"loading\">" + children +
                          "</Branch></Branding>");
        return Open();
    }
    tesk::BranchPtr Open()
    {
        // An empty folder makes the path resolve against the current folder. The branch id picks
        // the Branch element that Make writes.
        tesk::BranchPtr branch(new tesk::CBranch(std::wstring(), L"branch/branch.xml", L"loading"));
        root->AddWidget(branch);
        return branch;
    }
    // The splash fade shows only in the splash picture's alpha, from 0 to 255.
    int Alpha(const tesk::CBranch& branch) const { return branch.GetSplashImage()->GetColor().Alpha; }
    // Whether a logo is currently shown, judged by whether the branding holds it as a child
    // widget.
    bool IsChild(const tesk::CBranch& branch, const gui::WidgetPtr& widget) const
    {
        const auto& children = branch.GetChildWidgets();
        return std::find(children.begin(), children.end(), widget) != children.end();
    }

    std::vector<std::string> opened;
};

TEST_F(BranchTest, SplashesFadeInHoldAndFadeOutInTurn)
{
    const tesk::BranchPtr branch = Make(R"(<Splash image="splash_a" time="1000" show_time="200"/>)"
                                        R"(<Splash image="splash_b" time="300" show_time="200"/>)"
                                        R"(<Splash image="splash_a" time="500" show_time="0"/>)");
    // The first splash is centred on the design resolution.
    EXPECT_EQ(branch->GetSplashImage()->GetOffset(), misc::Vector<float>(412, 334));
    struct Step {
        double advance;
        int alpha;
    };
    // With time 1000 and show_time 200, the first 200 ms fade in and the last 200 ms fade out. At
    // 100 ms the alpha is 255 * 100 / 200 = 127. At 900 ms, 100 ms of fade remain, which again
    // gives 127. At 999 ms, 1 ms remains, which gives 1.
    const Step first[] = {{0, 0}, {100, 127}, {100, 255}, {600, 255}, {100, 127}, {99, 1}};
    int elapsed = 0;
    for (const Step& step : first) {
        elapsed += int(step.advance);
        Frame(step.advance);
        EXPECT_EQ(Alpha(*branch), step.alpha) << "at " << elapsed << " ms";
    }
    // At 1000 ms the second one starts, transparent.
    Frame(1);
    EXPECT_EQ(branch->GetSplashes().size(), 2u);
    EXPECT_EQ(branch->GetSplashImage()->GetSize(), misc::Vector<float>(300, 150));
    EXPECT_EQ(Alpha(*branch), 0);
    // Its show time is more than half its time: full fade-in, then a drop to 127.
    Frame(199);
    // 199 ms into the fade-in gives 255 * 199 / 200 = 253. At 200 ms only 100 ms of the 300 are
    // left, so the fade-out's 255 * 100 / 200 = 127 takes over.
    EXPECT_EQ(Alpha(*branch), 253);
    Frame(1);
    EXPECT_EQ(Alpha(*branch), 127);
    Frame(100);
    EXPECT_EQ(branch->GetSplashes().size(), 1u);
    // Without a show time there is no fade.
    Frame(1);
    EXPECT_EQ(Alpha(*branch), 255);
    Frame(498);
    EXPECT_EQ(Alpha(*branch), 255);
    // The third splash runs 500 ms in all. The branding reports done one update after its splashes
    // have run out, and then its picture is fully transparent.
    Frame(1);
    EXPECT_FALSE(branch->IsDone());
    Frame(1);
    EXPECT_TRUE(branch->IsDone());
    EXPECT_EQ(branch->GetSplashImage()->GetColor(), graphics::Color(0, 0, 0, 0));
}

TEST_F(BranchTest, ALateFirstUpdateDoesNotUseUpTheFirstSplash)
{
    // Start-up under load: the first update comes 3 s after the branding was
    // made. It counts as 100 ms, a late update's most; later ones count whole.
    const tesk::BranchPtr branch = Make(R"(<Splash image="splash_a" time="1000" show_time="200"/>)"
                                        R"(<Splash image="splash_b" time="1000" show_time="200"/>)");
    // The 3000 ms step counts as 100 ms, so the first splash is halfway through its 200 ms fade-in
    // (alpha 127) and the second has not begun.
    Frame(3000);
    EXPECT_EQ(branch->GetSplashes().size(), 2u);
    EXPECT_EQ(Alpha(*branch), 127);
    Frame(100);
    EXPECT_EQ(Alpha(*branch), 255);
    // At 999 ms, 1 ms of fade-out remains, which gives alpha 1.
    Frame(799);
    EXPECT_EQ(Alpha(*branch), 1);
    Frame(1);
    EXPECT_EQ(branch->GetSplashes().size(), 1u);
    // The second splash takes a late update as it comes.
    Frame(2000);
    EXPECT_TRUE(branch->GetSplashes().empty());
}

// Splashes naming ids that are absent from the resources are dropped when the file is read, so the
// first splash shown is splash_b (300 x 150).
TEST_F(BranchTest, ASplashWithAnUnknownPictureIsSkipped)
{
    const tesk::BranchPtr branch =
        Make(R"(<Splash image="nowhere"/><Splash image="splash_b"/><Splash image="also_nowhere"/>)");
    EXPECT_EQ(branch->GetSplashes().size(), 2u);
    EXPECT_EQ(branch->GetSplashImage()->GetSize(), misc::Vector<float>(300, 150));
    Frame(0);
    Frame(1000);
    EXPECT_TRUE(branch->GetSplashes().empty());
    Frame(1);
    EXPECT_TRUE(branch->IsDone());
}

// With direction right, each logo follows the previous one's right edge, and the dx gap comes
// once, after the first logo. So the offsets are 500, then 500 + 40 + 5 = 545, then 545 + 20 =
// 565. Under center alignment in the 40-high row, small sits (40 - 20) / 2 = 10 lower and flat
// sits 15 lower. Unknown direction and align values behave as right and top.
TEST_F(BranchTest, LogoGroupsPlaceTheGapOnceAndAlignInTheRow)
{
    // Logos of 40 x 40, 20 x 20 and 30 x 10, the group at (500, 100), dx 5.
    struct Case {
        const char* attributes;
        std::vector<misc::Vector<float>> offsets;
    } cases[] = {
        {R"(direction="right" align="top")", {{500, 100}, {545, 100}, {565, 100}}},
        {R"(direction="right" align="center")", {{500, 100}, {545, 110}, {565, 115}}},
        {R"(direction="right" align="bottom")", {{500, 100}, {545, 120}, {565, 130}}},
        {R"(direction="left" align="top")", {{500, 100}, {475, 100}, {445, 100}}},
        {R"(direction="sideways" align="middle")", {{500, 100}, {545, 100}, {565, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const tesk::BranchPtr branch =
            Make(std::string(R"(<LogosGroup x="500" y="100" dx="5" )") + c.attributes +
                 R"(><Logo image="wide"/><Logo image="small"/><Logo image="flat"/></LogosGroup>)");
        // The splash picture comes first; the group's logos are children at once.
        ASSERT_EQ(branch->GetChildWidgets().size(), 4u);
        std::vector<misc::Vector<float>> offsets;
        for (const gui::WidgetPtr& child : branch->GetChildWidgets())
            if (child != branch->GetSplashImage()) offsets.push_back(child->GetOffset());
        // Children come in no fixed order, so the offsets are sorted by where they appear in the
        // expected list. Any offset missing from that list sorts last and fails the comparison.
        std::sort(offsets.begin(), offsets.end(),
                  [&](const auto& a, const auto& b) { return std::find(c.offsets.begin(), c.offsets.end(), a) <
                                                             std::find(c.offsets.begin(), c.offsets.end(), b); });
        EXPECT_EQ(offsets, c.offsets);
        // Each case's branding is removed, so the next case's branch is the only widget under
        // root.
        root->RemoveAllWidgets();
    }
}

// A logo outside a group is read at once with its position and layer, but it becomes a child only
// once the branding is done.
TEST_F(BranchTest, AFreeLogoShowsOnlyAfterTheLastSplash)
{
    const tesk::BranchPtr branch =
        Make(R"(<Splash image="splash_a" time="500"/><Logo image="small" x="7" y="9" layer="2"/>)");
    ASSERT_EQ(branch->GetLogos().size(), 1u);
    const gui::WidgetPtr logo = branch->GetLogos().front();
    EXPECT_EQ(logo->GetOffset(), misc::Vector<float>(7, 9));
    EXPECT_EQ(logo->GetLayer(), 2u);
    Frame(0);
    Frame(499);
    EXPECT_FALSE(IsChild(*branch, logo));
    Frame(1);
    Frame(1);
    EXPECT_TRUE(branch->IsDone());
    EXPECT_TRUE(IsChild(*branch, logo));
}

// Only the http and https addresses become links. The other two logos' addresses each give one
// warning, and a logo without a url has no link.
TEST_F(BranchTest, OnlyWebAndMailLinksOpenAndOthersAreIgnoredWithAWarning)
{
    const tesk::BranchPtr branch = Make(R"(<Logo image="small"/>)"
                                        R"(<Logo image="small" x="50" y="60" url="http://example.org/a"/>)"
                                        R"(<Logo image="small" url="https://example.org/b"/>)"
                                        R"(<Logo image="small" url="file:///etc/passwd"/>)"
                                        R"(<Logo image="small" url="/usr/bin/xterm"/>)");
    Frame(1);
    ASSERT_EQ(branch->GetLogos().size(), 5u);
    EXPECT_EQ(branch->GetLinks().size(), 2u);
    for (const gui::WidgetPtr& logo : branch->GetLogos()) {
        branch->OnChildAction(L"overed", logo.get());
        branch->OnChildAction(L"pressed", logo.get());
    }
    // An action with no sender opens nothing.
    branch->OnChildAction(L"pressed", nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/a", "https://example.org/b"}));
    int warnings = 0;
    // The rfind call with position 0 tests whether the line starts with the warning text.
    for (const std::wstring& line : TakeLog()) warnings += line.rfind(L"core/20: Branding: the link", 0) == 0;
    EXPECT_EQ(warnings, 2);
    // A click on the linked logo (a button: its picture holds four states) opens
    // its link; the action goes no further.
    opened.clear();
    // This point lies inside the linked logo, which spans (50, 60) to (70, 80).
    Move(52, 70);
    Down(52, 70);
    Up(52, 70);
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/a"});
    EXPECT_EQ(root->actions, std::vector<std::wstring>());
}

// Each bad attribute drops only its own element and logs one line at level 30. A time above the
// int range counts as bad as well.
TEST_F(BranchTest, AMalformedNumberSkipsItsElementWithOneLine)
{
    const tesk::BranchPtr branch = Make(R"(<Logo image="small" x="abc"/><Logo image="wide" x="3"/>)"
                                        R"(<Splash image="splash_a" time="1e300"/><Splash image="splash_b"/>)"
                                        R"(<LogosGroup x="1"><Logo image="small" y="1x"/><Logo image="flat"/></LogosGroup>)");
    EXPECT_EQ(branch->GetLogos().size(), 1u);
    EXPECT_EQ(branch->GetSplashes().size(), 1u);
    // The two children are the splash picture and the group's remaining flat logo. The free wide
    // logo waits for the splash to end.
    EXPECT_EQ(branch->GetChildWidgets().size(), 2u);
    const std::vector<std::wstring> log = TakeLog();
    EXPECT_EQ(log, (std::vector<std::wstring>{
                       L"core/30: Branding: Logo: \"x\" = \"abc\" is not a number; the element is skipped",
                       L"core/30: Branding: Splash: \"time\" = \"1e300\" is above 2147483647; the element is skipped",
                       L"core/30: Branding: Logo: \"y\" = \"1x\" is not a number; the element is skipped"}));
}

// The first case writes nothing, so the file is missing. The next two write text that is not
// well-formed XML and a few binary bytes.
TEST_F(BranchTest, AMissingOrUnreadableFileEndsTheBrandingAtOnce)
{
    for (const char* content : {static_cast<const char*>(nullptr), "not xml at all <", "\x89PNG\r\n\x1a\n\0\0"}) {
        if (content) app.WriteFile("branch/branch.xml", content);
        const std::string before = platform::CurrentFolder();
        const tesk::BranchPtr branch = Open();
        // Reading the file must leave the process's current folder as it was, even when reading
        // fails.
        EXPECT_EQ(platform::CurrentFolder(), before);
        EXPECT_TRUE(branch->GetSplashes().empty());
        EXPECT_TRUE(branch->GetLogos().empty());
        Frame(1);
        EXPECT_TRUE(branch->IsDone());
        root->RemoveAllWidgets();
    }
}

TEST_F(BranchTest, TheFileIsReadFromTheFolderGivenAndTheCurrentFolderStays)
{
    // The root element here is not named Branding, and the Branch is still found.
    app.WriteFile("start/branch/branch.xml",
                  std::string(kHeader) + R"(<B><Branch id="loading"><Logo image="small"/></Branch></B>)");
    const std::string before = platform::CurrentFolder();
    const tesk::BranchPtr branch(new tesk::CBranch(platform::Utf8ToWide(before + "/start"), L"branch/branch.xml",
                                                   L"loading"));
    EXPECT_EQ(branch->GetLogos().size(), 1u);
    EXPECT_EQ(platform::CurrentFolder(), before);
    // A folder that does not exist gives an empty branding rather than a failure.
    const tesk::BranchPtr nowhere(new tesk::CBranch(L"/no/such/folder", L"branch/branch.xml", L"loading"));
    EXPECT_TRUE(nowhere->GetLogos().empty());
    EXPECT_EQ(platform::CurrentFolder(), before);
}

// The branding takes its parent's full size: first root's starting 400 x 300, then 1024 x 768
// after the resize, at offset (0, 0).
TEST_F(BranchTest, TheBrandingCoversItsParentAfterEveryResize)
{
    const tesk::BranchPtr branch = Make("");
    EXPECT_EQ(branch->GetSize(), misc::Vector<float>(400, 300));
    root->SetSize(1024, 768);
    EXPECT_EQ(branch->GetSize(), misc::Vector<float>(1024, 768));
    EXPECT_EQ(branch->GetOffset(), misc::Vector<float>(0, 0));
}

}  // namespace
