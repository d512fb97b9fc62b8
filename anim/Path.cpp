/*
 * Stores a Bezier path's points in the local frame of a Location's quad and converts them with
 * ToAbs and ToLocal. RebuildSegments recreates the segment list from neighbouring points whenever
 * the point list changes shape. UpdateSegment samples each segment at sixteen equal parameter
 * steps, caching the samples in local coordinates and their running lengths in absolute ones, and
 * m_Length is the sum of those lengths. Coefficient queries walk the segments by those lengths and
 * interpolate within one step. Editing methods end with FitLocation, which re-expresses every
 * point in the curve's bounding rectangle. Segments point into the std::list of points, whose
 * elements keep their addresses across inserts and erases.
 */
#include "anim/Path.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/Geometry.h"
#include "core/Poly.h"
#include "graphics/Renderer.h"

namespace vorn::misc::anim {

namespace {

// The parameter distance between samples, 1/16: fifteen inner samples plus the two anchors.
constexpr float kStep = 0.0625f;

float Distance(const Vector<float>& a, const Vector<float>& b)
{
    return CalculateFloatVectorModule(b - a);
}

Location UnitSquare()
{
    // A quad from (0, 0) to (1, 1), positioned at (0, 0) with angle 0.
    return Location(Vector<float>(0, 0),
                    Poly4FromPoints(Vector<float>(0, 0), Vector<float>(1, 0), Vector<float>(1, 1), Vector<float>(0, 1)),
                    0);
}

}  // namespace

CPath::CPath() : m_Location(UnitSquare()) {}

CPath::CPath(const Location& location) : m_Location(location) {}

CPath::CPath(const CPath& other) : m_Closed(other.m_Closed), m_Length(other.m_Length), m_Location(other.m_Location)
{
    // Segments hold pointers into the source's points, so they are rebuilt to point into this
    // path's own copies.
    m_Points = other.m_Points;
    RebuildSegments();
}

CPath& CPath::operator=(const CPath& other)
{
    // Self-assignment returns early and leaves the path unchanged.
    if (this == &other) return *this;
    m_Closed = other.m_Closed;
    m_Length = other.m_Length;
    m_Location = other.m_Location;
    m_Points = other.m_Points;
    RebuildSegments();
    return *this;
}

Vector<float> CPath::ToAbs(const Vector<float>& local) const
{
    return Poly4ConvertToAbsPos(m_Location.GetPoly(), local);
}

Vector<float> CPath::ToLocal(const Vector<float>& absolute) const
{
    return Poly4ConvertToLocalPos(m_Location.GetPoly(), absolute);
}

void CPath::AddLocalPoint(const Point& point)
{
    // Only the anchor is checked; control points may lie outside 0..1.
    if (point.Pos.X < 0 || point.Pos.X > 1 || point.Pos.Y < 0 || point.Pos.Y > 1) return;
    AppendPoint(point);
}

void CPath::AppendPoint(const Point& point)
{
    m_Points.push_back(point);
    RebuildSegments();
}

CPath::Point* CPath::AddAbsPoint(const Vector<float>& pos, const Vector<float>& control0, const Vector<float>& control1)
{
    // Converted with the current location, before FitLocation re-expresses all points in the new
    // one.
    m_Points.emplace_back(ToLocal(pos), ToLocal(control0), ToLocal(control1));
    // The pointer stays valid through FitLocation, because list elements do not move.
    Point* added = &m_Points.back();
    RebuildSegments();
    FitLocation();
    return added;
}

void CPath::Clear()
{
    m_Segments.clear();
    m_Points.clear();
    // The location is kept as it is.
    m_Length = 0;
}

void CPath::RebuildSegments()
{
    m_Segments.clear();
    // With fewer than two points there are no segments, even when the path is closed, and the
    // length becomes 0.
    if (m_Points.size() >= 2) {
        // Walks neighbouring pairs: three points give two segments, plus a closing third one when
        // closed.
        for (auto a = m_Points.begin(), b = std::next(a); b != m_Points.end(); a = b++) {
            Segment& segment = m_Segments.emplace_back();
            segment.A = &*a;
            segment.B = &*b;
        }
        if (m_Closed) {
            Segment& closing = m_Segments.emplace_back();
            closing.A = &m_Points.back();
            closing.B = &m_Points.front();
        }
    }
    for (Segment& segment : m_Segments) UpdateSegment(segment);
    UpdateLength();
}

Vector<float> CPath::SegmentPos(const Segment& segment, float t) const
{
    // Curve from A's anchor to B's anchor, shaped by A's outgoing handle [0] and B's incoming
    // handle [1].
    return GetBezierPos(ToAbs(segment.A->Pos), ToAbs(segment.B->Pos), ToAbs(segment.A->ControlPoints[0]),
                        ToAbs(segment.B->ControlPoints[1]), t);
}

Vector<float> CPath::SampleAbs(const Segment& segment, int i) const
{
    if (i <= 0) return ToAbs(segment.A->Pos);
    // Indices outside 1..15 fall onto the anchors, so callers can loop from 0 to kSteps.
    if (i >= Segment::kSteps) return ToAbs(segment.B->Pos);
    return ToAbs(segment.Samples[i - 1]);
}

void CPath::UpdateSegment(Segment& segment)
{
    float length = 0;
    Vector<float> previous = ToAbs(segment.A->Pos);
    // Samples t = 0.0625, 0.125 ... 0.9375; Lengths[i - 1] is the cumulative length up to sample
    // i.
    for (int i = 1; i <= Segment::kSamples; ++i) {
        const Vector<float> sample = SegmentPos(segment, i * kStep);
        length += Distance(previous, sample);
        segment.Lengths[i - 1] = length;
        // Stored in local coordinates, so a moved location carries the samples along without
        // resampling.
        segment.Samples[i - 1] = ToLocal(sample);
        // Measured from where the stored sample lands, so lengths match what is drawn.
        previous = ToAbs(segment.Samples[i - 1]);
    }
    // The last step from sample 15 to B completes Lengths[15], which is the segment's length.
    segment.Lengths[Segment::kSteps - 1] = length + Distance(previous, ToAbs(segment.B->Pos));
}

void CPath::UpdateLength()
{
    m_Length = 0;
    for (const Segment& segment : m_Segments) m_Length += segment.GetLength();
}

void CPath::FitLocation()
{
    const Rect<float> r = GetBoundRect();
    // A flat curve, for example a horizontal line of height 0, cannot be divided into; the points
    // keep their old local frame.
    if (std::fabs(r.Width) < 0.001f || std::fabs(r.Height) < 0.001f) return;
    const Vector<float> origin(r.X, r.Y);
    auto refit = [&](Vector<float>& local) {
        // Example: with a bounding rectangle of (10, 20, 100, 50), the absolute point (60, 45)
        // becomes local (0.5, 0.5).
        const Vector<float> absolute = ToAbs(local) - origin;
        local = Vector<float>(absolute.X / r.Width, absolute.Y / r.Height);
    };
    for (Point& point : m_Points) {
        refit(point.Pos);
        refit(point.ControlPoints[0]);
        refit(point.ControlPoints[1]);
    }
    const float w = r.Width / 2, h = r.Height / 2;
    // The new location is centred on the rectangle, (60, 45) in the example, with a quad of half
    // size 50 x 25 and angle 0.
    m_Location = Location(
        Vector<float>(r.X + w, r.Y + h),
        Poly4FromPoints(Vector<float>(-w, -h), Vector<float>(w, -h), Vector<float>(w, h), Vector<float>(-w, h)), 0);
    // The point addresses are unchanged, so only samples and lengths are refreshed, not the
    // segment list.
    for (Segment& segment : m_Segments) UpdateSegment(segment);
    UpdateLength();
}

Rect<float> CPath::GetBoundRect() const
{
    if (m_Points.empty()) return Rect<float>();
    Vector<float> low = ToAbs(m_Points.front().Pos);
    Vector<float> high = low;
    auto take = [&](const Vector<float>& p) {
        low = Vector<float>(std::min(low.X, p.X), std::min(low.Y, p.Y));
        high = Vector<float>(std::max(high.X, p.X), std::max(high.Y, p.Y));
    };
    for (const Segment& segment : m_Segments)
        for (int i = 0; i <= Segment::kSteps; ++i) take(SampleAbs(segment, i));
    return Rect<float>(low.X, low.Y, high.X - low.X, high.Y - low.Y);
}

Vector<float> CPath::GetPosByCoef(float coef) const
{
    const Vector<float> none(-1, -1);
    if (m_Segments.empty()) return none;
    // Example: length 200 and coefficient 0.3 give a target of 60; with segment lengths 50 and 150
    // the second segment is used, with 10 into it.
    const float target = graphics::ClampValue(coef, 0, 1) * m_Length;
    float before = 0;
    for (const Segment& segment : m_Segments) {
        if (before + segment.GetLength() >= target) {
            const float b = target - before;
            for (int i = 1; i <= Segment::kSteps; ++i) {
                const float end = segment.Lengths[i - 1];
                // The 0.001 tolerance keeps float rounding at a step's end from skipping to the
                // next step.
                if (b > end + 0.001f) continue;
                const float start = i == 1 ? 0 : segment.Lengths[i - 2];
                // A span of no length (a segment on one spot) gives its start.
                const float fraction = end - start > 0 ? (b - start) / (end - start) : 0;
                // Example: Lengths[0] = 8 and Lengths[1] = 17 with 10 into the segment pick i = 2,
                // a fraction of 2/9, and t = (2/9 + 1) * 0.0625, about 0.076.
                const float t = graphics::ClampValue((fraction + float(i - 1)) * kStep, 0, 1);
                return SegmentPos(segment, t);
            }
            return none;
        }
        before += segment.GetLength();
    }
    return none;
}

float CPath::GetCoefByPos(const Vector<float>& p, Vector<float>& offset) const
{
    if (m_Segments.empty()) return 0;
    const Vector<float> first = ToAbs(m_Points.front().Pos);
    // The first anchor is the starting candidate at coefficient 0, and only a strictly closer
    // point replaces it.
    float best = Distance(p, first);
    offset = first - p;
    float result = 0;
    float before = 0;
    for (const Segment& segment : m_Segments) {
        Vector<float> a = SampleAbs(segment, 0);
        for (int i = 0; i < Segment::kSteps; ++i) {
            const Vector<float> b = SampleAbs(segment, i + 1);
            // The nearest point is taken on the chord between neighbouring samples, so the result
            // follows the sampled polyline rather than the exact curve.
            const Vector<float> nearest = GetNearestSegmentPos(a, b, p);
            const float d = Distance(p, nearest);
            if (d < best) {
                best = d;
                offset = nearest - p;
                // Arc length of all earlier segments, plus the length up to sample i, plus the
                // distance along the chord.
                const float along = before + (i == 0 ? 0 : segment.Lengths[i - 1]) + Distance(a, nearest);
                // A path of no length has every point at coefficient 0.
                result = m_Length > 0 ? along / m_Length : 0;
            }
            a = b;
        }
        before += segment.GetLength();
    }
    return result;
}

float CPath::GetCoefByPos(const Vector<float>& p) const
{
    Vector<float> offset;
    return GetCoefByPos(p, offset);
}

const CPath::Segment* CPath::GetSegmentByCoef(float coef) const
{
    // The coefficient is not clamped here: a target beyond the total length finds no segment and
    // returns null, and a path without segments also returns null.
    const float target = coef * m_Length;
    float end = 0;
    for (const Segment& segment : m_Segments) {
        end += segment.GetLength();
        if (end >= target) return &segment;
    }
    return nullptr;
}

const CPath::Segment* CPath::GetSegmentByPos(const Vector<float>& p) const
{
    return GetSegmentByCoef(GetCoefByPos(p));
}

const CPath::Point* CPath::GetPointByPos(const Vector<float>& p, Vector<float>& offset) const
{
    const Segment* segment = GetSegmentByPos(p);
    if (!segment) return m_Points.empty() ? nullptr : &m_Points.front();
    const Vector<float> a = ToAbs(segment->A->Pos);
    const Vector<float> b = ToAbs(segment->B->Pos);
    // On equal distances B is returned.
    const bool nearerA = Distance(a, p) < Distance(b, p);
    offset = p - (nearerA ? a : b);
    return nearerA ? segment->A : segment->B;
}

CPath::Point* CPath::InsertPoint(float coef)
{
    const Vector<float> pos = GetPosByCoef(coef);
    const float target = coef * m_Length;
    float before = 0;
    const Segment* found = nullptr;
    // Uses the same walk as GetPosByCoef to find the segment that holds the target length.
    for (const Segment& segment : m_Segments) {
        if (before + segment.GetLength() >= target) {
            found = &segment;
            break;
        }
        before += segment.GetLength();
    }
    if (!found) return m_Points.empty() ? nullptr : &m_Points.front();

    // A fraction of the arc length, not the curve parameter.
    const float f = found->GetLength() > 0 ? (target - before) / found->GetLength() : 0;
    Point& a = *found->A;
    Point& b = *found->B;
    const Vector<float> aPos = ToAbs(a.Pos), bPos = ToAbs(b.Pos);
    // A's outgoing handle is scaled by f and B's incoming one by 1 - f; with f = 0.25 they keep
    // 25% and 75% of their lengths.
    a.ControlPoints[0] = ToLocal(aPos + (ToAbs(a.ControlPoints[0]) - aPos) * f);
    b.ControlPoints[1] = ToLocal(bPos + (ToAbs(b.ControlPoints[1]) - bPos) * (1 - f));

    const Vector<float> local = ToLocal(pos);
    // Inserted right after A; for the closing segment A is the last point, so the new point is
    // appended between it and the first.
    auto at = std::next(FindPoint(a));
    // Both handles sit on the new anchor.
    Point* inserted = &*m_Points.insert(at, Point(local, local, local));
    RebuildSegments();
    FitLocation();
    return inserted;
}

CPath::Points::iterator CPath::FindPoint(const Point& point)
{
    // Matches by address, so separate points with equal values stay distinct.
    return std::find_if(m_Points.begin(), m_Points.end(), [&point](const Point& p) { return &p == &point; });
}

void CPath::DeletePoint(const Point& point)
{
    const auto at = FindPoint(point);
    if (at == m_Points.end()) return;
    m_Points.erase(at);
    // Rebuilt whole, so the closing segment always joins the new last and first points.
    RebuildSegments();
    FitLocation();
}

void CPath::SetPoint(const Point& point, const Point& values)
{
    const auto at = FindPoint(point);
    if (at == m_Points.end()) return;
    *at = values;
    // Both segments touching the point change, even when the location does not refit.
    for (Segment& segment : m_Segments) UpdateSegment(segment);
    UpdateLength();
    FitLocation();
}

void CPath::SetClosed(bool closed)
{
    // An unchanged flag returns early, so nothing is rebuilt or refitted.
    if (closed == m_Closed) return;
    m_Closed = closed;
    RebuildSegments();
    FitLocation();
}

void CPath::Draw(graphics::CRenderer& renderer, const graphics::Color& color) const
{
    for (const Segment& segment : m_Segments)
        for (int i = 0; i < Segment::kSteps; ++i)
            renderer.RenderLine(SampleAbs(segment, i), SampleAbs(segment, i + 1), color);
    for (const Point& point : m_Points) {
        const Vector<float> anchor = ToAbs(point.Pos);
        // A 4 x 4 marker centred on each anchor.
        graphics::RenderRect(renderer, Rect<float>(anchor.X - 2, anchor.Y - 2, 4, 4), color);
    }
}

int CPath::GetPointNum(const Point& point) const
{
    int index = 0;
    for (const Point& p : m_Points) {
        if (&p == &point) return index;
        ++index;
    }
    return -1;
}

int CPath::GetSegmentNum(const Segment& segment) const
{
    int index = 0;
    for (const Segment& s : m_Segments) {
        if (&s == &segment) return index;
        ++index;
    }
    return -1;
}

const CPath::Point* CPath::GetPoint(int index) const
{
    if (index < 0 || index >= EnumPoints()) return nullptr;
    // std::next on a list walks index elements from the front.
    return &*std::next(m_Points.begin(), index);
}

const CPath::Segment* CPath::GetSegment(int index) const
{
    if (index < 0 || index >= EnumSegments()) return nullptr;
    return &*std::next(m_Segments.begin(), index);
}

}  // namespace vorn::misc::anim
