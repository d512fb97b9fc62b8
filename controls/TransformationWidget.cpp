/*
 * Implements a gizmo that moves, resizes, distorts and rotates a quadrilateral location (a
 * position, a contour relative to it and an angle) about a separate pivot. Eight resize handles
 * (corners at even indices, edge middles at odd ones), four corner rotate areas and a pivot handle
 * are image widgets owned and drawn by the gizmo. PlaceHandles puts them on the shape, and
 * UpdateHandles hides them by the transform flags. A press picks a drag type and StartDrag
 * snapshots the state; each broadcast move then runs a step that recomputes from that snapshot,
 * re-places the handles and notifies the parent, and the release sends "transform_ended" unless
 * only the pivot moved. Scripts can also register locations: FitLocation maps them into the edited
 * shape's local coordinates, and the First/Next readers return them carried along by the current
 * shape.
 */
#include "controls/TransformationWidget.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/Geometry.h"
#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"
#include "gui/Cursor.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

using misc::Location;
using misc::Vector;

// A quarter turn as the cursor has always been turned by.
constexpr float kCursorQuarterTurn = 0.785375f;
// A pointer nearer the pivot than this gives no usable direction, so the rotate step is skipped.
constexpr float kRotateMinLength = 0.001f;
// Smallest perpendicular distance a corner resize will divide by; below it the step is dropped.
constexpr float kResizeMinDivisor = 1e-6f;
// A handle with either flag is neither hit-tested nor drawn.
constexpr int kHandleHiddenFlags = CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled;

float Length(const Vector<float>& v)
{
    return misc::CalculateFloatVectorModule(v);
}

bool IsFinite(const Vector<float>& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y);
}

// The foot of the perpendicular from p onto the line through x and y.
Vector<float> Foot(const Vector<float>& p, const Vector<float>& x, const Vector<float>& y)
{
    return misc::GetOrthogonalPos(x, y, p);
}

// Index modulo the eight handle points, also for negatives: Wrap(-2) is 6 and Wrap(9) is 1.
int Wrap(int index)
{
    return ((index % CTransformationWidget::kResizePoints) + CTransformationWidget::kResizePoints) %
           CTransformationWidget::kResizePoints;
}

Vector<float> Center(const CImageWidget& handle)
{
    // The handle's middle, in the same frame as its offset.
    return handle.GetOffset() + handle.GetSize() / 2.0f;
}

void PlaceOn(CImageWidget& handle, const Vector<float>& point)
{
    // Centres the handle on the point.
    const Vector<float> at = point - handle.GetSize() / 2.0f;
    handle.SetOffset(at.X, at.Y);
}

// The handle points of a contour relative to its position: corner i at 2i,
// the middle of the edge from corner i to the next at 2i + 1.
void HandlePoints(const misc::Poly<4>& contour, Vector<float> (&points)[CTransformationWidget::kResizePoints])
{
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = contour.Point(i);
        // The (i + 1) % 4 closes the contour, so point 7 is the middle of the edge from corner 3
        // back to corner 0.
        points[2 * i + 1] = (contour.Point(i) + contour.Point((i + 1) % 4)) / 2.0f;
    }
}

// A script's number that is not finite is refused with one warning.
bool IsFiniteArgument(const Vector<float>& v, const CBaseWidget& widget, const wchar_t* operation)
{
    return IsFiniteControlValue(v.X, widget, operation) && IsFiniteControlValue(v.Y, widget, operation);
}

bool IsFiniteArgument(const Location& location, const CBaseWidget& widget, const wchar_t* operation)
{
    if (!IsFiniteArgument(location.Pos, widget, operation)) return false;
    for (int i = 0; i < 4; ++i)
        if (!IsFiniteArgument(location.Contour.Point(i), widget, operation)) return false;
    return IsFiniteControlValue(location.Angle, widget, operation);
}

bool IsFiniteLocation(const Location& location)
{
    // Silent check for computed results, unlike the warning check used for script arguments.
    if (!IsFinite(location.Pos) || !std::isfinite(location.Angle)) return false;
    for (int i = 0; i < 4; ++i)
        if (!IsFinite(location.Contour.Point(i))) return false;
    return true;
}

