#pragma once
#include <list>

#include "core/ConstGenericIterator.h"
#include "core/LifeToken.h"
#include "core/Location.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::graphics {
class CRenderer;
}

namespace vorn::misc::anim {

// A chain of cubic Bezier segments through points, optionally closed. Points
// are kept in the unit square of the path's location; every measure is
// absolute. Each segment caches 15 samples and their running arc lengths, so
// a coefficient maps to a position by arc length and back.
class CPath {
public:
    // Scripts hold points by reference: the life token tells them when the
    // point was deleted.
    struct Point : misc::CLifeToken {
        // [0] towards the next point, [1] coming from the previous one.
        Vector<float> ControlPoints[2];
        Vector<float> Pos;

        Point() = default;
        // Both control points on the anchor.
        explicit Point(const Vector<float>& pos) : ControlPoints{pos, pos}, Pos(pos) {}
        Point(const Vector<float>& pos, const Vector<float>& control0, const Vector<float>& control1)
            : ControlPoints{control0, control1}, Pos(pos)
        {
        }
    };

    // Rebuilt at every change of the points: a script's value of one
    // watches its life token.
    struct Segment : misc::CLifeToken {
        static constexpr int kSamples = 15;
        static constexpr int kSteps = kSamples + 1;

        Point* A = nullptr;
        Point* B = nullptr;
        // At t = i / 16 for i = 1..15, local.
        Vector<float> Samples[kSamples];
        // Lengths[i - 1] is the polyline length from A to sample i (sample 16
        // being B), absolute; Lengths[15] is the segment's length.
        float Lengths[kSteps] = {};

        float GetLength() const { return Lengths[kSteps - 1]; }
    };

    using Points = std::list<Point>;
    using Segments = std::list<Segment>;
    using ConstPointIterator = CConstGenericIterator<Points>;
    using ConstSegmentIterator = CConstGenericIterator<Segments>;

    // Empty and closed, on the unit square at (0, 0).
    CPath();
    explicit CPath(const Location& location);
    CPath(const CPath& other);
    CPath& operator=(const CPath& other);

    // Appends a point given in local coordinates, unless its anchor lies
    // outside 0..1.
    void AddLocalPoint(const Point& point);
    // Appends a point given in absolute coordinates, then fits the location.
    Point* AddAbsPoint(const Vector<float>& pos, const Vector<float>& control0, const Vector<float>& control1);
    // Splits the segment at the coefficient; the first point (null for an
    // empty path) when there is no segment there.
    Point* InsertPoint(float coef);
    // A point that is not this path's changes nothing.
    void DeletePoint(const Point& point);
    // New values in local coordinates.
    void SetPoint(const Point& point, const Point& values);
    void SetClosed(bool closed);
    bool IsClosed() const { return m_Closed; }

    // (-1, -1) without segments; the coefficient is clamped to 0..1.
    Vector<float> GetPosByCoef(float coef) const;
    // The coefficient of the nearest point of the curve; offset is that point
    // minus p. 0 (offset untouched) without segments.
    float GetCoefByPos(const Vector<float>& p, Vector<float>& offset) const;
    float GetCoefByPos(const Vector<float>& p) const;
    const Segment* GetSegmentByCoef(float coef) const;
    const Segment* GetSegmentByPos(const Vector<float>& p) const;
    // The nearer end of the segment at p; offset is p minus its anchor.
    const Point* GetPointByPos(const Vector<float>& p, Vector<float>& offset) const;

    // Over the anchors and samples, not the control points; empty for a path
    // without points.
    Rect<float> GetBoundRect() const;
    void Draw(graphics::CRenderer& renderer, const graphics::Color& color) const;

    // Moving the location moves the curve; the cached lengths stay as measured.
    void SetLocation(const Location& location) { m_Location = location; }
    const Location& GetLocation() const { return m_Location; }
    Location& GetLocation() { return m_Location; }
    // Makes the location the bounding rectangle of the curve, keeping its shape.
    void FitLocation();
    float GetLength() const { return m_Length; }

    ConstPointIterator GetPoints() const { return ConstPointIterator(m_Points); }
    int EnumPoints() const { return static_cast<int>(m_Points.size()); }
    ConstSegmentIterator GetSegments() const { return ConstSegmentIterator(m_Segments); }
    int EnumSegments() const { return static_cast<int>(m_Segments.size()); }
    const Points& GetPointList() const { return m_Points; }
    const Segments& GetSegmentList() const { return m_Segments; }
    // -1 when not this path's.
    int GetPointNum(const Point& point) const;
    int GetSegmentNum(const Segment& segment) const;
    // Null when the index is out of range.
    const Point* GetPoint(int index) const;
    const Segment* GetSegment(int index) const;

    Vector<float> ToAbs(const Vector<float>& local) const;
    Vector<float> ToLocal(const Vector<float>& absolute) const;

private:
    friend class CPathObject;

    // Appends without checking the anchor: loading and copying keep points
    // that a location too thin to fit left outside the unit square.
    void AppendPoint(const Point& point);
    void Clear();
    // One segment per neighbouring pair (and the closing one), all updated.
    void RebuildSegments();
    void UpdateSegment(Segment& segment);
    void UpdateLength();
    Vector<float> SegmentPos(const Segment& segment, float t) const;
    // Sample i of a segment, absolute: 0 is A's anchor, 16 is B's.
    Vector<float> SampleAbs(const Segment& segment, int i) const;
    Points::iterator FindPoint(const Point& point);

    Points m_Points;
    Segments m_Segments;
    bool m_Closed = true;
    float m_Length = 0;
    Location m_Location;
};

}  // namespace vorn::misc::anim
