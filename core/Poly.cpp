/*
 * Builds four-point outlines, either from a rectangle's corners or from four points kept in the
 * order given.
 */
#include "core/Poly.h"

namespace vorn::misc {

Poly<4> Poly4FromRect(const Rect<float>& r)
{
    // The corners go from (X, Y) along the top edge, then down and back, so consecutive points
    // share an edge.
    return Poly4FromPoints(Vector<float>(r.X, r.Y), Vector<float>(r.X + r.Width, r.Y),
                           Vector<float>(r.X + r.Width, r.Y + r.Height), Vector<float>(r.X, r.Y + r.Height));
}

Poly<4> Poly4FromPoints(const Vector<float>& p0, const Vector<float>& p1, const Vector<float>& p2,
                        const Vector<float>& p3)
{
    Poly<4> poly;
    poly.Point(0) = p0;
    poly.Point(1) = p1;
    poly.Point(2) = p2;
    poly.Point(3) = p3;
    return poly;
}

}  // namespace vorn::misc
