/*
 * Tests the 2D geometry kit. It covers int and float vectors and how mixed arithmetic truncates,
 * rectangles with half-open edges, 3x3 matrices applied to row vectors, four-point polygons and
 * located, rotated contours. It also covers free functions for angles, line crossings,
 * perpendiculars, cubic Bezier curves and the mapping between a quadrilateral and the unit square.
 * Screen coordinates are assumed throughout, with y growing downwards, which fixes the sign of
 * every rotation and angle checked. Most cases are table-driven, with SCOPED_TRACE naming the
 * failing row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "core/Geometry.h"
#include "core/Location.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Vector.h"

using namespace vorn::misc;

namespace {

using IntVector = Vector<int>;
using FloatVector = Vector<float>;

constexpr float kPi = 3.14159265358979f;

// Compares both coordinates within a tolerance, since rotated, inverted and mapped results carry
// float rounding.
void ExpectNear(const FloatVector& actual, const FloatVector& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

}  // namespace

TEST(Vector, MixedIntFloatArithmeticKeepsTheLeftType)
{
    struct Case {
        IntVector a;
        FloatVector b;
        IntVector sum;
        IntVector difference;
    };
    // An int-left sum is taken in float and then truncated toward zero: {5,5}+{0.7,-0.7} =
    // {5.7,4.3} gives {5,4}, and {-5,-5}+{0.7,-0.7} gives {-4,-5}. A difference instead truncates
    // the float operand first: {0.7,-0.7} becomes {0,0}, so {5,5} stays, and {1.5,-1.5} becomes
    // {1,-1}, giving {4,6}.
    const Case cases[] = {
        {{5, 5}, {0.7f, -0.7f}, {5, 4}, {5, 5}},
        {{5, 5}, {1.5f, -1.5f}, {6, 3}, {4, 6}},
        {{-5, -5}, {0.7f, -0.7f}, {-4, -5}, {-5, -5}},
        {{0, 0}, {-0.9f, 2.9f}, {0, 2}, {0, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " with " << c.b.X << "," << c.b.Y);
        EXPECT_EQ(c.a + c.b, c.sum);
        EXPECT_EQ(c.a - c.b, c.difference);
        // Float on the left converts the int operand and stays float.
        ExpectNear(c.b + c.a, FloatVector(c.b.X + c.a.X, c.b.Y + c.a.Y));
        ExpectNear(c.b - c.a, FloatVector(c.b.X - c.a.X, c.b.Y - c.a.Y));
    }
    EXPECT_EQ(FloatVector(1, 2) + IntVector(1, 1), FloatVector(2, 3));

    EXPECT_EQ(IntVector(2, 3).Dot(FloatVector(0.5f, 0.4f)), 2);    // 2.2
    EXPECT_EQ(IntVector(-3, 0).Dot(FloatVector(0.5f, 0.0f)), -1);  // -1.5 toward zero
    EXPECT_FLOAT_EQ(FloatVector(0.5f, 0.25f).Dot(IntVector(3, 2)), 2.0f);
    EXPECT_EQ(IntVector(2, 3).Dot(IntVector(4, -1)), 5);
    EXPECT_EQ(IntVector(3, -4).ModSqr(), 25);

    EXPECT_TRUE(IntVector(1, 2) == FloatVector(1, 2));
    EXPECT_TRUE(FloatVector(1, 2) == IntVector(1, 2));
    // Mixed equality does not truncate the float side: 1.001 is not equal to 1.
    EXPECT_FALSE(IntVector(1, 2) == FloatVector(1.001f, 2));
    EXPECT_TRUE(IntVector(1, 2) != FloatVector(1, 2.5f));
}

TEST(Vector, ScalarsConversionsAndTruncation)
{
    EXPECT_EQ(-IntVector(1, -2), IntVector(-1, 2));
    EXPECT_EQ(IntVector(3, -2) * 3, IntVector(9, -6));
    // Int division truncates toward zero, so -7 / 2 is -3.
    EXPECT_EQ(IntVector(7, -7) / 2, IntVector(3, -3));
    EXPECT_EQ(FloatVector(1, -3) / 2, FloatVector(0.5f, -1.5f));
    // Int division never traps.
    EXPECT_EQ(IntVector(7, -7) / 0, IntVector(0, 0));
    // INT_MIN / -1 does not fit in an int; the result saturates to INT_MAX.
    EXPECT_EQ(IntVector(INT_MIN, 4) / -1, IntVector(INT_MAX, -4));

    EXPECT_EQ(IntVector(FloatVector(2.9f, -2.9f)), IntVector(2, -2));
    EXPECT_EQ(FloatVector(IntVector(2, -3)), FloatVector(2, -3));
    const float inf = std::numeric_limits<float>::infinity();
    // Float-to-int conversion truncates and clamps: NaN becomes 0, values past the int range
    // become INT_MAX or INT_MIN, and -inf becomes INT_MIN.
    EXPECT_EQ(IntVector(FloatVector(std::nanf(""), 1e20f)), IntVector(0, INT_MAX));
    EXPECT_EQ(IntVector(FloatVector(-inf, -1e20f)), IntVector(INT_MIN, INT_MIN));
    // 2147483520 is 2^31 - 128, the largest float below 2^31, and it passes through unclamped.
    EXPECT_EQ(TruncateToInt(2147483520.0), 2147483520);

    EXPECT_FLOAT_EQ(CalculateFloatVectorModule(FloatVector(3, -4)), 5.0f);
}

TEST(Rect, ContainmentExcludesRightAndBottomEdges)
{
    // Fields are x, y, width, height, so this rectangle covers x in [10, 15) and y in [20, 24).
    const Rect<int> r(10, 20, 5, 4);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {14, 23, true},  {15, 20, false}, {10, 24, false},
                          {9, 20, false}, {10, 19, false}, {12, 22, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.IsContains(c.x, c.y), c.inside);
        EXPECT_EQ(r.IsContains(IntVector(c.x, c.y)), c.inside);
        // Converting to a float rectangle keeps the same half-open bounds.
        EXPECT_EQ(Rect<float>(r).IsContains(IntVector(c.x, c.y)), c.inside);
    }
    const Rect<float> f(0, 0, 1, 1);
    // A point just short of the right edge is inside; the edge itself is not.
    EXPECT_TRUE(f.IsContains(0.999f, 0.0f));
    EXPECT_FALSE(f.IsContains(1.0f, 0.5f));

    // Rectangle containment allows shared edges: r contains itself, and (11,21,4,3) ends exactly
    // at 15,24, while width 5 would end at 16.
    EXPECT_TRUE(r.IsContains(r));
    EXPECT_TRUE(r.IsContains(Rect<int>(11, 21, 4, 3)));
    EXPECT_FALSE(r.IsContains(Rect<int>(11, 21, 5, 3)));
    EXPECT_FALSE(r.IsContains(Rect<int>(9, 21, 2, 2)));
}

TEST(Rect, IntersectionOfOverlappingTouchingAndApartRectangles)
{
    struct Case {
        const char* name;
        Rect<int> a, b;
        bool intersects;
        Rect<int> intersection;
        Rect<int> unionRect;
    };
    const Rect<int> base(0, 0, 10, 10);
    // Touching rectangles do not intersect, yet their intersection keeps its place with zero size,
    // as (10,2,0,3) on the shared edge. Rectangles that are apart give an all-zero rectangle
    // instead. The union is the bounding box, gaps included: base and (11,0,5,5) span (0,0,16,10).
    const Case cases[] = {
        {"overlap", base, {5, 6, 10, 10}, true, {5, 6, 5, 4}, {0, 0, 15, 16}},
        {"inside", base, {2, 3, 4, 5}, true, {2, 3, 4, 5}, base},
        {"shared edge", base, {10, 2, 5, 3}, false, {10, 2, 0, 3}, {0, 0, 15, 10}},
        {"shared corner", base, {10, 10, 5, 5}, false, {10, 10, 0, 0}, {0, 0, 15, 15}},
        {"apart", base, {11, 0, 5, 5}, false, {0, 0, 0, 0}, {0, 0, 16, 10}},
        {"apart below", base, {0, 12, 5, 5}, false, {0, 0, 0, 0}, {0, 0, 10, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.IsIntersects(c.b), c.intersects);
        // Each check runs in both directions, so the result must not depend on argument order.
        EXPECT_EQ(c.b.IsIntersects(c.a), c.intersects);
        EXPECT_EQ(c.a.GetIntersection(c.b), c.intersection);
        EXPECT_EQ(c.b.GetIntersection(c.a), c.intersection);
        EXPECT_EQ(c.a.GetUnion(c.b), c.unionRect);
        EXPECT_EQ(Rect<float>(c.a).GetIntersection(Rect<float>(c.b)), Rect<float>(c.intersection));
    }
}

TEST(Rect, CornersAndConversions)
{
    // FromCorners and the two-vector constructor accept corners in either order and give a
    // top-left position with positive size: (5,1) and (2,7) give (2,1,3,6).
    EXPECT_EQ(Rect<int>::FromCorners(IntVector(5, 1), IntVector(2, 7)), Rect<int>(2, 1, 3, 6));
    EXPECT_EQ(Rect<float>(FloatVector(1, 4), FloatVector(-1, 0.5f)), Rect<float>(-1, 0.5f, 2, 3.5f));
    // Float-to-int conversion truncates each field toward zero on its own, size included: x -1.5
    // gives -1 and height -0.5 gives 0.
    EXPECT_EQ(Rect<int>(Rect<float>(-1.5f, 2.7f, 3.9f, -0.5f)), Rect<int>(-1, 2, 3, 0));
    EXPECT_EQ(Rect<float>(Rect<int>(1, 2, 3, 4)), Rect<float>(1, 2, 3, 4));
    EXPECT_NE(Rect<int>(1, 2, 3, 4), Rect<int>(1, 2, 3, 5));
}

TEST(Matrix, RotationDirectionAndProductOrder)
{
    // Y grows downwards, so a quarter turn takes the x axis down the screen.
    ExpectNear(FloatVector(1, 0) * MatrixRotation(kPi / 2), FloatVector(0, 1));
    ExpectNear(FloatVector(0, 1) * MatrixRotation(kPi / 2), FloatVector(-1, 0));
    // The three-argument form turns about a centre. (2,1) is offset (1,0) from (1,1); the quarter
    // turn makes that offset (0,1), giving (1,2).
    ExpectNear(FloatVector(2, 1) * MatrixRotation(kPi / 2, 1, 1), FloatVector(1, 2));

    struct Case {
        float tx, ty;
    };
    for (const Case& c : {Case{3, -4}, Case{0.5f, 7}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
        const FloatVector p(1, 1);
        // The left factor acts first.
        ExpectNear(p * (MatrixTranslation(c.tx, c.ty) * MatrixScale(2, 2)), FloatVector(2 + 2 * c.tx, 2 + 2 * c.ty));
        // Scale first, then translate: (1,1) becomes (2,2) and the translation is added unscaled.
        ExpectNear(p * (MatrixScale(2, 2) * MatrixTranslation(c.tx, c.ty)), FloatVector(2 + c.tx, 2 + c.ty));
        // The compound assignment multiplies on the right, so m ends as translate then scale.
        Matrix<float> m = MatrixTranslation(c.tx, c.ty);
        m *= MatrixScale(2, 2);
        EXPECT_EQ(m, MatrixTranslation(c.tx, c.ty) * MatrixScale(2, 2));
    }
    // An int vector is transformed in float and then truncated: (1.5,-1.5) gives (1,-1), and
    // (2.5,0.5) gives (2,0).
    EXPECT_EQ(IntVector(1, 1) * MatrixScale(1.5f, -1.5f), IntVector(1, -1));
    EXPECT_EQ(IntVector(3, 0) * MatrixTranslation(-0.5f, 0.5f), IntVector(2, 0));
}

TEST(Matrix, InverseUndoesTransform)
{
    // A compound of all three transform kinds; m times its inverse must match the identity to 1e-5
    // in every element.
    const Matrix<float> m = MatrixScale(2, 3) * MatrixRotation(0.7f, 4, 5) * MatrixTranslation(-6, 1);
    const Matrix<float> product = m * MatrixInvert(m);
    const Matrix<float> identity = MatrixIdentity();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(product.Elem(row, col), identity.Elem(row, col), 1e-5f);
    }
    ExpectNear(FloatVector(7, -2) * m * MatrixInvert(m), FloatVector(7, -2));

    // A zero determinant is not reported; the result simply carries a non-finite m00.
    const Matrix<float> singular = MatrixInvert(MatrixScale(0, 1));
    EXPECT_FALSE(std::isfinite(singular.m00));
}

TEST(Matrix, ElementsAndElementWiseOperators)
{
    // The default matrix is all zeros, not the identity.
    const Matrix<float> zero;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) EXPECT_EQ(zero.Elem(row, col), 0.0f);
    }
    // Arguments fill the matrix row by row, so m12 (row 1, column 2) is 6.
    const Matrix<float> m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.Elem(0, 2), 3.0f);
    EXPECT_EQ(m.Elem(2, 0), 7.0f);
    EXPECT_EQ(m.m12, 6.0f);
    EXPECT_EQ(m * 2.0f, Matrix<float>(2, 4, 6, 8, 10, 12, 14, 16, 18));
    EXPECT_EQ(m / 2.0f, Matrix<float>(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f));
    EXPECT_EQ(-m, Matrix<float>(-1, -2, -3, -4, -5, -6, -7, -8, -9));
    EXPECT_EQ(m + m, m * 2.0f);
    EXPECT_EQ(m - m, zero);
    EXPECT_EQ(m * MatrixIdentity(), m);
    // Row-by-column product: the first element is 1*1 + 2*4 + 3*7 = 30.
    EXPECT_EQ(m * m, Matrix<float>(30, 36, 42, 66, 81, 96, 102, 126, 150));

    Matrix<float> edited = m;
    edited.Elem(1, 2) = 60;
    EXPECT_EQ(edited.m12, 60.0f);
    // Out-of-range access reads 0 and writes to nothing in the matrix.
    const std::pair<int, int> outside[] = {{3, 0}, {0, 3}, {-1, 1}, {1, -1}, {100, 100}};
    for (auto [row, col] : outside) {
        SCOPED_TRACE(testing::Message() << row << "," << col);
        EXPECT_EQ(m.Elem(row, col), 0.0f);
        Matrix<float> copy = m;
        float& scratch = copy.Elem(row, col);
        EXPECT_EQ(scratch, 0.0f);
        scratch = 42;
        EXPECT_EQ(copy, m);
        // Reading again after writing 42 still gives 0, so a write through an out-of-range
        // reference is never seen by later reads.
        EXPECT_EQ(copy.Elem(row, col), 0.0f);
    }
}

TEST(Poly, ContainmentTreatsEdgesAsOutside)
{
    // Poly4FromRect lists corners top-left, top-right, bottom-right, bottom-left; reversed walks
    // the same outline the other way round.
    const Poly<4> square = Poly4FromRect(Rect<float>(0, 0, 10, 10));
    const Poly<4> reversed = Poly4FromPoints(square.Point(3), square.Point(2), square.Point(1), square.Point(0));
    struct Case {
        float x, y;
        bool inside;
    };
    // Points on an edge or a corner are outside. The reversed outline gives the same answers, so
    // containment does not depend on winding.
    const Case cases[] = {{5, 5, true},  {0, 5, false},  {10, 5, false}, {5, 0, false},        {5, 10, false},
                          {0, 0, false}, {-1, 5, false}, {11, 5, false}, {0.01f, 9.99f, true}, {9.9f, 0.1f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(square.IsContains(c.x, c.y), c.inside);
        EXPECT_EQ(reversed.IsContains(FloatVector(c.x, c.y)), c.inside);
    }
    EXPECT_TRUE(square.IsContains(IntVector(1, 9)));
    // (10,9) lies on the right edge and is therefore outside.
    EXPECT_FALSE(square.IsContains(IntVector(10, 9)));

    ExpectNear(square.Point(1), FloatVector(10, 0));
    ExpectNear(square.Point(3), FloatVector(0, 10));
}

TEST(Poly, IntersectionOfQuadrilaterals)
{
    const Poly<4> square = Poly4FromRect(Rect<float>(0, 0, 10, 10));
    struct Case {
        const char* name;
        Rect<float> other;
        bool intersects;
    };
    // In the cross case no corner of either shape lies inside the other, so testing corners alone
    // would miss it. A shared edge is not an intersection, matching the edge rule for points.
    const Case cases[] = {
        {"overlapping corner", {5, 5, 10, 10}, true},
        {"inside", {2, 2, 3, 3}, true},
        {"around", {-5, -5, 20, 20}, true},
        {"cross with no corner inside", {-5, 4, 20, 2}, true},
        {"apart", {11, 0, 5, 5}, false},
        {"shared edge", {10, 0, 5, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Poly<4> other = Poly4FromRect(c.other);
        EXPECT_EQ(square.IsIntersects(other), c.intersects);
        EXPECT_EQ(other.IsIntersects(square), c.intersects);
    }
}

TEST(Poly, TransformsPointsAndBounds)
{
    const Poly<4> p = Poly4FromPoints({1, 0}, {3, 1}, {2, 4}, {-1, 2});
    // The points span x from -1 to 3 and y from 0 to 4, giving (-1,0,4,4).
    EXPECT_EQ(p.GetBoundingRect(), Rect<float>(-1, 0, 4, 4));
    EXPECT_EQ(p + IntVector(1, 2), Poly4FromPoints({2, 2}, {4, 3}, {3, 6}, {0, 4}));
    EXPECT_EQ(p - FloatVector(0.5f, 0), Poly4FromPoints({0.5f, 0}, {2.5f, 1}, {1.5f, 4}, {-1.5f, 2}));
    // Subtracting an int vector equals subtracting the same float vector.
    EXPECT_EQ(p - IntVector(1, 1), p - FloatVector(1, 1));
    EXPECT_EQ(p * 2.0f, Poly4FromPoints({2, 0}, {6, 2}, {4, 8}, {-2, 4}));
    EXPECT_EQ(p * MatrixTranslation(1, 1), p + FloatVector(1, 1));
    // A quarter turn sends each point (x,y) to (-y,x), so (3,1) becomes (-1,3).
    EXPECT_EQ(p * MatrixRotation(kPi / 2), Poly4FromPoints({0, 1}, {-1, 3}, {-4, 2}, {-2, -1}));

    Poly<4> scaled = p;
    // Scale multiplies each point per axis about the origin, so (3,1) becomes (6,-1).
    scaled.Scale(2, -1);
    EXPECT_EQ(scaled, Poly4FromPoints({2, 0}, {6, -1}, {4, -4}, {-2, -2}));

    // Equality allows 0.001 per coordinate.
    EXPECT_EQ(p + FloatVector(0.0009f, 0), p);
    EXPECT_NE(p + FloatVector(0, 0.002f), p);
    // A default polygon has all four points at the origin.
    EXPECT_EQ(Poly<4>(), Poly4FromRect(Rect<float>()));
}

TEST(Poly, PointIndexOutsideTheOutlineTouchesNothing)
{
    Poly<4> p = Poly4FromPoints({1, 1}, {2, 2}, {3, 3}, {4, 4});
    const Poly<4> original = p;
    // An in-range index returns a reference into the polygon, so this write changes point 2; it is
    // then set back so p equals original again.
    p.Point(2) = FloatVector(9, 9);
    EXPECT_EQ(p.Point(2), FloatVector(9, 9));
    p.Point(2) = FloatVector(3, 3);
    for (int index : {-1, 4, 100}) {
        SCOPED_TRACE(index);
        // An out-of-range index returns a scratch point reading (0,0). Writing to it leaves the
        // polygon unchanged, and the const overload also reads (0,0).
        FloatVector& scratch = p.Point(index);
        EXPECT_EQ(scratch, FloatVector(0, 0));
        scratch = FloatVector(7, 7);
        EXPECT_EQ(p, original);
        EXPECT_EQ(static_cast<const Poly<4>&>(p).Point(index), FloatVector(0, 0));
    }
}

TEST(Location, RotatedContourAndContainment)
{
    const Poly<4> unit = Poly4FromRect(Rect<float>(-1, -1, 2, 2));
    const FloatVector centre(10, 20);
    // The contour is given around the origin; the location rotates it by the angle and moves it to
    // the centre.
    const Location turned(centre, unit, kPi / 4);

    EXPECT_TRUE(turned.IsContains(centre));
    for (const FloatVector& corner : {FloatVector(1, 1), FloatVector(-1, 1), FloatVector(1, -1), FloatVector(-1, -1)}) {
        SCOPED_TRACE(testing::Message() << corner.X << "," << corner.Y);
        // Turned by pi/4, the square becomes a diamond reaching sqrt(2) ≈ 1.414 along the axes, so
        // the old corners at (±1,±1) fall on or outside its edges. The upright square holds them
        // at 0.9 scale.
        EXPECT_FALSE(turned.IsContains(centre + corner));
        EXPECT_TRUE(Location(centre, unit, 0).IsContains(centre + corner * 0.9f));
    }
    // The turned square reaches farther along the axes than the upright one.
    EXPECT_TRUE(turned.IsContains(centre + FloatVector(1.3f, 0)));
    EXPECT_FALSE(Location(centre, unit, 0).IsContains(centre + FloatVector(1.3f, 0)));

    const Location quarter(FloatVector(10, 0), unit, kPi / 2);
    // A quarter turn maps contour point (-1,-1) to (1,-1); adding the position (10,0) gives
    // (11,-1).
    ExpectNear(quarter.GetPoly().Point(0), FloatVector(11, -1));
    ExpectNear(quarter.GetPoly().Point(1), FloatVector(11, 1));

    Location scaled = quarter;
    scaled.Scale(3, 2);
    EXPECT_EQ(scaled.Pos, quarter.Pos);
    // Scale changes the contour in its own unrotated frame and leaves Pos alone: (-1,-1,2,2)
    // scaled by 3 and 2 becomes (-3,-2,6,4).
    EXPECT_EQ(scaled.Contour, Poly4FromRect(Rect<float>(-3, -2, 6, 4)));

    // GetAbsPos takes unit-square coordinates over the contour, so (0.5,0.5) is the centre;
    // GetPolyPos inverts it to within 1e-3.
    ExpectNear(turned.GetAbsPos(FloatVector(0.5f, 0.5f)), centre);
    ExpectNear(turned.GetPolyPos(turned.GetAbsPos(FloatVector(0.25f, 0.75f))), FloatVector(0.25f, 0.75f), 1e-3f);
}

TEST(Location, FromPolyCentresOnDiagonals)
{
    const Poly<4> poly = Poly4FromRect(Rect<float>(2, 4, 6, 8));
    // Built from a polygon, the position is where the diagonals (2,4)-(8,12) and (8,4)-(2,12)
    // cross, at (5,8). The contour is the polygon shifted by minus that point, and the angle is 0.
    const Location location(poly);
    ExpectNear(location.Pos, FloatVector(5, 8));
    EXPECT_EQ(location.Contour, Poly4FromRect(Rect<float>(-3, -4, 6, 8)));
    EXPECT_EQ(location.Angle, 0.0f);
    EXPECT_EQ(location.GetPoly(), poly);

    // Parallel diagonals leave the position at the origin.
    const Location flat(Poly4FromPoints({1, 1}, {2, 1}, {3, 1}, {4, 1}));
    EXPECT_EQ(flat.Pos, FloatVector(0, 0));
    // A default location is zero in position, contour and angle.
    const Location none;
    EXPECT_EQ(none.Pos, FloatVector(0, 0));
    EXPECT_EQ(none.Contour, Poly<4>());
    EXPECT_EQ(none.Angle, 0.0f);
}

TEST(Geometry, AngleSignAndDegenerateRays)
{
    struct Case {
        FloatVector o, a, b;
        bool valid;
        float angle;
    };
    // GetAngle returns whether both rays are usable and the signed angle from ray o-a to ray o-b.
    // A ray of zero length, or one as short as 0.0005, is unusable and gives 0. Opposite rays give
    // pi, not -pi. In the last row a points down-right at 45 degrees and b points straight down, a
    // clockwise turn on screen, hence -pi/4.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {1, 0}, false, 0},
        {{0, 0}, {1, 0}, {0, 0}, false, 0},
        {{0, 0}, {0.0005f, 0}, {1, 0}, false, 0},
        {{0, 0}, {1, 0}, {0, 1}, true, -kPi / 2},  // downwards: clockwise on screen
        {{0, 0}, {1, 0}, {0, -1}, true, kPi / 2},  // upwards: anticlockwise
        {{5, 5}, {6, 5}, {5, 4}, true, kPi / 2},
        {{0, 0}, {2, 0}, {5, 0}, true, 0},
        {{0, 0}, {1, 0}, {-3, 0}, true, kPi},
        {{1, 1}, {2, 2}, {1, 3}, true, -kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a " << c.a.X << "," << c.a.Y << " b " << c.b.X << "," << c.b.Y);
        const auto [valid, angle] = GetAngle(c.o, c.a, c.b);
        EXPECT_EQ(valid, c.valid);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
    }
}

TEST(Geometry, LinesIntersectByKind)
{
    struct Case {
        const char* name;
        FloatVector a1, a2, b1, b2;
        bool found;
        FloatVector crossing;
    };
    // The lines are infinite through each point pair, so the sloped case crosses at (2,2), beyond
    // both given segments. Parallel lines return false and leave out at (-7,-7). In the last case
    // a run of 0.0005 over a rise of 10 counts as vertical. The crossing therefore takes x from
    // a2, 1.0005, rather than the sloped line's 1.0001 at y = 2.
    const Case cases[] = {
        {"both vertical", {0, 0}, {0, 1}, {1, 0}, {1, 1}, false, {}},
        {"both horizontal", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},
        {"parallel slopes", {0, 0}, {1, 1}, {0, 1}, {2, 3}, false, {}},
        {"vertical and horizontal", {2, 0}, {2, 5}, {0, 3}, {5, 3}, true, {2, 3}},
        {"horizontal and vertical", {0, 3}, {5, 3}, {2, 0}, {2, 5}, true, {2, 3}},
        {"vertical and sloped", {2, 0}, {2, 5}, {0, 0}, {1, 1}, true, {2, 2}},
        {"sloped and vertical", {0, 0}, {1, 1}, {2, 0}, {2, 5}, true, {2, 2}},
        {"horizontal and sloped", {0, 3}, {5, 3}, {0, 1}, {1, 2}, true, {2, 3}},
        {"sloped and horizontal", {0, 1}, {1, 2}, {0, 3}, {5, 3}, true, {2, 3}},
        {"sloped", {0, 0}, {1, 1}, {0, 4}, {1, 3}, true, {2, 2}},
        {"nearly vertical takes the second x", {1, 0}, {1.0005f, 10}, {0, 2}, {4, 2}, true, {1.0005f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatVector out(-7, -7);
        EXPECT_EQ(GetLinesIntersect(c.a1, c.a2, c.b1, c.b2, out), c.found);
        ExpectNear(out, c.found ? c.crossing : FloatVector(-7, -7));
    }
}

TEST(Geometry, PerpendicularsSegmentsAndBezier)
{
    // This is the foot of the perpendicular on the infinite line. For (0,1)-(2,2) and (1,4), the
    // factor is ((1,3)·(2,1))/5 = 1, giving (2,2). In the second call the foot (7,3) lies past the
    // end point (5,3).
    ExpectNear(GetOrthogonalPos({3, 0}, {3, 5}, {7, 2}), FloatVector(3, 2));
    ExpectNear(GetOrthogonalPos({0, 3}, {5, 3}, {7, 2}), FloatVector(7, 3));
    ExpectNear(GetOrthogonalPos({0, 0}, {2, 2}, {0, 2}), FloatVector(1, 1));
    ExpectNear(GetOrthogonalPos({0, 1}, {2, 2}, {1, 4}), FloatVector(2, 2));

    struct Case {
        FloatVector p, nearest;
    };
    // The nearest segment point clamps to the ends: (-2,1) gives (0,0) and (9,-1) gives (4,0).
    for (const Case& c : {Case{{1, 5}, {1, 0}}, Case{{-2, 1}, {0, 0}}, Case{{9, -1}, {4, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        ExpectNear(GetNearestSegmentPos({0, 0}, {4, 0}, c.p), c.nearest);
    }

    EXPECT_TRUE(IsPointWithinSegment({2, 2}, {0, 0}, {4, 4}));
    // An endpoint does not count as within the segment.
    EXPECT_FALSE(IsPointWithinSegment({4, 4}, {0, 0}, {4, 4}));
    EXPECT_FALSE(IsPointWithinSegment({5, 5}, {0, 0}, {4, 4}));

    FloatVector out;
    EXPECT_TRUE(IsSegmentsIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}, out));
    ExpectNear(out, FloatVector(2, 2));
    // The short segment stops at (1,1), before the crossing. Afterwards out still reads (2,2),
    // which is also where the extended lines meet.
    EXPECT_FALSE(IsSegmentsIntersect({0, 0}, {1, 1}, {0, 4}, {4, 0}, out));
    ExpectNear(out, FloatVector(2, 2));
    EXPECT_FALSE(IsSegmentsIntersect({0, 0}, {4, 0}, {0, 1}, {4, 1}, out));

    // Arguments run start, end, then the two controls. At t = 0.5 the weights are 1/8, 3/8, 3/8,
    // 1/8, so x = 3/8*4 + 1/8*4 = 2 and y = 3/8*4 + 3/8*4 = 3. At t = 0.25 they are 27/64, 27/64,
    // 9/64, 1/64, so controls at x 1 and 3 give x = 27/64 + 27/64 + 4/64 = 0.90625.
    const FloatVector start(0, 0), end(4, 0), control1(0, 4), control2(4, 4);
    ExpectNear(GetBezierPos(start, end, control1, control2, 0), start);
    ExpectNear(GetBezierPos(start, end, control1, control2, 1), end);
    ExpectNear(GetBezierPos(start, end, control1, control2, 0.5f), FloatVector(2, 3));
    // Control points in order: swapping them would give x = 1.46875.
    ExpectNear(GetBezierPos(start, end, {1, 0}, {3, 0}, 0.25f), FloatVector(0.90625f, 0));
}

TEST(Geometry, UnitSquareMappingRoundTrips)
{
    struct Case {
        const char* name;
        Poly<4> poly;
    };
    // Poly4ConvertToAbsPos maps unit-square (u,v) onto the quadrilateral with corners in point
    // order, and Poly4ConvertToLocalPos must invert it. The cases cover a general convex quad, a
    // turned rectangle and trapezoids with either pair of sides parallel, one of them small.
    const Case cases[] = {
        {"rectangle", Poly4FromRect(Rect<float>(10, 20, 100, 50))},
        {"turned rectangle", Poly4FromRect(Rect<float>(-40, -20, 80, 40)) * MatrixRotation(0.6f, 0, 0)},
        {"convex, no parallel sides", Poly4FromPoints({0, 0}, {100, 10}, {120, 90}, {-10, 70})},
        {"trapezoid, parallel top and bottom", Poly4FromPoints({0, 0}, {100, 0}, {80, 60}, {20, 60})},
        {"trapezoid, parallel left and right", Poly4FromPoints({0, 0}, {100, 20}, {100, 80}, {0, 100})},
        {"small trapezoid", Poly4FromPoints({0, 0}, {1, 0}, {0.75f, 0.5f}, {0.25f, 0.5f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Poly4ConvertToAbsPos(c.poly, {0, 0}), c.poly.Point(0), 1e-3f);
        ExpectNear(Poly4ConvertToAbsPos(c.poly, {1, 0}), c.poly.Point(1), 1e-3f);
        ExpectNear(Poly4ConvertToAbsPos(c.poly, {1, 1}), c.poly.Point(2), 1e-3f);
        ExpectNear(Poly4ConvertToAbsPos(c.poly, {0, 1}), c.poly.Point(3), 1e-3f);
        // A 9 by 9 grid in steps of 1/8, edges included, checks the round trip to 2e-3.
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const FloatVector uv(i / 8.0f, j / 8.0f);
                SCOPED_TRACE(testing::Message() << "u " << uv.X << " v " << uv.Y);
                ExpectNear(Poly4ConvertToLocalPos(c.poly, Poly4ConvertToAbsPos(c.poly, uv)), uv, 2e-3f);
            }
        }
    }
}

TEST(Geometry, UnitSquareMappingStaysFiniteOutside)
{
    // The slanted sides lie on x = y/3 and x = 100 - y/3, which meet at (50,150).
    const Poly<4> trapezoid = Poly4FromPoints({0, 0}, {100, 0}, {80, 60}, {20, 60});
    // Level with the crossing of the slanted sides no axis line passes.
    for (float x : {-300.0f, 0.0f, 50.0f, 400.0f}) {
        const FloatVector uv = Poly4ConvertToLocalPos(trapezoid, {x, 150});
        EXPECT_TRUE(std::isfinite(uv.X) && std::isfinite(uv.Y)) << x;
    }
    const Poly<4> quad = Poly4FromPoints({0, 0}, {100, 10}, {120, 90}, {-10, 70});
    // The grid reaches 800 units from a quad about 130 across, and every mapped point must be
    // finite.
    for (int i = -4; i <= 4; ++i) {
        for (int j = -4; j <= 4; ++j) {
            const FloatVector uv = Poly4ConvertToLocalPos(quad, {i * 200.0f, j * 200.0f});
            EXPECT_TRUE(std::isfinite(uv.X) && std::isfinite(uv.Y)) << i << "," << j;
        }
    }
}
