#pragma once
// Lines, segments, Bezier points, angles and the mapping between a
// quadrilateral and the unit square. A line a-b is the infinite line through a
// and b. Near-equal coordinates are those within 0.001.
#include <utility>

#include "core/Vector.h"

namespace vorn::misc {

template <int N>
class Poly;

float CalculateFloatVectorModule(const Vector<float>& v);

// The foot of the perpendicular from p to line a-b.
Vector<float> GetOrthogonalPos(const Vector<float>& a, const Vector<float>& b, const Vector<float>& p);
// The point of segment a-b nearest to p.
Vector<float> GetNearestSegmentPos(const Vector<float>& a, const Vector<float>& b, const Vector<float>& p);
// False for parallel lines, and out is then left untouched.
bool GetLinesIntersect(const Vector<float>& a1, const Vector<float>& a2, const Vector<float>& b1,
                       const Vector<float>& b2, Vector<float>& out);
// For a point already on line a-b: whether it lies strictly between the ends.
bool IsPointWithinSegment(const Vector<float>& p, const Vector<float>& a, const Vector<float>& b);
// Out receives the crossing of the two lines whenever they are not parallel.
bool IsSegmentsIntersect(const Vector<float>& a1, const Vector<float>& a2, const Vector<float>& b1,
                         const Vector<float>& b2, Vector<float>& out);
// Cubic Bezier point; both end points come before the control points.
Vector<float> GetBezierPos(const Vector<float>& start, const Vector<float>& end, const Vector<float>& control1,
                           const Vector<float>& control2, float t);
// The angle at o from ray o->a to ray o->b, positive when o->b is o->a turned
// anticlockwise on screen; (false, 0) when a or b coincides with o.
std::pair<bool, float> GetAngle(const Vector<float>& o, const Vector<float>& a, const Vector<float>& b);

// The t for which p lies on the line from a + t(b - a) to c + t(d - c).
float SolveQuadAxis(const Vector<float>& a, const Vector<float>& b, const Vector<float>& c, const Vector<float>& d,
                    const Vector<float>& p);
// Unit-square (u, v) to the point of the quadrilateral, and back.
Vector<float> Poly4ConvertToAbsPos(const Poly<4>& poly, const Vector<float>& uv);
Vector<float> Poly4ConvertToLocalPos(const Poly<4>& poly, const Vector<float>& point);

}  // namespace vorn::misc
