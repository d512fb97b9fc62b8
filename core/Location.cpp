/*
 * Converts between a Location's relative contour and its absolute quadrilateral; every query
 * rebuilds the outline through GetPoly, so Pos, Contour and Angle may change freely between calls.
 */
#include "core/Location.h"

#include "core/Geometry.h"
#include "core/Matrix.h"

namespace vorn::misc {

Location::Location(const Poly<4>& poly)
{
    // Pos is the crossing of diagonals 0–2 and 1–3, and Contour then keeps the corners relative to
    // it.
    GetLinesIntersect(poly.Point(0), poly.Point(2), poly.Point(1), poly.Point(3), Pos);
    Contour = poly - Pos;
}

Poly<4> Location::GetPoly() const
{
    return Contour * MatrixRotation(Angle) + Pos;
}

bool Location::IsContains(const Vector<float>& point) const
{
    return GetPoly().IsContains(point);
}

void Location::Scale(float sx, float sy)
{
    Contour.Scale(sx, sy);
}

Vector<float> Location::GetPolyPos(const Vector<float>& point) const
{
    return Poly4ConvertToLocalPos(GetPoly(), point);
}

Vector<float> Location::GetAbsPos(const Vector<float>& uv) const
{
    return Poly4ConvertToAbsPos(GetPoly(), uv);
}

}  // namespace vorn::misc
