#pragma once
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/Matrix.h"
#include "core/Rect.h"
#include "core/Vector.h"

namespace vorn::misc {

// A closed outline of N float points in order; every sprite and clip object
// has the shape of a Poly<4>.
template <int N>
class Poly {
public:
    Poly() = default;

    // An index outside 0..N-1 gives a per-thread scratch point, reset to (0, 0),
    // that belongs to no polygon.
    Vector<float>& Point(int index)
    {
        if (index >= 0 && index < N) return m_Points[index];
        static thread_local Vector<float> scratch;
        scratch = Vector<float>();
        return scratch;
    }
    const Vector<float>& Point(int index) const
    {
        static const Vector<float> zero;
        return index >= 0 && index < N ? m_Points[index] : zero;
    }

    Poly operator+(const Vector<float>& v) const { return Moved(v); }
    Poly operator+(const Vector<int>& v) const { return Moved(Vector<float>(v)); }
    Poly operator-(const Vector<float>& v) const { return Moved(-v); }
    Poly operator-(const Vector<int>& v) const { return Moved(-Vector<float>(v)); }
    Poly operator*(const Matrix<float>& m) const
    {
        Poly r;
        for (int i = 0; i < N; ++i) r.m_Points[i] = m_Points[i] * m;
        return r;
    }
    Poly operator*(float k) const
    {
        Poly r;
        for (int i = 0; i < N; ++i) r.m_Points[i] = m_Points[i] * k;
        return r;
    }

    // Equal when every coordinate differs by at most 0.001.
    bool operator==(const Poly& o) const
    {
        for (int i = 0; i < N; ++i) {
            if (std::fabs(m_Points[i].X - o.m_Points[i].X) > kTolerance) return false;
            if (std::fabs(m_Points[i].Y - o.m_Points[i].Y) > kTolerance) return false;
        }
        return true;
    }
    bool operator!=(const Poly& o) const { return !(*this == o); }

    void Scale(float sx, float sy)
    {
        for (auto& p : m_Points) {
            p.X *= sx;
            p.Y *= sy;
        }
    }

    // Inside when the point lies on the same side of every edge, clear of it by
    // the tolerance: points on an edge are outside. Either winding works for a
    // convex outline.
    bool IsContains(float x, float y) const
    {
        const float c0 = EdgeSide(N - 2, x, y);
        for (int from = 0; from < N; ++from) {
            if (from != N - 2 && EdgeSide(from, x, y) * c0 < kTolerance) return false;
        }
        return true;
    }
    bool IsContains(const Vector<float>& p) const { return IsContains(p.X, p.Y); }
    bool IsContains(const Vector<int>& p) const { return IsContains(float(p.X), float(p.Y)); }

    bool IsIntersects(const Poly& other) const
    {
        if (other.IsAllInside(*this) || IsAllInside(other)) return true;
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                Vector<float> crossing;
                if (IsSegmentsIntersect(m_Points[i], m_Points[(i + 1) % N], other.m_Points[j],
                                        other.m_Points[(j + 1) % N], crossing)) {
                    return true;
                }
            }
        }
        return false;
    }

    Rect<float> GetBoundingRect() const
    {
        Vector<float> low = m_Points[0];
        Vector<float> high = m_Points[0];
        for (const auto& p : m_Points) {
            low = Vector<float>(std::min(low.X, p.X), std::min(low.Y, p.Y));
            high = Vector<float>(std::max(high.X, p.X), std::max(high.Y, p.Y));
        }
        return Rect<float>::FromCorners(low, high);
    }

private:
    static constexpr float kTolerance = 0.001f;

    Poly Moved(const Vector<float>& v) const
    {
        Poly r;
        for (int i = 0; i < N; ++i) r.m_Points[i] = m_Points[i] + v;
        return r;
    }

    // Which side of the edge from point `from` to the next one (x, y) lies on.
    float EdgeSide(int from, float x, float y) const
    {
        const Vector<float>& s = m_Points[from];
        const Vector<float>& e = m_Points[(from + 1) % N];
        return (e.Y - s.Y) * (x - s.X) - (y - s.Y) * (e.X - s.X);
    }

    // Whether every point of this polygon lies inside `outer`.
    bool IsAllInside(const Poly& outer) const
    {
        for (const auto& p : m_Points) {
            if (!outer.IsContains(p)) return false;
        }
        return true;
    }

    Vector<float> m_Points[N];
};

Poly<4> Poly4FromRect(const Rect<float>& r);
Poly<4> Poly4FromPoints(const Vector<float>& p0, const Vector<float>& p1, const Vector<float>& p2,
                        const Vector<float>& p3);

}  // namespace vorn::misc
