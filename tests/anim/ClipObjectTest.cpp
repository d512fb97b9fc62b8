/*
 * Tests loading, saving, path snapping and hit testing of clip objects. Each object is flattened
 * into one line of text by Describe, so every case compares a single string. The ClipObjectLoad
 * fixture registers one path, "p1", with its path helper so that "path" attributes can resolve.
 * Loaded sets the animation type and direction before Load, which shows whether an attribute that
 * is missing or rejected leaves those values alone. Log() holds the misc log lines that each case
 * checks.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "anim/PathObject.h"
#include "tests/anim/AnimFixture.h"

using vorn::graphics::Color;
using vorn::misc::Poly4FromPoints;
using vorn::misc::Vector;
using vorn::misc::anim::CClipObject;
using vorn::misc::anim::CClipObjectState;
using vorn::misc::anim::CPathObject;
using vorn::test::AnimTest;
using vorn::test::TestClipObject;
using vorn::test::TestPathHelper;

namespace {

// Writes position, coef, the four polygon corners, angle, the colour channels and flip flags in
// this fixed order, so every expected string in the tests must follow it exactly.
std::string Describe(const CClipObjectState& s)
{
    std::ostringstream out;
    out << s.Pos.X << "," << s.Pos.Y << " k" << s.Coef << " py";
    // The separator is written before every point but the first, which gives eight comma-separated
    // numbers for the four corners.
    for (int i = 0; i < 4; ++i) out << (i ? "," : "") << s.Poly.Point(i).X << "," << s.Poly.Point(i).Y;
    out << " a" << s.Angle << " c" << s.Color.Red << "," << s.Color.Green << "," << s.Color.Blue << "," << s.Color.Alpha
        << " fl" << s.FlipFlags;
    return out.str();
}

// The whole object as one line.
std::string Describe(const CClipObject& o)
{
    std::ostringstream out;
    // A missing path prints "-". An unknown path id such as "nope" therefore reads the same as no
    // path at all.
    out << "id=" << o.GetId() << " snap=" << o.IsSnapToPath() << " vis=" << o.IsVisible()
        << " add=" << o.IsAdditiveBlend() << " flip=" << o.GetFlipFlags() << " uf=" << o.GetUserFlags()
        << " at=" << o.GetAnimationType() << " ad=" << o.GetAnimationDirection()
        << " path=" << (o.GetPath() ? o.GetPath()->GetId() : "-") << " state=" << Describe(o.GetState()) << " keys=";
    // Each key prints its time, then "i" if it interpolates or "h" if not, then its state.
    for (const auto& key : o.GetKeyStateList())
        out << "[" << key.Time << (key.Interpolate ? " i " : " h ") << Describe(key.State) << "]";
    out << " sd=";
    // Sounds print in the order GetSounds yields them; the expected "0:z;5:y;" shows time order
    // with one name per time.
    for (const auto& [time, name] : o.GetSounds()) out << time << ":" << name << ";";
    return out.str();
}

// A fresh object's own state is all zeros, colour included.
const std::string kDefaultState = "0,0 k0 py0,0,0,0,0,0,0,0 a0 c0,0,0,0 fl0";
// A key loaded with no attributes differs from the object's state only in its colour, which is
// opaque white.
const std::string kDefaultKey = "0,0 k0 py0,0,0,0,0,0,0,0 a0 c255,255,255,255 fl0";

}  // namespace

class ClipObjectLoad : public AnimTest {
protected:
    ClipObjectLoad()
    {
        // The id set here and the name registered with the helper must match: the helper resolves
        // the attribute text, while Describe prints the path's own id.
        path.SetId("p1");
        helper.paths.emplace_back(L"p1", &path);
    }

    struct Case {
        std::string xml;
        std::string expected;
        int presetType = 0;
        int presetDirection = 0;
    };

    // Type and direction are preset before Load, so a case can tell "left as it was" apart from
    // "reset to 0". Load must not throw, even on bad input.
    std::string Loaded(const Case& c)
    {
        TestClipObject object;
        object.SetAnimationType(c.presetType);
        object.SetAnimationDirection(c.presetDirection);
        EXPECT_NO_THROW(object.Load(*Parse(c.xml), helper)) << c.xml;
        return Describe(object);
    }

    CPathObject path;
    TestPathHelper helper;
};

TEST_F(ClipObjectLoad, AbsentAttributesTakeTheirDefaults)
{
    // Only lower-case "true" reads as true, and any other text in vis or snap gives false rather
    // than the default; empty numbers give 0 without a log line. Colour text lists alpha first, so
    // "#255 10 20 30" prints c10,20,30,255. Short lists fill from the front: p="5" gives 5,0.
    // at="5" ad="7" with presets 2 and 1 keeps the presets. A second key that has only p="7"
    // copies time 100, coef, angle and flags from the key before. An sd without k lands at time 0,
    // and <other> is ignored.
    const Case cases[] = {
        {"<test/>", "id= snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0 path=- state=" + kDefaultState + " keys= sd="},
        {"<test id=\"x\" vis=\"TRUE\" add_b=\"true\" snap=\"True\" a=\"\" flip=\"\" uflags=\"\"/>",
         "id=x snap=0 vis=0 add=1 flip=0 uf=0 at=0 ad=0 path=- state=" + kDefaultState + " keys= sd="},
        {"<test c=\"#255 10 20 30\" p=\"5\" py=\"1 2 3\"/>",
         "id= snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0 path=- state=5,0 k0 py1,2,3,0,0,0,0,0 a0 c10,20,30,255 fl0 "
         "keys= sd="},
        {"<test at=\"5\" ad=\"7\"/>",
         "id= snap=0 vis=1 add=0 flip=0 uf=0 at=2 ad=1 path=- state=" + kDefaultState + " keys= sd=", 2, 1},
        {"<test at=\"1\" ad=\"1\" path=\"p1\"/>",
         "id= snap=0 vis=1 add=0 flip=0 uf=0 at=1 ad=1 path=p1 state=" + kDefaultState + " keys= sd="},
        {"<test path=\"nope\"/>",
         "id= snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0 path=- state=" + kDefaultState + " keys= sd="},
        {"<test><kp/></test>", "id= snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0 path=- state=" + kDefaultState +
                                   " keys=[0 h " + kDefaultKey + "] sd="},
        // What a key lacks it keeps from the key before; a later "sd" of the same time wins.
        {"<test><kp t=\"100\" itpl=\"true\" p=\"5 6\" k=\"0.5\" a=\"1\" c=\"-1\" fl=\"2\"/><kp p=\"7\"/><other "
         "t=\"9\"/>"
         "<sd k=\"5\" id=\"x\"/><sd k=\"5\" id=\"y\"/><sd id=\"z\"/></test>",
         "id= snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0 path=- state=" + kDefaultState +
             " keys=[100 i 5,6 k0.5 py0,0,0,0,0,0,0,0 a1 c255,255,255,255 fl2]"
             "[100 i 7,0 k0.5 py0,0,0,0,0,0,0,0 a1 c255,255,255,255 fl2] sd=0:z;5:y;"},
    };
    // The xml is streamed with each failure so the failing case can be seen.
    for (const Case& c : cases) EXPECT_EQ(Loaded(c), c.expected) << c.xml;
    // None of these inputs, odd ones included, may write a log line.
    EXPECT_TRUE(Log().empty());
}

TEST_F(ClipObjectLoad, ValuesThatAreNotNumbersAreLoggedAndCountAsAbsent)
{
    struct Bad {
        Case c;
        std::wstring log;
    };
    // Text shared by each expected line between the flags and the state.
    const std::string rest = " path=- state=";
    // A rejected attribute is dropped whole: p="x 1" leaves the position at 0,0, not 0,1, while a
    // and uflags in the same element still load. "nan" and a fractional flip are rejected too. A
    // bad "at" gives 0 even over a preset of 2. A key whose t is bad gets time 0, and the next key
    // still copies its position. A sound whose k is bad lands at 0.
    const Bad cases[] = {
        {{"<test id=\"o\" p=\"x 1\" a=\"2\" uflags=\"3\"/>", "id=o snap=0 vis=1 add=0 flip=0 uf=3 at=0 ad=0" + rest +
                                                                 "0,0 k0 py0,0,0,0,0,0,0,0 a2 c0,0,0,0 fl0 keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"p\": \"x 1\""},
        {{"<test id=\"o\" a=\"abc\" flip=\"1\"/>", "id=o snap=0 vis=1 add=0 flip=1 uf=0 at=0 ad=0" + rest +
                                                       kDefaultState.substr(0, 0) +
                                                       "0,0 k0 py0,0,0,0,0,0,0,0 a0 c0,0,0,0 fl1 keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"a\": \"abc\""},
        {{"<test id=\"o\" a=\"nan\"/>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"a\": \"nan\""},
        {{"<test id=\"o\" flip=\"1.5\"/>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"flip\": \"1.5\""},
        {{"<test id=\"o\" at=\"x\"/>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd=", 2},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"at\": \"x\""},
        {{"<test id=\"o\" c=\"red\"/>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"c\": \"red\""},
        {{"<test id=\"o\" py=\"1 2 x\"/>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd="},
         L"misc/30: Not a number in clip object \"o\", element \"test\", attribute \"py\": \"1 2 x\""},
        {{"<test id=\"o\"><kp t=\"x\" p=\"1 1\"/><kp t=\"10\" fl=\"?\"/></test>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState +
              " keys=[0 h 1,1 k0 py0,0,0,0,0,0,0,0 a0 c255,255,255,255 fl0][10 h 1,1 k0 py0,0,0,0,0,0,0,0 a0 "
              "c255,255,255,255 fl0] sd="},
         L"misc/30: Not a number in clip object \"o\", element \"kp\", attribute \"t\": \"x\""},
        {{"<test id=\"o\"><sd k=\"x\" id=\"a\"/></test>",
          "id=o snap=0 vis=1 add=0 flip=0 uf=0 at=0 ad=0" + rest + kDefaultState + " keys= sd=0:a;"},
         L"misc/30: Not a number in clip object \"o\", element \"sd\", attribute \"k\": \"x\""},
    };
    // Counting the log before each case lets the check ignore lines left over from earlier cases.
    for (const Bad& bad : cases) {
        const size_t before = Log().size();
        EXPECT_EQ(Loaded(bad.c), bad.c.expected) << bad.c.xml;
        // The exact message must appear once; other lines written for the same element are not
        // checked here.
        EXPECT_EQ(CountLog(bad.log), 1) << bad.c.xml;
        EXPECT_GT(Log().size(), before);
    }
}

TEST_F(ClipObjectLoad, SavedObjectLoadsBackTheSameWithTextValuesEscaped)
{
    CPathObject quoted;
    // The path id contains a quote, so the saved path attribute must be escaped and must still
    // resolve through the helper under its raw name.
    quoted.SetId("p\"1");
    helper.paths.emplace_back(L"p\"1", &quoted);

    TestClipObject object;
    object.SetId("d\"o&r");
    object.SetPosition(Vector<float>(1.5f, -2));
    object.SetPoly(
        Poly4FromPoints(Vector<float>(0, 0), Vector<float>(10, 0), Vector<float>(10, 5), Vector<float>(0, 5)));
    object.SetAngle(0.25f);
    object.SetColor(Color(10, 20, 30, 255));
    object.SetAdditiveBlend(true);
    object.SetFlipFlags(3);
    object.SetUserFlags(7);
    object.SetVisible(false);
    object.SetAnimationType(1);
    object.SetAnimationDirection(1);
    object.SetPath(&quoted);
    CClipObjectState first;
    first.Pos = Vector<float>(1, 2);
    first.Coef = 0.125f;
    first.Angle = 1.0f / 3;
    CClipObjectState second = first;
    second.Color = Color(0, 0, 0, 128);
    second.FlipFlags = 1;
    // Keys are inserted at 250 first and 0 second, yet the golden text lists 0 first, so keys end
    // up in time order.
    object.InsertKeyState(250, false, second, false);
    object.InsertKeyState(0, true, first, false);
    object.SetSound(250, "c");
    object.SetSound(0, "a&b");

    // Whole floats are written without decimals and fractional ones with three ("1.500", "0.250",
    // "0.333"). A quote becomes &quot; and an ampersand becomes &amp;. Keys write their polygon
    // even when it is all zeros.
    const std::string golden =
        "<test id=\"d&quot;o&amp;r\" snap=\"false\" p=\"1.500 -2\" py=\"0 0 10 0 10 5 0 5\" a=\"0.250\" "
        "c=\"-16116706\" add_b=\"true\" flip=\"3\" at=\"1\" ad=\"1\" uflags=\"7\" vis=\"false\" path=\"p&quot;1\" >\n"
        "<kp t=\"0\" itpl=\"true\" p=\"1 2\" k=\"0.125\" py=\"0 0 0 0 0 0 0 0\" a=\"0.333\" c=\"-1\" fl=\"0\" />\n"
        "<kp t=\"250\" itpl=\"false\" p=\"1 2\" k=\"0.125\" py=\"0 0 0 0 0 0 0 0\" a=\"0.333\" c=\"-2147483648\" "
        "fl=\"1\" />\n"
        "<sd k=\"0\" id=\"a&amp;b\" />\n"
        "<sd k=\"250\" id=\"c\" />\n"
        "</test>\n";
    EXPECT_EQ(Saved(object), golden);

    // Loading the saved text unescapes the id and the sound name and finds the path again. Saving
    // once more must give the same bytes, so the format round-trips exactly.
    TestClipObject loaded;
    loaded.Load(*Parse(Saved(object)), helper);
    EXPECT_EQ(loaded.GetId(), "d\"o&r");
    EXPECT_EQ(loaded.GetPath(), &quoted);
    EXPECT_EQ(loaded.GetSound(0), "a&b");
    EXPECT_EQ(Saved(loaded), golden);
    EXPECT_TRUE(Log().empty());
}

// The path is an open diagonal from (0,0) to (100,100). The key at (100,0) keeps coef 0 until
// snapping is switched on. Its nearest point on the path is (50,50), half the way along, so the
// coef becomes 0.5. A coef set by hand to 0.25 survives a second SnapToPath(true), so the
// recomputation happens once. SetPos(0,100) also snaps to (50,50). Applying the key at time 0 then
// places the object a quarter of the way along, at about x=25.
TEST_F(ClipObjectLoad, SnappingRecomputesKeyCoefsOnceAndPlacesOnThePath)
{
    path.GetPathData().SetClosed(false);
    path.GetPathData().AddAbsPoint(Vector<float>(0, 0), Vector<float>(0, 0), Vector<float>(0, 0));
    path.GetPathData().AddAbsPoint(Vector<float>(100, 100), Vector<float>(100, 100), Vector<float>(100, 100));
    TestClipObject object;
    CClipObjectState state;
    state.Pos = Vector<float>(100, 0);
    object.InsertKeyState(0, false, state, false);
    object.SetPath(&path);
    EXPECT_EQ(object.FindKeyState(0)->State.Coef, 0);
    object.SnapToPath(true);
    EXPECT_NEAR(object.FindKeyState(0)->State.Coef, 0.5f, 1e-3);
    object.FindKeyState(0)->State.Coef = 0.25f;
    object.SnapToPath(true);
    EXPECT_EQ(object.FindKeyState(0)->State.Coef, 0.25f);

    object.SetPos(Vector<float>(0, 100));
    EXPECT_NEAR(object.GetPos().X, 50, 0.01);
    EXPECT_NEAR(object.GetPos().Y, 50, 0.01);
    object.UpdateStateAtTime(0);
    EXPECT_NEAR(object.GetPos().X, 25, 0.1);  // by arc length between samples
    EXPECT_NEAR(object.GetState().Coef, 0.25f, 1e-3);
}

TEST_F(ClipObjectLoad, ContainmentUsesTheTurnedContour)
{
    // The contour is 100 wide and 10 tall around (100,100), so (140,100) lies inside it and
    // (100,140) does not; a quarter turn swaps the two.
    TestClipObject object;
    object.SetPosition(Vector<float>(100, 100));
    object.SetPoly(
        Poly4FromPoints(Vector<float>(-50, -5), Vector<float>(50, -5), Vector<float>(50, 5), Vector<float>(-50, 5)));
    EXPECT_TRUE(object.IsContains(Vector<float>(140, 100)));
    EXPECT_FALSE(object.IsContains(Vector<float>(100, 140)));
    object.SetAngle(1.5707963f);
    EXPECT_FALSE(object.IsContains(Vector<float>(140, 100)));
    EXPECT_TRUE(object.IsContains(Vector<float>(100, 140)));
    // The flags work as bits: adding 2 and then 1 and removing 2 leaves 1.
    object.AddFlipFlags(2);
    object.AddFlipFlags(1);
    object.RemFlipFlags(2);
    EXPECT_EQ(object.GetFlipFlags(), 1);
}