// Shoelace area, taken as an absolute value so the winding does not matter. For the unit square
// (0,0), (1,0), (1,1), (0,1) the terms sum to 2, giving area 1.
float PolyArea(const misc::Poly<4>& poly)
{
    float twice = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector<float>& a = poly.Point(i);
        const Vector<float>& b = poly.Point((i + 1) % 4);
        twice += a.X * b.Y - b.X * a.Y;
    }
    return std::fabs(twice) / 2;
}

}  // namespace

CTransformationWidget::CTransformationWidget(const std::wstring& id)
    : CWidget(id, 0, BroadcastOnMouseMove | BroadcastOnMouseUp)
{
    // Every handle exists from construction, so later code dereferences them without checks.
    // Images and sizes are set in Load.
    for (ImageWidgetPtr& point : m_ResizePoints) point = new CImageWidget(graphics::CImage(), std::wstring(), 0, 0);
    for (ImageWidgetPtr& area : m_RotateAreas) area = new CImageWidget(graphics::CImage(), std::wstring(), 0, 0);
    m_PivotPoint = new CImageWidget(graphics::CImage(), std::wstring(), 0, 0);
    // Made from a script the gizmo is usable without Load.
    PlaceHandles();
    UpdateHandles();
}

CTransformationWidget::~CTransformationWidget() = default;

void CTransformationWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    CWidget::Load(element, templates);
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"transformation_template");
    try {
        const std::wstring resizeImage = style->GetValue(L"resize_point_image");
        for (int i = 0; i < kResizePoints; ++i) {
            CImageWidget& point = *m_ResizePoints[i];
            point.SetImage(resizeImage);
            const Vector<int> size = point.GetImage().GetTextureSize();
            point.SetSize(float(size.X), float(size.Y));
        }
        for (int i = 0; i < kRotateAreas; ++i) {
            // Rotate area i is twice the size of resize point i. All resize points share one
            // image, so using indices 0 to 3 gives the same size as the corners.
            const Vector<float> size = m_ResizePoints[i]->GetSize() * 2.0f;
            m_RotateAreas[i]->SetSize(size.X, size.Y);
        }
        m_PivotPoint->SetImage(style->GetValue(L"pivot_point_image"));
        const Vector<int> pivotSize = m_PivotPoint->GetImage().GetTextureSize();
        m_PivotPoint->SetSize(float(pivotSize.X), float(pivotSize.Y));
        m_CursorImages[CursorResize].SetTexture(style->GetValue(L"resize_cursor_image"), true);
        m_CursorImages[CursorRotate].SetTexture(style->GetValue(L"rotate_cursor_image"), true);
        m_CursorImages[CursorDistort].SetTexture(style->GetValue(L"distort_cursor_image"), true);
        // Reset before reading, so the colour comes from this template or stays this value.
        m_LineColor = graphics::Color(0, 0, 0, 0);
        style->GetColor(L"color_lines", m_LineColor);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // Placing centres handles by their size, so it has to run again after the sizes change.
    PlaceHandles();
    UpdateHandles();
}

void CTransformationWidget::PlaceHandles()
{
    // Contour points are relative to Pos and the shape turns about Pos, so each handle point is
    // Pos plus its contour point, rotated. The pivot is stored absolute and is placed unturned.
    const misc::Matrix<float> turn = misc::MatrixRotation(m_Location.Angle, m_Location.Pos.X, m_Location.Pos.Y);
    for (int i = 0; i < 4; ++i) {
        const Vector<float> corner = (m_Location.Pos + m_Location.Contour.Point(i)) * turn;
        PlaceOn(*m_ResizePoints[2 * i], corner);
        PlaceOn(*m_RotateAreas[i], corner);
        const Vector<float> middle = (m_Location.Contour.Point(i) + m_Location.Contour.Point((i + 1) % 4)) / 2.0f;
        PlaceOn(*m_ResizePoints[2 * i + 1], (m_Location.Pos + middle) * turn);
    }
    PlaceOn(*m_PivotPoint, m_Pivot);
}

void CTransformationWidget::UpdateHandles()
{
    const bool resize = (m_TransformFlags & FlagCanResize) != 0;
    const bool ratio = (m_TransformFlags & FlagMaintainRatio) != 0;
    const bool rotate = (m_TransformFlags & FlagCanRotate) != 0;
    for (int i = 0; i < kResizePoints; ++i) {
        // With the ratio kept, only the corners (even indices) show; the edge-middle handles are
        // hidden.
        const bool shown = resize && !(ratio && i % 2 == 1);
        m_ResizePoints[i]->SetFlags(shown ? 0 : kHandleHiddenFlags);
    }
    for (ImageWidgetPtr& area : m_RotateAreas) area->SetFlags(rotate ? 0 : kHandleHiddenFlags);
    m_PivotPoint->SetFlags(rotate ? 0 : kHandleHiddenFlags);
}

