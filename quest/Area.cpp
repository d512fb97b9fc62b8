/*
 * Implements the polygon scene object, whose contour is a list of points with the last one joined
 * back to the first. Drawing, hit testing and the nearest-point search walk the list in pairs of
 * neighbours, taking the front again as the partner of the back. Insertion and removal use the
 * shared list helpers. A copy gets new point objects, so editing a clone's points leaves the
 * original untouched.
 */
#include "quest/Area.h"

#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/ChildList.h"

namespace hobe {

using vorn::misc::Vector;

namespace {

// Distance threshold in scene units: closer than this counts as near in both proximity searches.
constexpr float kNear = 6;

float Distance(const Vector<float>& a, const Vector<float>& b)
{
    return vorn::misc::CalculateFloatVectorModule(a - b);
}

}  // namespace

CArea::CArea(const CArea& other) : CSceneObject(other), m_Size(other.m_Size)
{
    // Each point is rebuilt from its position so the copy owns separate CAreaPoint objects.
    for (const PointPtr& point : other.m_Points) m_Points.push_back(PointPtr(new CAreaPoint(point->GetPos())));
}

CBaseSceneObject::Ptr CArea::Clone() const
{
    return Ptr(new CArea(*this));
}

Vector<float> CArea::GetPos() const
{
    if (m_Points.empty()) return Vector<float>();
    Vector<float> sum;
    for (const PointPtr& point : m_Points) sum = sum + point->GetPos();
    // Plain mean of the corners, e.g. (0,0), (4,0), (4,2) sum to (8,2) and give (8/3, 2/3).
    return sum / float(m_Points.size());
}

void CArea::Draw(vorn::graphics::CRenderer& renderer) const
{
    const vorn::graphics::Color yellow(255, 255, 0, 255), white(255, 255, 255, 255);
    for (auto it = m_Points.begin(); it != m_Points.end(); ++it) {
        auto next = std::next(it);
        const Vector<float>& a = (*it)->GetPos();
        // The back point pairs with the front to close the contour; a single point pairs with
        // itself.
        const Vector<float>& b = (next == m_Points.end() ? m_Points.front() : *next)->GetPos();
        renderer.RenderLine(a, b, yellow);
        renderer.RenderFilledPoly4(vorn::misc::Poly4FromPoints(a + Vector<float>(-3, -3), a + Vector<float>(3, -3),
                                                               a + Vector<float>(3, 3), a + Vector<float>(-3, 3)),
                                   white);
    }
}

bool CArea::HitTest(const Vector<float>& p)
{
    // A horizontal segment reaching 10000 units to each side of p, used as the test ray.
    const Vector<float> left(p.X - 10000, p.Y), right(p.X + 10000, p.Y);
    int leftCount = 0, rightCount = 0;
    for (auto it = m_Points.begin(); it != m_Points.end(); ++it) {
        auto next = std::next(it);
        const Vector<float>& a = (*it)->GetPos();
        const Vector<float>& b = (next == m_Points.end() ? m_Points.front() : *next)->GetPos();
        // Edges lying on p's own horizontal line are skipped, since they overlap the ray rather
        // than cross it.
        if (a.Y == p.Y && b.Y == p.Y) continue;
        Vector<float> crossing;
        const bool intersects = vorn::misc::IsSegmentsIntersect(left, right, a, b, crossing);
        // The lines of a segment and an edge meeting at the edge's first end count as a crossing too.
        const bool meetsAtStart = !intersects && vorn::misc::GetLinesIntersect(left, right, a, b, crossing) &&
                                  crossing.Y == a.Y;
        if (!intersects && !meetsAtStart) continue;
        // A crossing exactly at p means p lies on the contour, which counts as inside.
        if (crossing.X == p.X) return true;
        if (crossing.X < p.X)
            ++leftCount;
        else
            ++rightCount;
    }
    // Both sides must be odd: inside a square there is one crossing on each side (1, 1 gives
    // true), while left of it there are 0 and 2 (false).
    return leftCount % 2 == 1 && rightCount % 2 == 1;
}

void CArea::InsertPoint(const PointPtr& point, const CAreaPoint* reference)
{
    if (point) InsertAfterReference(m_Points, point, reference);
}

void CArea::RemovePoint(const CAreaPoint* point)
{
    RemoveEvery(m_Points, point);
}

bool CArea::PointIsNearToContour(const Vector<float>& p) const
{
    for (const PointPtr& point : m_Points)
        if (Distance(p, point->GetPos()) < kNear) return true;
    return false;
}

std::pair<bool, CAreaPoint*> CArea::GetNearestPoint(const Vector<float>& p) const
{
    CAreaPoint* edge = nullptr;
    for (auto it = m_Points.begin(); it != m_Points.end(); ++it) {
        auto next = std::next(it);
        CAreaPoint* a = it->get();
        const Vector<float>& pa = a->GetPos();
        const Vector<float>& pb = (next == m_Points.end() ? m_Points.front() : *next)->GetPos();
        // A corner within kNear is returned at once as a point hit (false).
        if (Distance(p, pa) < kNear) return {false, a};
        // A found edge is only returned on the next pass, after its far end has been checked, so a
        // near far corner wins over the edge.
        if (edge) return {true, edge};
        const Vector<float> foot = vorn::misc::GetOrthogonalPos(pa, pb, p);
        const float length = Distance(pb, pa);
        // The foot must lie within one edge length of both ends, i.e. on the segment. Example:
        // edge (0,0)-(10,0) and p (5,3) give foot (5,0), distances 5 and 5 below 10 and 3 below 6,
        // so this edge.
        if (Distance(foot, pb) < length && Distance(foot, pa) < length && Distance(p, foot) < kNear) edge = a;
    }
    // Reached when the edge was found on the closing pair, which has no following pass.
    if (edge) return {true, edge};
    return {false, nullptr};
}

}  // namespace hobe
