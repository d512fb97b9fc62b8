/*
 * Tests for CPath and CPathObject: they build paths from absolute anchors and check how
 * coefficients along the path map to positions, and how deleting, inserting and moving points
 * rebuild the segments. They also check the distance a path object counts as containing and how it
 * round-trips through save and load. Straight puts each anchor's control points on the anchor
 * itself, so every segment is a straight line whose length can be checked by hand. Describe
 * flattens a whole path into segment index pairs plus absolute anchors, so a path's state compares
 * as one string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "anim/Path.h"
#include "anim/PathObject.h"
#include "tests/anim/AnimFixture.h"

using vorn::misc::Vector;
using vorn::misc::anim::CPath;
using vorn::misc::anim::CPathObject;
using vorn::test::AnimTest;
using vorn::test::TestPathHelper;

namespace {

using Points = std::vector<Vector<float>>;

// Anchors in absolute units; control points on the anchors (straight segments).
CPath Straight(const Points& anchors, bool closed)
{
    CPath path;
    path.SetClosed(closed);
    // Passing the anchor as both control points keeps the segment straight. AddAbsPoint takes
    // absolute units, and the path refits its location as points arrive (see
    // AbsolutePointsFitTheLocationToTheCurve).
    for (const auto& a : anchors) path.AddAbsPoint(a, a, a);
    return path;
}

std::string Text(const Vector<float>& v)
{
    std::ostringstream out;
    // Rounds each coordinate to two decimals so float noise from the local and absolute
    // conversions cannot break string comparisons; 49.9999 prints as 50.
    out << std::round(v.X * 100) / 100 << "," << std::round(v.Y * 100) / 100;
    return out.str();
}

// The segments as "from-to" by point index, and the anchors in absolute units.
std::string Describe(const CPath& path)
{
    std::string text;
    // A and B are the segment's end points, turned into indices with GetPointNum; a closed
    // triangle reads "0-1 1-2 2-0".
    for (auto it = path.GetSegments(); !it.IsEnd(); it.Next())
        text +=
            std::to_string(path.GetPointNum(*it.Get().A)) + "-" + std::to_string(path.GetPointNum(*it.Get().B)) + " ";
    text += "|";
    // Stored positions are local, so ToAbs brings them back to the units given to Straight.
    for (const auto& p : path.GetPointList()) text += " " + Text(path.ToAbs(p.Pos));
    return text;
}

}  // namespace

using Path = AnimTest;

// A single point gives no segment, so the coefficient queries fall back: (-1,-1) for a position, 0
// for a coefficient with the offset untouched, and null for a segment. Point lookup still finds
// the lone point, while an empty path finds none.
TEST_F(Path, OnePointHasNoSegment)
{
    CPath path = Straight({{10, 10}}, true);
    EXPECT_EQ(path.EnumSegments(), 0);
    EXPECT_EQ(path.GetPosByCoef(0.5f), Vector<float>(-1, -1));
    Vector<float> offset(7, 7);
    EXPECT_EQ(path.GetCoefByPos(Vector<float>(3, 3), offset), 0);
    EXPECT_EQ(offset, Vector<float>(7, 7));
    EXPECT_EQ(path.GetSegmentByCoef(0), nullptr);
    EXPECT_EQ(path.GetPointByPos(Vector<float>(0, 0), offset), path.GetPoint(0));
    EXPECT_EQ(CPath().GetBoundRect().Width, 0);
    EXPECT_EQ(CPath().GetPointByPos(Vector<float>(0, 0), offset), nullptr);
}

// With straight segments the coefficient is the share of arc length: the diagonal is 141.42 long,
// so 0.5 lands at (50,50), and coefficients below 0 or above 1 clamp to the ends.
TEST_F(Path, StraightSegmentMapsCoefsByArcLength)
{
    CPath open = Straight({{0, 0}, {100, 100}}, false);
    EXPECT_EQ(Text(open.GetPosByCoef(0.5f)), "50,50");
    EXPECT_NEAR(open.GetCoefByPos(Vector<float>(50, 50)), 0.5f, 1e-3);
    EXPECT_EQ(Text(open.GetPosByCoef(-1)), "0,0");
    EXPECT_EQ(Text(open.GetPosByCoef(2)), "100,100");
    EXPECT_NEAR(open.GetLength(), 141.42f, 0.01);

    // Closing adds the segment back from (100,100) to (0,0), doubling the length, so 0.5 now
    // reaches the far anchor.
    CPath closed = Straight({{0, 0}, {100, 100}}, true);
    EXPECT_EQ(closed.EnumSegments(), 2);
    EXPECT_EQ(Text(closed.GetPosByCoef(0.5f)), "100,100");

    Vector<float> offset;
    // The offset written out is the query minus the anchor found: (90,95) minus (100,100) gives
    // (-10,-5).
    EXPECT_EQ(open.GetPointByPos(Vector<float>(90, 95), offset), open.GetPoint(1));
    EXPECT_EQ(Text(offset), "-10,-5");
    EXPECT_EQ(open.GetSegmentByPos(Vector<float>(10, 10)), open.GetSegment(0));
    // An open two-point path has one segment, so index 1 gives null, as does point index -1.
    EXPECT_EQ(open.GetSegment(1), nullptr);
    EXPECT_EQ(open.GetPoint(-1), nullptr);
}

// Local points must lie within 0..1 on both axes: an x of 1.2 is dropped, while 1 on the edge is
// kept.
TEST_F(Path, LocalPointsOutsideTheUnitSquareAreRefused)
{
    CPath path;
    path.AddLocalPoint(CPath::Point(Vector<float>(1.2f, 0.5f)));
    EXPECT_EQ(path.EnumPoints(), 0);
    path.AddLocalPoint(CPath::Point(Vector<float>(1, 0.5f)));
    EXPECT_EQ(path.EnumPoints(), 1);
}

TEST_F(Path, AbsolutePointsFitTheLocationToTheCurve)
{
    // The anchors span x 10..110 and y 20..220, so the location sits at the centre (60,120) with a
    // contour from (-50,-100) to (50,100). Every stored point then lies in the unit square, up to
    // float error.
    CPath path = Straight({{10, 20}, {110, 20}, {60, 220}}, false);
    const auto& location = path.GetLocation();
    EXPECT_EQ(Text(location.Pos), "60,120");
    EXPECT_EQ(Text(location.Contour.Point(0)), "-50,-100");
    EXPECT_EQ(Text(location.Contour.Point(2)), "50,100");
    for (const auto& p : path.GetPointList()) {
        EXPECT_GE(p.Pos.X, -1e-5);
        EXPECT_LE(p.Pos.X, 1 + 1e-5);
        EXPECT_GE(p.Pos.Y, -1e-5);
        EXPECT_LE(p.Pos.Y, 1 + 1e-5);
    }
    EXPECT_EQ(Describe(path), "0-1 1-2 | 10,20 110,20 60,220");
}

// Each case deletes the first, a middle or the last point of an open or closed square. The
// remaining anchors stay in order and the segments are renumbered from zero, with a closed path
// keeping its wrap-around segment 2-0.
TEST_F(Path, DeletingAPointRebuildsEverySegment)
{
    const Points square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        bool closed;
        int index;
        std::string expected;
    };
    const Case cases[] = {
        {false, 0, "0-1 1-2 | 100,0 100,100 0,100"},  {false, 1, "0-1 1-2 | 0,0 100,100 0,100"},
        {false, 3, "0-1 1-2 | 0,0 100,0 100,100"},    {true, 0, "0-1 1-2 2-0 | 100,0 100,100 0,100"},
        {true, 1, "0-1 1-2 2-0 | 0,0 100,100 0,100"}, {true, 3, "0-1 1-2 2-0 | 0,0 100,0 100,100"},
    };
    for (const Case& c : cases) {
        CPath path = Straight(square, c.closed);
        path.DeletePoint(*path.GetPoint(c.index));
        EXPECT_EQ(Describe(path), c.expected) << (c.closed ? "closed " : "open ") << c.index;
        float total = 0;
        for (const auto& segment : path.GetSegmentList()) total += segment.GetLength();
        // After the rebuild, the path's length must still equal the sum of its segments' lengths.
        EXPECT_NEAR(path.GetLength(), total, 1e-3);
    }

    // Deleting down to one point leaves no segment, and deleting down to none makes GetPosByCoef
    // return (-1,-1), as for a single point.
    CPath two = Straight({{0, 0}, {100, 100}}, true);
    two.DeletePoint(*two.GetPoint(1));
    EXPECT_EQ(Describe(two), "| 0,0");
    two.DeletePoint(*two.GetPoint(0));
    EXPECT_EQ(two.EnumPoints(), 0);
    EXPECT_EQ(two.GetPosByCoef(0), Vector<float>(-1, -1));

    CPath other = Straight(square, true);
    CPath path = Straight(square, true);
    // A point from another path with equal values is not removed, so the match is not made by
    // value.
    path.DeletePoint(*other.GetPoint(0));
    EXPECT_EQ(path.EnumPoints(), 4);
}

TEST_F(Path, InsertingAndSettingPointsKeepTheShape)
{
    CPath path = Straight({{0, 0}, {100, 100}}, false);
    // Splitting the diagonal at 0.5 adds (50,50) as point 1, and the straight halves keep the
    // length at 141.42.
    const CPath::Point* inserted = path.InsertPoint(0.5f);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(path.GetPointNum(*inserted), 1);
    EXPECT_EQ(Describe(path), "0-1 1-2 | 0,0 50,50 100,100");
    EXPECT_NEAR(path.GetLength(), 141.42f, 0.01);

    CPath::Point moved = *path.GetPoint(2);
    // The anchor and both control points are set through ToLocal so the last segment stays
    // straight. Moving (100,100) to (100,0) gives two segments of 70.71, still 141.42 in total.
    moved.Pos = moved.ControlPoints[0] = moved.ControlPoints[1] = path.ToLocal(Vector<float>(100, 0));
    path.SetPoint(*path.GetPoint(2), moved);
    EXPECT_EQ(Describe(path), "0-1 1-2 | 0,0 50,50 100,0");
    EXPECT_NEAR(path.GetLength(), 141.42f, 0.01);
}

TEST_F(Path, SegmentsOfNoLengthGiveTheirStart)
{
    // Two anchors in the same place give zero length; any coefficient then returns the start, and
    // the reverse lookup gives 0.
    CPath path = Straight({{40, 40}, {40, 40}}, false);
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_EQ(Text(path.GetPosByCoef(0.5f)), "40,40");
    EXPECT_EQ(Text(path.GetPosByCoef(1)), "40,40");
    EXPECT_EQ(path.GetCoefByPos(Vector<float>(0, 0)), 0);

    // A zero-length segment after a real one: coefficient 1 still reaches (100,100), and the
    // reverse lookup of that point must not be NaN.
    CPath tail = Straight({{0, 0}, {100, 100}, {100, 100}}, false);
    EXPECT_EQ(Text(tail.GetPosByCoef(1)), "100,100");
    const float coef = tail.GetCoefByPos(Vector<float>(100, 100));
    EXPECT_FALSE(std::isnan(coef));
}

TEST_F(Path, ContainmentReachesThreeUnitsFromTheCurve)
{
    // (50,3) is exactly 3 units from the first edge and counts, 3.1 does not, and (97,50) is 3
    // units from the vertical edge.
    CPathObject object(Straight({{0, 0}, {100, 0}, {100, 100}}, false));
    EXPECT_TRUE(object.IsContains(Vector<float>(50, 3)));
    EXPECT_FALSE(object.IsContains(Vector<float>(50, 3.1f)));
    EXPECT_TRUE(object.IsContains(Vector<float>(97, 50)));
    EXPECT_FALSE(CPathObject().IsContains(Vector<float>(0, 0)));
    EXPECT_EQ(object.GetColor(), vorn::graphics::Color(255, 255, 255, 255));
    EXPECT_STREQ(object.GetType(), "path");
}

// Each case saves, loads, compares the closed flag, segments, anchors and midpoint, then saves
// again expecting the same text; a copy and a Clone must match too.
TEST_F(Path, SavedPathLoadsBackWithItsPointsAndClosedFlag)
{
    struct Case {
        Points anchors;
        bool closed;
    };
    // A horizontal path has no height to fit, so its points stay outside the unit square.
    const Case cases[] = {
        {{{0, 0}, {100, 20}, {50, 80}}, true},
        {{{0, 0}, {100, 20}, {50, 80}}, false},
        {{{10, 50}, {110, 50}}, false},
    };
    TestPathHelper helper;
    for (const Case& c : cases) {
        CPathObject object(Straight(c.anchors, c.closed));
        object.SetId("route");
        const std::string saved = Saved(object);
        CPathObject loaded;
        loaded.Load(*Parse(saved), helper);
        EXPECT_EQ(loaded.IsClosed(), c.closed) << saved;
        EXPECT_EQ(Describe(loaded.GetPathData()), Describe(object.GetPathData())) << saved;
        EXPECT_EQ(Text(loaded.GetPathData().GetPosByCoef(0.5f)), Text(object.GetPathData().GetPosByCoef(0.5f)));
        EXPECT_EQ(Saved(loaded), saved);

        CPathObject copy(loaded);
        EXPECT_EQ(Describe(copy.GetPathData()), Describe(object.GetPathData()));
        std::unique_ptr<vorn::misc::anim::CClipObject> clone(loaded.Clone());
        EXPECT_EQ(Saved(*clone), saved);
    }

    CPathObject horizontal(Straight({{10, 50}, {110, 50}}, false));
    // Even without height to fit, the horizontal path's midpoint is halfway along, at (60,50).
    EXPECT_EQ(Text(horizontal.GetPathData().GetPosByCoef(0.5f)), "60,50");

    CPathObject missing;
    // Without a "closed" attribute the path loads as open; the first point has only "a" and is
    // still kept, giving two points.
    missing.Load(*Parse("<path id=\"m\"><path><p a=\"0 0\"/><p a=\"1 1\" p1=\"1 1\" p2=\"1 1\"/></path></path>"),
                 helper);
    EXPECT_FALSE(missing.IsClosed());
    EXPECT_EQ(missing.GetPathData().EnumPoints(), 2);

    CPathObject bad;
    // Each unparsable value is logged once with the object id, element and attribute, and "closed"
    // falls back to open.
    bad.Load(*Parse("<path id=\"b\"><path closed=\"yes\"><p a=\"x\"/></path></path>"), helper);
    EXPECT_FALSE(bad.IsClosed());
    EXPECT_EQ(CountLog(L"misc/30: Not a number in path object \"b\", element \"path\", attribute \"closed\": \"yes\""),
              1);
    EXPECT_EQ(CountLog(L"misc/30: Not a number in path object \"b\", element \"p\", attribute \"a\": \"x\""), 1);
}

TEST_F(Path, SavedPathElementHasTheClipFileForm)
{
    CPathObject object(Straight({{0, 0}, {100, 50}}, false));
    object.SetId("p");
    const std::string saved = Saved(object);
    // The inner element holds the closed flag and each point's anchor and control points in local
    // units, so (0,0) and (100,50) become "0 0" and "1 1".
    EXPECT_NE(saved.find(
                  "<path closed=\"0\" >\n<p a=\"0 0\" p1=\"0 0\" p2=\"0 0\" />\n<p a=\"1 1\" p1=\"1 1\" p2=\"1 1\" />\n"
                  "</path>\n</path>\n"),
              std::string::npos)
        << saved;
    // rfind from position 0 returning 0 means the text starts with this prefix: the outer element
    // with the id, the location's centre (50,25) and its contour corners.
    EXPECT_EQ(saved.rfind(
                  "<path id=\"p\" snap=\"false\" p=\"50 25\" py=\"-50 -25 50 -25 50 25 -50 25\" a=\"0\" c=\"-1\" ", 0),
              0u)
        << saved;
}