namespace {

bool IsHandleHit(const CImageWidget& handle, const Vector<float>& point)
{
    if (handle.HasFlags(CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled)) return false;
    const misc::Poly<4> poly = handle.GetPoly();
    const Vector<float>& topLeft = poly.Point(0);
    const Vector<float> size = poly.Point(2) - topLeft;
    // Axis-aligned test between the poly's first and third points. It is half-open, so a point on
    // the right or bottom border misses.
    return point.X >= topLeft.X && point.X < topLeft.X + size.X && point.Y >= topLeft.Y && point.Y < topLeft.Y + size.Y;
}

// Corners before edge middles: where they overlap the corner wins.
constexpr int kResizeHitOrder[CTransformationWidget::kResizePoints] = {0, 2, 4, 6, 1, 3, 5, 7};

}  // namespace

bool CTransformationWidget::IsInMiddle(const Vector<float>& point) const
{
    // A contour without area has no middle.
    const misc::Poly<4> poly = m_Location.GetPoly();
    // Written as !(area >= 1) so a NaN area also counts as having no middle.
    if (!(PolyArea(poly) >= 1)) return false;
    const Vector<float> unit = misc::Poly4ConvertToLocalPos(poly, point);
    // Local coordinates run from 0 to 1 across the contour. The central band from 0.25 to 0.75
    // each way is excluded from the resize and rotate searches.
    return unit.X >= 0.25f && unit.X <= 0.75f && unit.Y >= 0.25f && unit.Y <= 0.75f;
}

