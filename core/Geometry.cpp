/*
 * Plane geometry in float on Vector<float>, with near-equal values judged against one absolute
 * tolerance. Lines are handled by slope and intercept, with vertical and horizontal lines taken
 * apart, and GetOrthogonalPos and GetLinesIntersect carry the segment tests and the quadrilateral
 * mapping. Poly4ConvertToAbsPos crosses two interpolated lines, and Poly4ConvertToLocalPos inverts
 * it by solving each axis with SolveQuadAxis.
 */
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix.h"
#include "core/Poly.h"

namespace vorn::misc {

namespace {

// One absolute bound, used alike for coordinate differences, slopes, lengths and quadratic
// coefficients, whatever their scale.
constexpr float kTolerance = 0.001f;

// The line through two points, by slope and intercept unless it is vertical.
struct Line {
    // Two points within the tolerance on both axes make a line both Vertical and Horizontal; a
    // vertical line keeps Slope and Intercept at 0.
    Line(const Vector<float>& p1, const Vector<float>& p2)
        : Vertical(std::fabs(p2.X - p1.X) < kTolerance), Horizontal(std::fabs(p2.Y - p1.Y) < kTolerance)
    {
        if (!Vertical) {
            Slope = (p2.Y - p1.Y) / (p2.X - p1.X);
            Intercept = p1.Y - Slope * p1.X;
        }
    }

