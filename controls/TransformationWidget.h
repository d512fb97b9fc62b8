#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

#include "core/Location.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {

// The editor's transformation gizmo: an outlined location with handles that
// move it, resize it from a corner or an edge, distort single corners and turn
// it about a pivot, the modifier keys choosing the mode. The transforming
// locations follow every change, so a script can fit the gizmo around objects
// and read their new places back. Its 13 handles are owned, placed, hit-tested
// and drawn by the widget itself; they are not children. No handle takes a
// press in the middle of the contour (its inner half both ways), so that a
// small object stays free to be dragged; the pivot point does only where that
// middle is at least twice its size both ways, leaving room beside it.
class CTransformationWidget : public CWidget {
public:
    enum TransformFlags { FlagCanResize = 1, FlagCanRotate = 2, FlagCanDistort = 4, FlagMaintainRatio = 8 };
    enum DragTypes { NoDrag = 0, DragResizePoint = 1, DragRotatePoint = 2, DragPivotPoint = 3, DragAll = 4 };
    enum CursorIndexes { CursorNoImage = 0, CursorResize = 1, CursorRotate = 2, CursorDistort = 3 };

    static constexpr int kResizePoints = 8;
    static constexpr int kRotateAreas = 4;

    explicit CTransformationWidget(const std::wstring& id = std::wstring());
    ~CTransformationWidget() override;

    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // The common keys from the element; pictures, cursors and the line colour
    // from its "transformation_template".
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    // Non-finite numbers from scripts are refused with a warning and change nothing.
    void SetLocation(const misc::Location& location);
    const misc::Location& GetLocation() const { return m_Location; }
    void SetPivot(const misc::Vector<float>& pivot);
    const misc::Vector<float>& GetPivot() const { return m_Pivot; }
    void PivotToCenter();
    void SetTransformFlags(int flags);
    int GetTransformFlags() const { return m_TransformFlags; }
    void BeginMoving(const misc::Vector<float>& point);
    void EndMoving() { m_DragType = NoDrag; }
    void Move(const misc::Vector<float>& offset);
    DragTypes GetDragType() const { return m_DragType; }

    void ResetTransformingLocations();
    void AddTransformingLocation(const misc::Location& location);
    void AdaptTransformingLocations();
    // A box thinner than 1 unit grows to 1 unit about its centre, so that
    // every transforming location maps to finite unit-square coordinates.
    void FitLocation(bool forceBoundingBox);
    // False at the end of the list, and (with a warning) when the edited
    // polygon is too degenerate to give finite coordinates back.
    bool GetFirstTransformingLocation(misc::Location& out);
    bool GetNextTransformingLocation(misc::Location& out);

    const ImageWidgetPtr& GetResizePoint(int index) const { return m_ResizePoints[index]; }
    const ImageWidgetPtr& GetRotateArea(int index) const { return m_RotateAreas[index]; }
    const ImageWidgetPtr& GetPivotPoint() const { return m_PivotPoint; }
    const graphics::Color& GetLineColor() const { return m_LineColor; }
    // The resize point or rotate area dragged or last hovered.
    int GetHandleIndex() const { return m_HandleIndex; }
    int GetCursorIndex() const { return m_CursorIndex; }
    const graphics::CImage& GetCursorImage(int index) const { return m_CursorImages[index]; }

private:
    using Points = misc::Vector<float>[kResizePoints];

    void PlaceHandles();
    void UpdateHandles();
    void StartDrag(const misc::Vector<float>& point, DragTypes type, int index);
    // The resize point or rotate area under the point, as a drag type and index.
    bool FindResizePoint(const misc::Vector<float>& point, int& index) const;
    bool FindRotateArea(const misc::Vector<float>& point, int& index) const;
    bool IsPivotHit(const misc::Vector<float>& point) const;
    bool IsInMiddle(const misc::Vector<float>& point) const;

    void MoveStep();
    void PivotStep();
    void RotateStep();
    void ResizeStep();
    // False when the step gives a shape that is not convex or not finite.
    bool ResizeCorner(const Points& o, Points& n, const misc::Vector<float>& p) const;
    void ResizeEdge(const Points& o, Points& n, const misc::Vector<float>& p) const;
    void UpdateCursorImage();

    bool ReadTransformingLocation(misc::Location& out) const;
    void Changed();

    int m_TransformFlags = FlagCanResize | FlagCanRotate | FlagCanDistort;
    misc::Location m_Location;
    misc::Vector<float> m_Pivot;
    graphics::Color m_LineColor{255, 255, 255, 255};
    ImageWidgetPtr m_ResizePoints[kResizePoints];
    ImageWidgetPtr m_RotateAreas[kRotateAreas];
    ImageWidgetPtr m_PivotPoint;
    DragTypes m_DragType = NoDrag;
    int m_HandleIndex = 0;
    misc::Vector<float> m_DragStartPoint;
    misc::Vector<float> m_MousePoint;
    int m_StartModifiers = 0;
    int m_Modifiers = 0;
    misc::Location m_StartLocation;
    misc::Vector<float> m_StartPivot;
    graphics::CImage m_CursorImages[4];
    int m_CursorIndex = CursorNoImage;
    std::vector<misc::Location> m_TransformingLocations;
    size_t m_ReadCursor = 0;
    float m_ReferenceAngle = 0;
};

using TransformationWidgetPtr = boost::intrusive_ptr<CTransformationWidget>;

}  // namespace vorn::gui
