#pragma once
#include "core/Poly.h"
#include "core/Vector.h"

namespace vorn::misc {

// A quadrilateral given relative to a position and turned by an angle (radians)
// about that position.
struct Location {
    Vector<float> Pos;
    Poly<4> Contour;
    float Angle = 0;

    Location() = default;
    Location(const Vector<float>& pos, const Poly<4>& contour, float angle) : Pos(pos), Contour(contour), Angle(angle)
    {
    }
    // Placed at the crossing of the diagonals ((0, 0) when they are parallel), unturned.
    explicit Location(const Poly<4>& poly);

    // The absolute outline: the contour turned by Angle, then moved by Pos.
    Poly<4> GetPoly() const;
    bool IsContains(const Vector<float>& point) const;
    // Scales the contour only.
    void Scale(float sx, float sy);
    // The unit-square coordinates (u, v) of an absolute point, and back.
    Vector<float> GetPolyPos(const Vector<float>& point) const;
    Vector<float> GetAbsPos(const Vector<float>& uv) const;
};

}  // namespace vorn::misc