    bool Vertical;
    bool Horizontal;
    float Slope = 0;
    float Intercept = 0;
};

float DistanceSqr(const Vector<float>& a, const Vector<float>& b)
{
    return (b - a).ModSqr();
}

float Distance(const Vector<float>& a, const Vector<float>& b)
{
    return CalculateFloatVectorModule(b - a);
}

Vector<float> Lerp(const Vector<float>& from, const Vector<float>& to, float t)
{
    return from + (to - from) * t;
}

// The axis value when the sides a-c and b-d are parallel: the share of the
// distance between them at which p lies, negative on the far side of a.
float SolveBetweenParallelSides(const Vector<float>& a, const Vector<float>& b, const Vector<float>& d,
                                const Vector<float>& p)
{
    // For a=(0,0), b=(10,0), d=(10,10), p=(3,5): f1=(10,0), f2=(3,0), t=0.3.
    const Vector<float> f1 = GetOrthogonalPos(b, d, a);
    const Vector<float> f2 = GetOrthogonalPos(a, f1, p);
    const float t = Distance(a, f2) / Distance(a, f1);
    const float across = DistanceSqr(f1, f2);
    // f2 lies beyond a exactly when its distance to f1 exceeds both others; p=(-2,5) above gives
    // 144 > 100 and 144 > 4, so -0.2.
    return across > DistanceSqr(a, f1) && across > DistanceSqr(a, f2) ? -t : t;
}

}  // namespace

float CalculateFloatVectorModule(const Vector<float>& v)
{
    return std::sqrt(v.ModSqr());
}

Vector<float> GetOrthogonalPos(const Vector<float>& a, const Vector<float>& b, const Vector<float>& p)
{
    if (std::fabs(b.X - a.X) < kTolerance) return Vector<float>(a.X, p.Y);
    if (std::fabs(b.Y - a.Y) < kTolerance) return Vector<float>(p.X, a.Y);
    const float k = (b.Y - a.Y) / (b.X - a.X);
    const float c = a.Y - a.X * k;
    // Setting k*x + c equal to the perpendicular through p, y = p.Y - (x - p.X) / k, gives this x;
    // a=(0,0), b=(1,1), p=(2,0) gives x=1, the foot (1,1).
    const float x = (p.X / k + p.Y - c) / (k + 1 / k);
    return Vector<float>(x, c + k * x);
}

Vector<float> GetNearestSegmentPos(const Vector<float>& a, const Vector<float>& b, const Vector<float>& p)
{
    const Vector<float> foot = GetOrthogonalPos(a, b, p);
    const float length = Distance(a, b);
    const float da = Distance(a, foot);
    const float db = Distance(b, foot);
    // The foot is inside only when nearer than the length to both ends; otherwise the nearer end
    // is taken.
    if (da < length && db < length) return foot;
    return da < db ? a : b;
}

bool GetLinesIntersect(const Vector<float>& a1, const Vector<float>& a2, const Vector<float>& b1,
                       const Vector<float>& b2, Vector<float>& out)
{
    const Line a(a1, a2);
    const Line b(b1, b2);
    if ((a.Vertical && b.Vertical) || (a.Horizontal && b.Horizontal)) return false;

    const bool xFixed = a.Vertical || b.Vertical;
    const bool yFixed = a.Horizontal || b.Horizontal;
    // A vertical line fixes x and a horizontal one fixes y; with one of each, these defaults
    // already are the crossing.
    float x = a.Vertical ? a2.X : b2.X;
    float y = a.Horizontal ? a2.Y : b2.Y;
    if (!xFixed && !yFixed) {
        if (std::fabs(a.Slope - b.Slope) < kTolerance) return false;
        x = (b.Intercept - a.Intercept) / (a.Slope - b.Slope);
        y = a.Intercept + a.Slope * x;
    } else if (!xFixed) {
        const Line& sloped = a.Horizontal ? b : a;
        x = (y - sloped.Intercept) / sloped.Slope;
    } else if (!yFixed) {
        const Line& sloped = a.Vertical ? b : a;
        y = sloped.Slope * x + sloped.Intercept;
    }
    out = Vector<float>(x, y);
    return true;
}

bool IsPointWithinSegment(const Vector<float>& p, const Vector<float>& a, const Vector<float>& b)
{
    // Squared lengths compare as lengths do; the ends themselves fail: a=(0,0), b=(4,0), p=(4,0)
    // gives 16, not below 16.
    const float length = DistanceSqr(a, b);
    return DistanceSqr(a, p) < length && DistanceSqr(b, p) < length;
}

bool IsSegmentsIntersect(const Vector<float>& a1, const Vector<float>& a2, const Vector<float>& b1,
                         const Vector<float>& b2, Vector<float>& out)
{
    return GetLinesIntersect(a1, a2, b1, b2, out) && IsPointWithinSegment(out, a1, a2) &&
           IsPointWithinSegment(out, b1, b2);
}

Vector<float> GetBezierPos(const Vector<float>& start, const Vector<float>& end, const Vector<float>& control1,
                           const Vector<float>& control2, float t)
{
    // Weights sum to 1: t=0 gives start, t=1 end, t=0.5 weights 1/8, 3/8, 3/8, 1/8.
    const float s = 1 - t;
    return start * (s * s * s) + control1 * (3 * t * s * s) + control2 * (3 * t * t * s) + end * (t * t * t);
}

std::pair<bool, float> GetAngle(const Vector<float>& o, const Vector<float>& a, const Vector<float>& b)
{
    const Vector<float> oa = a - o;
    const Vector<float> ob = b - o;
    const float lengthA = CalculateFloatVectorModule(oa);
    const float lengthB = CalculateFloatVectorModule(ob);
    if (lengthA < kTolerance || lengthB < kTolerance) return {false, 0.0f};

    // Law of cosines on triangle o-a-b; rounding can push it past ±1, where acos has no value, so
    // it is clamped and h lies in [0, π].
    const float cosine = (ob.ModSqr() + oa.ModSqr() - (b - a).ModSqr()) / (2 * lengthB * lengthA);
    const float h = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // A positive rotation turns clockwise on screen; landing nearer by it means o->b is clockwise of o->a.
    const bool clockwise = DistanceSqr(oa * MatrixRotation(h), ob) < DistanceSqr(oa * MatrixRotation(-h), ob);
    return {true, clockwise ? -h : h};
}

float SolveQuadAxis(const Vector<float>& a, const Vector<float>& b, const Vector<float>& c, const Vector<float>& d,
                    const Vector<float>& p)
{
    Vector<float> crossing;
    // Parallel side lines a-c and b-d have no crossing, so p is measured by its share of the
    // distance between them.
    if (!GetLinesIntersect(a, c, b, d, crossing)) return SolveBetweenParallelSides(a, b, d, p);

    // q2*t^2 + q1*t + q0 = 0, worked in double: the roots cancel badly in float.
    const double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
    const double gx = double(c.X) - a.X, gy = double(c.Y) - a.Y;
    const double wx = double(p.X) - a.X, wy = double(p.Y) - a.Y;
    const double kx = double(a.X) - b.X - c.X + d.X, ky = double(a.Y) - b.Y - c.Y + d.Y;
    // p - A(t) = w - t*e and C(t) - A(t) = g + t*k must have zero cross product; expanding by
    // powers of t gives q2, q1 and q0.
    const double q2 = ey * kx - ex * ky;
    const double q1 = wx * ky - ex * gy + ey * gx - kx * wy;
    const double q0 = wx * gy - gx * wy;

    // The edges a->b and c->d are parallel (a trapezoid): first degree. When q1
    // vanishes too, p lies level with the crossing of the sides where no axis
    // line passes; the parallel-sides measure still gives a finite answer.
    if (std::fabs(q2) < kTolerance) {
        if (std::fabs(q1) < kTolerance) return SolveBetweenParallelSides(a, b, d, p);
        // a=(0,0), b=(2,0), c=(0,2), d=(4,2), p=(1.5,1) give q1=-6, q0=3, so t=0.5: the line from
        // (1,0) to (2,2) passes p.
        return float(-q0 / q1);
    }

    // A negative discriminant (rounding at the edge, or p outside) counts as 0
    // so the result stays finite.
    const double root = std::sqrt(std::max(0.0, q1 * q1 - 4 * q2 * q0));
    const float t1 = float((root - q1) / (2 * q2));
    const float t2 = float((-q1 - root) / (2 * q2));
    // Both roots give a line through p, but one may reach it only beyond the edges; the root whose
    // segment passes nearer p wins, t2 on a tie.
    const auto miss = [&](float t) { return Distance(p, GetNearestSegmentPos(Lerp(a, b, t), Lerp(c, d, t), p)); };
    return miss(t2) > miss(t1) ? t1 : t2;
}

Vector<float> Poly4ConvertToAbsPos(const Poly<4>& poly, const Vector<float>& uv)
{
    // Square (0,0), (10,0), (10,10), (0,10) with uv=(0.3,0.6): top (3,0), bottom (3,10), left
    // (0,6), right (10,6), result (3,6).
    const Vector<float> top = Lerp(poly.Point(0), poly.Point(1), uv.X);
    const Vector<float> bottom = Lerp(poly.Point(3), poly.Point(2), uv.X);
    const Vector<float> left = Lerp(poly.Point(0), poly.Point(3), uv.Y);
    const Vector<float> right = Lerp(poly.Point(1), poly.Point(2), uv.Y);
    // Starting at top leaves a point even when a degenerate quadrilateral makes the lines
    // parallel.
    Vector<float> result = top;
    GetLinesIntersect(top, bottom, left, right, result);
    return result;
}

Vector<float> Poly4ConvertToLocalPos(const Poly<4>& poly, const Vector<float>& point)
{
    // Each axis pairs the same edges that Poly4ConvertToAbsPos interpolates along, so this inverts
    // that mapping.
    return Vector<float>(SolveQuadAxis(poly.Point(0), poly.Point(1), poly.Point(3), poly.Point(2), point),
                         SolveQuadAxis(poly.Point(0), poly.Point(3), poly.Point(1), poly.Point(2), point));
}

}  // namespace vorn::misc