bool CTransformationWidget::FindResizePoint(const Vector<float>& point, int& index) const
{
    // Corners are tried before edge middles, following the hit order.
    if (IsInMiddle(point)) return false;
    for (int i : kResizeHitOrder) {
        if (IsHandleHit(*m_ResizePoints[i], point)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CTransformationWidget::FindRotateArea(const Vector<float>& point, int& index) const
{
    if (IsInMiddle(point)) return false;
    for (int i = 0; i < kRotateAreas; ++i) {
        if (IsHandleHit(*m_RotateAreas[i], point)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CTransformationWidget::IsPivotHit(const Vector<float>& point) const
{
    if (!IsHandleHit(*m_PivotPoint, point)) return false;
    // Outside the middle, a hit on the pivot handle is enough.
    if (!IsInMiddle(point)) return true;
    const misc::Poly<4> poly = m_Location.GetPoly();
    const Vector<float> pivotSize = m_PivotPoint->GetSize();
    // The middle's width and height: half the mean lengths of opposite edges.
    const float width = (Length(poly.Point(1) - poly.Point(0)) + Length(poly.Point(2) - poly.Point(3))) / 4;
    const float height = (Length(poly.Point(3) - poly.Point(0)) + Length(poly.Point(2) - poly.Point(1))) / 4;
    // Inside the middle, the pivot wins only if the middle is at least twice its size each way.
    // For example, opposite edges of 100 give width (100 + 100) / 4 = 50, enough for a pivot up to
    // 25 wide.
    return width >= 2 * pivotSize.X && height >= 2 * pivotSize.Y;
}

void CTransformationWidget::StartDrag(const Vector<float>& point, DragTypes type, int index)
{
    m_DragType = type;
    m_HandleIndex = index;
    m_DragStartPoint = point;
    // Steps always compute from this snapshot, so deltas are measured from the drag start, not
    // added up per event.
    m_StartLocation = m_Location;
    m_StartPivot = m_Pivot;
}

bool CTransformationWidget::OnMouseDown(const Vector<int>& pos, int, int modifiers, bool)
{
    const Vector<float> point(float(pos.X), float(pos.Y));
    int index = 0;
    // Priority is resize, then rotate, then pivot; a press on none is left unhandled.
    if (FindResizePoint(point, index)) {
        StartDrag(point, DragResizePoint, index);
    } else if (FindRotateArea(point, index)) {
        StartDrag(point, DragRotatePoint, index);
    } else if (IsPivotHit(point)) {
        StartDrag(point, DragPivotPoint, 0);
    } else {
        return false;
    }
    // Kept so a change of modifiers mid-drag can be detected in OnMouseMove.
    m_StartModifiers = modifiers;
    return true;
}

bool CTransformationWidget::OnMouseMove(const Vector<int>& pos, int modifiers, bool broadcast)
{
    // Only broadcast moves are handled, so the drag follows the pointer outside the widget.
    if (!broadcast) return false;
    m_MousePoint = Vector<float>(float(pos.X), float(pos.Y));
    // A modifier pressed or released mid-drag continues from the current
    // shape in the new mode.
    if (m_DragType != NoDrag && modifiers != m_StartModifiers) {
        StartDrag(m_MousePoint, m_DragType, m_HandleIndex);
        m_StartModifiers = modifiers;
    }
    m_Modifiers = modifiers;
    bool result = true;
    switch (m_DragType) {
        case DragResizePoint:
            ResizeStep();
            // The control bit is combined into the cursor index, so holding control picks another
            // cursor entry.
            m_CursorIndex = (modifiers & ControlPressed) | CursorResize;
            break;
        case DragRotatePoint:
            RotateStep();
            m_CursorIndex = CursorRotate;
            break;
        case DragPivotPoint:
            PivotStep();
            m_CursorIndex = CursorNoImage;
            break;
        case DragAll:
            MoveStep();
            m_CursorIndex = CursorNoImage;
            break;
        // Hover with no drag shows the cursor for the handle under the pointer. It also remembers
        // that handle's index so the cursor image can be turned toward it.
        case NoDrag: {
            m_CursorIndex = CursorNoImage;
            int index = 0;
            if (FindResizePoint(m_MousePoint, index)) {
                m_CursorIndex = (modifiers & ControlPressed) | CursorResize;
                m_HandleIndex = index;
            } else if (FindRotateArea(m_MousePoint, index)) {
                m_CursorIndex = CursorRotate;
                m_HandleIndex = index;
            } else {
                result = false;
            }
            break;
        }
    }
    UpdateCursorImage();
    return result;
}

bool CTransformationWidget::OnMouseUp(const Vector<int>&, int, int, bool broadcast)
{
    if (!broadcast || m_DragType == NoDrag) return false;
    // A pivot-only drag leaves the location unchanged, so no end notification is sent.
    if (m_DragType != DragPivotPoint) SendToParent(*this, L"transform_ended");
    m_DragType = NoDrag;
    return true;
}

void CTransformationWidget::Changed()
{
    SendToParent(*this, L"changed");
}

void CTransformationWidget::MoveStep()
{
    const Vector<float> delta = m_MousePoint - m_DragStartPoint;
    // The pivot moves by the same delta, keeping its place relative to the shape.
    m_Location.Pos = m_StartLocation.Pos + delta;
    m_Pivot = m_StartPivot + delta;
    PlaceHandles();
    Changed();
}

void CTransformationWidget::PivotStep()
{
    m_Pivot = m_StartPivot + (m_MousePoint - m_DragStartPoint);
    PlaceOn(*m_PivotPoint, m_Pivot);
    // Only the pivot handle moves, so the other handles are not re-placed.
    SendToParent(*this, L"pivot_moved");
}

void CTransformationWidget::RotateStep()
{
    const Vector<float>& c = m_MousePoint;
    const Vector<float>& pivot = m_Pivot;
    // a is the pointer as seen from the pivot.
    const Vector<float> a = c - pivot;
    // The movement extrapolated one step ahead gives the direction of turn.
    const Vector<float> b = c + (c - m_DragStartPoint) - pivot;
    const float lengthA = Length(a), lengthB = Length(b);
    if (lengthA < kRotateMinLength || lengthB < kRotateMinLength) return;
    // b is rescaled to a's length, so the law of cosines below gives the angle between the two
    // directions.
    const Vector<float> scaled = b * (lengthA / lengthB);
    const float lengthScaled = Length(scaled);
    const float cosine =
        (lengthA * lengthA + lengthScaled * lengthScaled - (scaled - a).ModSqr()) / (2 * lengthA * lengthScaled);
    // The clamp keeps rounding slightly beyond ±1 from making acos return NaN. For example, with
    // pivot (0,0), start (10,0) and pointer (10,1): a = (10,1), b = (10,2) and theta ≈ 0.098,
    // close to the 0.0997 the pointer turned.
    float theta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    const Vector<float> target = pivot + scaled;
    const Vector<float> plus = c * misc::MatrixRotation(theta, pivot.X, pivot.Y);
    const Vector<float> minus = c * misc::MatrixRotation(-theta, pivot.X, pivot.Y);
    // acos gives only the size of the angle; the sign comes from whichever rotation of the pointer
    // lands nearer the target.
    if (Length(plus - target) > Length(minus - target)) theta = -theta;
    if (!std::isfinite(theta)) return;
    m_Location.Angle = m_StartLocation.Angle + theta;
    // Pos turns about the pivot, while the contour stays relative to Pos, so the whole shape turns
    // with Angle.
    m_Location.Pos = m_StartLocation.Pos * misc::MatrixRotation(theta, pivot.X, pivot.Y);
    // Re-snapshots at the pointer so the next step measures only the new movement, and the turns
    // add up.
    StartDrag(c, m_DragType, m_HandleIndex);
    PlaceHandles();
    Changed();
}

bool CTransformationWidget::ResizeCorner(const Points& o, Points& n, const Vector<float>& p) const
{
    // o holds the start handle points and n the new ones; k is an even corner index. Returns false
    // when a division would degenerate, and the step is then dropped.
    const int k = m_HandleIndex;
    const bool shift = (m_Modifiers & ShiftPressed) != 0;
    const bool control = (m_Modifiers & ControlPressed) != 0;
    const bool alt = (m_Modifiers & AltPressed) != 0;
    const bool ratio = (m_TransformFlags & FlagMaintainRatio) != 0;
    const bool distort = (m_TransformFlags & FlagCanDistort) != 0;
    const int opposite = Wrap(k + 4);

    // Projecting onto the diagonal through the opposite corner keeps the shape's proportions.
    if (shift || ratio) n[k] = Foot(p, o[opposite], o[k]);
    if (shift && control && !ratio) {
        // The corner slides along its nearer edge.
        const Vector<float> q1 = Foot(p, o[Wrap(k - 2)], o[k]);
        const Vector<float> q2 = Foot(p, o[Wrap(k + 2)], o[k]);
        const int side = Length(p - q1) < Length(p - q2) ? -1 : 1;
        n[k] = side < 0 ? q1 : q2;
        // Alt mirrors the dragged corner about the middle of the chosen edge, so the edge's other
        // end moves the opposite way.
        if (alt) n[Wrap(k + 2 * side)] = o[Wrap(k + side)] * 2.0f - n[k];
    }
    // Free distortion moves only the dragged corner, apart from the alt mirror below.
    const bool freeDistortion = control && !ratio && distort;
    if (!freeDistortion) {
        // The neighbour corners follow with the opposite corner fixed.
        for (int nb : {Wrap(k - 2), Wrap(k + 2)}) {
            const Vector<float> f1 = Foot(o[k], o[opposite], o[nb]);
            const Vector<float> f2 = Foot(n[k], o[opposite], o[nb]);
            const float divisor = Length(o[k] - f1);
            if (!(divisor >= kResizeMinDivisor)) return false;
            // Each neighbour keeps its offset along the line and scales by the ratio of
            // perpendicular distances. For example, with opposite (0,0) and corner (10,10) dragged
            // to (10,20), neighbour (0,10) goes to (0,20) while (10,0) stays, giving a 10 by 20
            // rectangle.
            n[nb] = f2 + (o[nb] - f1) * (Length(n[k] - f2) / divisor);
        }
    }
    // Without alt nothing more moves; with free distortion and shift, alt adds nothing.
    if (!alt || (freeDistortion && shift)) return true;
    // The opposite corner moves by the reverse of the dragged corner's move, so the centre stays
    // put.
    n[opposite] = o[opposite] - (n[k] - o[k]);
    if (freeDistortion) return true;
    // Resize about the centre: the neighbours follow the mirrored corner too.
    for (int nb : {Wrap(k - 2), Wrap(k + 2)}) {
        const Vector<float> f1 = Foot(o[opposite], n[k], n[nb]);
        const Vector<float> f2 = Foot(n[opposite], n[k], n[nb]);
        const float divisor = Length(o[opposite] - f1);
        if (!(divisor >= kResizeMinDivisor)) return false;
        n[nb] = f2 + (n[nb] - f1) * (Length(n[opposite] - f2) / divisor);
    }
    return true;
}

void CTransformationWidget::ResizeEdge(const Points& o, Points& n, const Vector<float>& p) const
{
    // k is an odd edge-middle index; k - 1 and k + 1 are the corners of that edge.
    const int k = m_HandleIndex;
    const bool shift = (m_Modifiers & ShiftPressed) != 0;
    const bool control = (m_Modifiers & ControlPressed) != 0;
    const bool alt = (m_Modifiers & AltPressed) != 0;
    const bool distort = (m_TransformFlags & FlagCanDistort) != 0;

    if (control && distort) {
        // Control with distortion allowed lets the edge middle go anywhere, or slide along its own
        // edge when shift is held.
        n[k] = shift ? Foot(p, o[Wrap(k - 1)], o[Wrap(k + 1)]) : p;
    } else {
        // Otherwise the middle moves only along the line through the opposite edge middle,
        // shifting the edge straight in or out.
        n[k] = Foot(p, o[Wrap(k + 4)], o[k]);
    }
    n[Wrap(k - 1)] = n[k] - (o[k] - o[Wrap(k - 1)]);
    // Both corners of the edge move by the same offset as its middle, so the edge keeps its length
    // and direction.
    n[Wrap(k + 1)] = n[k] + (o[Wrap(k + 1)] - o[k]);
    if (alt) {
        const int opposite = Wrap(k + 4);
        n[opposite] = o[opposite] - (n[k] - o[k]);
        // Alt applies the reverse move to the opposite edge and its corners, resizing about the
        // centre.
        n[Wrap(k + 3)] = n[opposite] - (o[opposite] - o[Wrap(k + 3)]);
        n[Wrap(k + 5)] = n[opposite] + (o[Wrap(k + 5)] - o[opposite]);
    }
}

void CTransformationWidget::ResizeStep()
{
    const misc::Matrix<float> unturn =
        misc::MatrixRotation(-m_StartLocation.Angle, m_StartLocation.Pos.X, m_StartLocation.Pos.Y);
    // The pointer's travel is taken into the unturned frame of the start shape, so the handle math
    // works on the contour's own axes.
    const Vector<float> d = m_MousePoint * unturn - m_DragStartPoint * unturn;

    Points o;
    HandlePoints(m_StartLocation.Contour, o);
    Points n;
    std::copy(std::begin(o), std::end(o), std::begin(n));
    const int k = m_HandleIndex;
    // p is where the dragged handle would go.
    const Vector<float> p = o[k] + d;
    n[k] = p;
    if (k % 2 == 0) {
        if (!ResizeCorner(o, n, p)) return;
    } else {
        ResizeEdge(o, n, p);
    }

    // The quadrilateral must stay convex: its diagonals cross inside both.
    // Anything not finite is dropped the same way.
    for (int f = 0; f < kResizePoints; f += 2) {
        const Vector<float>& a = n[f];
        const Vector<float>& b = n[Wrap(f + 4)];
        if (!IsFinite(a) || !IsFinite(b)) return;
        Vector<float> crossing;
        misc::GetLinesIntersect(a, b, n[Wrap(f + 2)], n[Wrap(f + 6)], crossing);
        // Over f = 0, 2, 4, 6 each diagonal is checked from both ends, so the crossing must lie
        // between the ends of both diagonals. A NaN crossing from parallel lines fails the <=
        // test.
        if (!(Length(b - crossing) <= Length(a - b))) return;
    }

    // Only the corners are stored; the edge middles are recomputed when the handles are placed.
    m_Location.Contour = misc::Poly4FromPoints(n[0], n[2], n[4], n[6]);
    const Vector<float> unit = misc::Poly4ConvertToLocalPos(m_StartLocation.GetPoly(), m_StartPivot);
    // The pivot keeps its local place in the shape, e.g. a pivot at the start shape's centre stays
    // at the new shape's centre.
    const Vector<float> pivot = misc::Poly4ConvertToAbsPos(m_Location.GetPoly(), unit);
    // A start shape too thin to place the pivot in leaves the pivot where it was.
    if (IsFinite(pivot)) m_Pivot = pivot;
    PlaceHandles();
    Changed();
}

void CTransformationWidget::UpdateCursorImage()
{
    if (m_CursorIndex == CursorNoImage) return;
    CCursor& cursor = CCursor::Instance();
    // The system cursor is hidden while the gizmo draws its own cursor image.
    if (cursor.GetCursor() != CCursor::CursorNone) cursor.SetCursor(CCursor::CursorNone);
    float phi = 0;
    if (m_CursorIndex != CursorDistort) {
        Vector<float> v = m_CursorIndex == CursorResize
                              ? (m_MousePoint - Center(*m_ResizePoints[Wrap(m_HandleIndex + 4)])) / 2.0f
                              : m_MousePoint - Center(*m_PivotPoint);
        const float length = Length(v);
        float alpha = 0;
        if (length > 0 && std::isfinite(length)) {
            const Vector<float> reference(length, 0);
            alpha = std::acos(
                std::clamp((2 * length * length - (v - reference).ModSqr()) / (2 * length * length), -1.0f, 1.0f));
            const Vector<float> plus = v * misc::MatrixRotation(alpha);
            const Vector<float> minus = v * misc::MatrixRotation(-alpha);
            // As in rotation, the sign comes from whichever turn lands nearer the reference.
            if (Length(plus - reference) < Length(minus - reference)) alpha = -alpha;
        }
        phi = alpha + kCursorQuarterTurn;
    }
    graphics::CImage& image = m_CursorImages[m_CursorIndex];
    const misc::Rect<float>& rect = image.GetRect();
    image.SetTransformationMatrix(
        misc::MatrixTranslation(m_MousePoint.X - rect.Width / 2, m_MousePoint.Y - rect.Height / 2) *
        misc::MatrixRotation(phi, m_MousePoint.X, m_MousePoint.Y));
}

void CTransformationWidget::DoDraw(graphics::CRenderer& renderer)
{
    CBaseWidget::DoDraw(renderer);
    for (int k = 0; k < kResizePoints; k += 2)
        renderer.RenderLine(Center(*m_ResizePoints[k]), Center(*m_ResizePoints[Wrap(k + 2)]), m_LineColor);
    // Drawn back to front: rotate areas lowest, then the pivot, then corners, with edge middles on
    // top.
    CImageWidget* const order[] = {
        m_RotateAreas[3].get(),  m_RotateAreas[2].get(),  m_RotateAreas[1].get(),  m_RotateAreas[0].get(),
        m_PivotPoint.get(),      m_ResizePoints[6].get(), m_ResizePoints[4].get(), m_ResizePoints[2].get(),
        m_ResizePoints[0].get(), m_ResizePoints[7].get(), m_ResizePoints[5].get(), m_ResizePoints[3].get(),
        m_ResizePoints[1].get(),
    };
    for (CImageWidget* handle : order)
        if (!handle->HasFlags(FlagHidden | FlagDisabled)) handle->Draw(renderer);
    // The cursor image is drawn last, over the handles.
    m_CursorImages[m_CursorIndex].Draw(renderer);
}

void CTransformationWidget::SetLocation(const Location& location)
{
    // Script setters re-place the handles but send no "changed" notification.
    if (!IsFiniteArgument(location, *this, L"SetLocation")) return;
    m_Location = location;
    PlaceHandles();
}

void CTransformationWidget::SetPivot(const Vector<float>& pivot)
{
    if (!IsFiniteArgument(pivot, *this, L"SetPivot")) return;
    m_Pivot = pivot;
    PlaceHandles();
}

void CTransformationWidget::PivotToCenter()
{
    const Vector<float> center = misc::Poly4ConvertToAbsPos(m_Location.GetPoly(), Vector<float>(0.5f, 0.5f));
    // Local (0.5, 0.5) is the middle of the contour. A degenerate shape giving a non-finite point
    // keeps the old pivot.
    if (IsFinite(center)) m_Pivot = center;
    PlaceHandles();
}

void CTransformationWidget::SetTransformFlags(int flags)
{
    m_TransformFlags = flags;
    UpdateHandles();
}

void CTransformationWidget::BeginMoving(const Vector<float>& point)
{
    if (!IsFiniteArgument(point, *this, L"BeginMoving")) return;
    // Truncated to whole units like the integer pointer positions that later moves compare
    // against.
    StartDrag(Vector<float>(std::trunc(point.X), std::trunc(point.Y)), DragAll, 0);
}

void CTransformationWidget::Move(const Vector<float>& offset)
{
    if (!IsFiniteArgument(offset, *this, L"Move")) return;
    m_Location.Pos = m_Location.Pos + offset;
    m_Pivot = m_Pivot + offset;
    PlaceHandles();
    // Unlike the setters, Move notifies the parent.
    Changed();
}

void CTransformationWidget::ResetTransformingLocations()
{
    m_TransformingLocations.clear();
    // Also rewinds reading so no stale index outlives the list.
    m_ReadCursor = 0;
}

void CTransformationWidget::AddTransformingLocation(const Location& location)
{
    if (!IsFiniteArgument(location, *this, L"AddTransformingLocation")) return;
    m_TransformingLocations.push_back(location);
}

void CTransformationWidget::AdaptTransformingLocations()
{
    const misc::Poly<4> edited = m_Location.GetPoly();
    for (Location& element : m_TransformingLocations) {
        const misc::Poly<4> absolute = element.GetPoly();
        // Contour points become local to the edited shape as absolute points, no longer relative
        // to the element's Pos. The element's angle is left as it was.
        for (int i = 0; i < 4; ++i) element.Contour.Point(i) = misc::Poly4ConvertToLocalPos(edited, absolute.Point(i));
        element.Pos = misc::Poly4ConvertToLocalPos(edited, element.Pos);
    }
}

void CTransformationWidget::FitLocation(bool forceBoundingBox)
{
    if (m_TransformingLocations.empty()) return;
    const bool single = m_TransformingLocations.size() == 1 && !forceBoundingBox;
    // A single location too thin to map points onto takes the box path, whose
    // box is never thinner than 1 unit.
    if (single && PolyArea(m_TransformingLocations.front().Contour) >= 1) {
        m_Location = m_TransformingLocations.front();
    } else {
        Vector<float> low = m_TransformingLocations.front().GetPoly().Point(0);
        Vector<float> high = low;
        for (const Location& element : m_TransformingLocations) {
            const misc::Poly<4> poly = element.GetPoly();
            for (int i = 0; i < 4; ++i) {
                low = Vector<float>(std::min(low.X, poly.Point(i).X), std::min(low.Y, poly.Point(i).Y));
                high = Vector<float>(std::max(high.X, poly.Point(i).X), std::max(high.Y, poly.Point(i).Y));
            }
        }
        for (float Vector<float>::*axis : {&Vector<float>::X, &Vector<float>::Y}) {
            if (high.*axis - low.*axis < 1) {
                const float middle = (low.*axis + high.*axis) / 2;
                low.*axis = middle - 0.5f;
                // A box thinner than 1 on an axis widens about its middle; e.g. points all at x =
                // 5 give 4.5 to 5.5.
                high.*axis = middle + 0.5f;
            }
        }
        m_Location = Location(misc::Poly4FromRect(misc::Rect<float>::FromCorners(low, high)));
    }
    // Mapping runs after the edited shape is set, since it converts into that shape.
    AdaptTransformingLocations();
    PivotToCenter();
    // Reads add only the turn made since this fit.
    m_ReferenceAngle = m_Location.Angle;
}

bool CTransformationWidget::ReadTransformingLocation(Location& out) const
{
    // Needs m_ReadCursor below the list size, which both callers check first.
    const Location& element = m_TransformingLocations[m_ReadCursor];
    const misc::Poly<4> edited = m_Location.GetPoly();
    Location read = element;
    read.Angle = element.Angle + (m_Location.Angle - m_ReferenceAngle);
    read.Pos = misc::Poly4ConvertToAbsPos(edited, element.Pos);
    const misc::Matrix<float> unturn = misc::MatrixRotation(-read.Angle, read.Pos.X, read.Pos.Y);
    for (int i = 0; i < 4; ++i)
        read.Contour.Point(i) = misc::Poly4ConvertToAbsPos(edited, element.Contour.Point(i)) * unturn - read.Pos;
    if (!IsFiniteLocation(read)) {
        core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                    L"Transformation widget \"%s\": transforming location %u has no finite place "
                                    L"in the edited location; it is not read",
                                    m_Id.c_str(), unsigned(m_ReadCursor));
        return false;
    }
    out = read;
    return true;
}

bool CTransformationWidget::GetFirstTransformingLocation(Location& out)
{
    m_ReadCursor = 0;
    if (m_TransformingLocations.empty()) return false;
    return ReadTransformingLocation(out);
}

bool CTransformationWidget::GetNextTransformingLocation(Location& out)
{
    // The cursor stops at the list size, so further calls keep returning false. An unreadable
    // entry does not stop the next call from going on.
    if (m_ReadCursor < m_TransformingLocations.size()) ++m_ReadCursor;
    if (m_ReadCursor >= m_TransformingLocations.size()) return false;
    return ReadTransformingLocation(out);
}

}  // namespace vorn::gui
