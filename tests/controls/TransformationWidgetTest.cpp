/*
 * Tests the transformation gizmo: its handles, how they are hit, how drags reshape its location,
 * and what it reports to its parent. The fixture loads a gizmo from a template, places it on a 100
 * x 50 rectangle with its pivot at the centre, and clears the log. Press, MoveTo and Release send
 * mouse events through the root, and TakeActions drains the actions the root has received.
 * Transforming locations are added, fitted into one box with FitLocation, and read back after the
 * box is moved, turned or resized. Helpers compare locations within a tolerance, list which
 * handles are shown, and name what one drawn frame contains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/TransformationWidget.h"
#include "core/Location.h"
#include "core/Matrix.h"
#include "core/app/FrameworkPieces.h"
#include "gui/Cursor.h"
#include "gui/WidgetFactory.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CTransformationWidget;
using misc::Location;
using misc::Vector;

namespace {

// Modifier masks used as Shift, Control and Alt in the case tables below.
constexpr int S = gui::CBaseWidget::ShiftPressed;
constexpr int C = gui::CBaseWidget::ControlPressed;
constexpr int A = gui::CBaseWidget::AltPressed;
constexpr float kPi = 3.14159265f;

// A 100 x 50 rectangle centred on (200, 150): corners (150, 125), (250, 125),
// (250, 175), (150, 175).
Location Rectangle()
{
    return Location(Vector<float>(200, 150), misc::Poly4FromRect(misc::Rect<float>(-50, -25, 100, 50)), 0);
}

// A width x height box centred on (x, y) and turned by angle; with zero width and height its
// contour is a single point.
Location Box(float x, float y, float width, float height, float angle)
{
    return Location(Vector<float>(x, y), misc::Poly4FromRect(misc::Rect<float>(-width / 2, -height / 2, width, height)),
                    angle);
}

// Reads a handle's widget flags: 0 counts as shown ("1"), 3 as hidden ("0"), and any other value
// as "?" so unexpected states show up in the text.
std::string Shown(const gui::CBaseWidget& handle)
{
    return handle.GetFlags() == 0 ? "1" : handle.GetFlags() == 3 ? "0" : "?";
}

// "resize 11111111 rotate 1111 pivot 1": which handles are shown.
std::string Visibility(const CTransformationWidget& gizmo)
{
    std::string text = "resize ";
    for (int i = 0; i < 8; ++i) text += Shown(*gizmo.GetResizePoint(i));
    text += " rotate ";
    for (int i = 0; i < 4; ++i) text += Shown(*gizmo.GetRotateArea(i));
    return text + " pivot " + Shown(*gizmo.GetPivotPoint());
}

// True when the position, the angle and all four contour corners are finite.
bool IsFinite(const Location& location)
{
    bool finite = std::isfinite(location.Pos.X) && std::isfinite(location.Pos.Y) && std::isfinite(location.Angle);
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(location.Contour.Point(i).X) && std::isfinite(location.Contour.Point(i).Y);
    return finite;
}

// The trace attaches the case name to every failed comparison, and each corner failure also names
// its index.
void ExpectNear(const Location& actual, const Location& expected, float tolerance, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.Pos.X, expected.Pos.X, tolerance);
    EXPECT_NEAR(actual.Pos.Y, expected.Pos.Y, tolerance);
    EXPECT_NEAR(actual.Angle, expected.Angle, tolerance);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual.Contour.Point(i).X, expected.Contour.Point(i).X, tolerance) << "corner " << i;
        EXPECT_NEAR(actual.Contour.Point(i).Y, expected.Contour.Point(i).Y, tolerance) << "corner " << i;
    }
}

const char* const kTemplates = R"(<templates>
  <transformation_template id="t" resize_point_image="rp" pivot_point_image="pp" resize_cursor_image="rc"
                           rotate_cursor_image="oc" distort_cursor_image="dc" color_lines="#255 10 20 30"/>
</templates>)";

// Holds the gizmo under test and sends mouse input to it through the root, whose recorded child
// actions TakeActions reads.
class TransformationWidgetTest : public test::WidgetTest {
protected:
    TransformationWidgetTest()
    {
        // Lets the factory create a transformation_widget from its tag name. The images registered
        // below give the points, the pivot and the three cursors their sizes.
        core::RegisterFrameworkWidgetCreators();
        Strip("rp", 8, 8, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
        Strip("pp", 6, 6, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
        Strip("rc", 16, 12, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
        Strip("oc", 12, 12, {0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF});
        Strip("dc", 10, 10, {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00});
        m_Templates = Parse(kTemplates);
        gizmo = Make(R"(<transformation_widget id="gizmo" transformation_template="t"/>)");
        // 400 x 300 is large enough to cover every press point the tests use.
        gizmo->SetSize(400, 300);
        root->AddWidget(gizmo);
        gizmo->SetLocation(Rectangle());
        gizmo->PivotToCenter();
        // Clears the log so that later log checks count only the test's own refused calls.
        app.ClearLog();
    }

    gui::TransformationWidgetPtr Make(const std::string& xml)
    {
        const core::SettingsGroupPtr element = Parse(xml);
        const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(element->GetId());
        // A tag that makes some other widget type leaves the pointer null, and the EXPECT reports
        // it before Load is skipped.
        gui::TransformationWidgetPtr widget(dynamic_cast<CTransformationWidget*>(made.get()));
        EXPECT_NE(widget, nullptr);
        if (widget) widget->Load(*element, *m_Templates);
        return widget;
    }

    void MoveTo(float x, float y, int modifiers)
    {
        const Vector<int> at(static_cast<int>(x), static_cast<int>(y));
        // Coordinates are truncated to int, and each event goes through the root twice: first as a
        // normal event, then as a broadcast.
        for (bool broadcast : {false, true}) root->OnMouseMove(at, modifiers, broadcast);
    }
    void Press(float x, float y, int modifiers)
    {
        const Vector<int> at(static_cast<int>(x), static_cast<int>(y));
        for (bool broadcast : {false, true}) root->OnMouseDown(at, gui::CBaseWidget::LeftButton, modifiers, broadcast);
    }
    void Release(float x, float y, int modifiers)
    {
        const Vector<int> at(static_cast<int>(x), static_cast<int>(y));
        for (bool broadcast : {false, true}) root->OnMouseUp(at, gui::CBaseWidget::LeftButton, modifiers, broadcast);
    }

    // Returns the actions gathered so far and empties the list, so each check sees only new ones.
    std::vector<std::wstring> TakeActions() { return std::exchange(root->actions, {}); }

    gui::TransformationWidgetPtr gizmo;

private:
    core::SettingsGroupPtr m_Templates;
};

}  // namespace

TEST_F(TransformationWidgetTest, LoadTakesPicturesSizesAndLineColourFromTheTemplate)
{
    EXPECT_EQ(gizmo->GetResizePoint(3)->GetSize(), Vector<float>(8, 8));
    EXPECT_EQ(gizmo->GetRotateArea(2)->GetSize(), Vector<float>(16, 16));
    EXPECT_EQ(gizmo->GetPivotPoint()->GetSize(), Vector<float>(6, 6));
    EXPECT_EQ(gizmo->GetCursorImage(CTransformationWidget::CursorResize).GetTextureSize(), Vector<int>(16, 12));
    EXPECT_EQ(gizmo->GetCursorImage(CTransformationWidget::CursorDistort).GetTextureSize(), Vector<int>(10, 10));
    EXPECT_EQ(gizmo->GetLineColor(), graphics::Color(10, 20, 30, 255));
    // Corner 1 at (250, 125), the middle of edge 1 at (250, 150), the pivot at the centre.
    EXPECT_EQ(gizmo->GetResizePoint(2)->GetOffset(), Vector<float>(246, 121));
    EXPECT_EQ(gizmo->GetResizePoint(3)->GetOffset(), Vector<float>(246, 146));
    EXPECT_EQ(gizmo->GetRotateArea(1)->GetOffset(), Vector<float>(242, 117));
    EXPECT_EQ(gizmo->GetPivotPoint()->GetOffset(), Vector<float>(197, 147));

    // An unknown template leaves no line colour and zero-sized points, yet every handle is still
    // shown.
    const gui::TransformationWidgetPtr bare = Make(R"(<transformation_widget id="bare" transformation_template="x"/>)");
    EXPECT_EQ(bare->GetLineColor(), graphics::Color(0, 0, 0, 0));
    EXPECT_EQ(bare->GetResizePoint(0)->GetSize(), Vector<float>(0, 0));
    EXPECT_EQ(Visibility(*bare), "resize 11111111 rotate 1111 pivot 1");
}

TEST_F(TransformationWidgetTest, FlagsChooseTheHandlesShown)
{
    struct Case {
        int flags;
        const char* shown;
    };
    // With resize 1, rotate 2, distort 4 and maintain-ratio 8: 15 hides the edge middles (odd
    // resize points), resize alone hides rotate areas and pivot, rotate alone hides the resize
    // points, and 0 hides all.
    const Case cases[] = {
        {7, "resize 11111111 rotate 1111 pivot 1"}, {15, "resize 10101010 rotate 1111 pivot 1"},
        {1, "resize 11111111 rotate 0000 pivot 0"}, {2, "resize 00000000 rotate 1111 pivot 1"},
        {0, "resize 00000000 rotate 0000 pivot 0"},
    };
    for (const Case& c : cases) {
        gizmo->SetTransformFlags(c.flags);
        EXPECT_EQ(gizmo->GetTransformFlags(), c.flags);
        EXPECT_EQ(Visibility(*gizmo), c.shown) << "flags " << c.flags;
    }
}

TEST_F(TransformationWidgetTest, HandlesAreHitInTheirOrder)
{
    using G = CTransformationWidget;
    struct Case {
        const char* what;
        Location location;
        Vector<float> pivot;
        int flags;
        Vector<float> press;
        G::DragTypes drag;
        int index;
    };
    // A 6 x 6 square puts each edge middle inside its corners' points.
    const Location small = Box(100, 100, 6, 6, 0);
    // Traced order: resize points (corners before edge middles), then rotate areas, then the
    // pivot. Rotate area 0 spans 142..158 and resize point 0 spans 146..154. So (144, 119) hits
    // only the rotate area, and (154, 129) lies on the point's right and bottom edge, which does
    // not count. In the 6 x 6 box, (99, 97) lies in both point 0 and point 1, and the corner wins.
    const Case cases[] = {
        {"corner over its rotate area", Rectangle(), {200, 150}, 7, {150, 125}, G::DragResizePoint, 0},
        {"rotate area beside the corner", Rectangle(), {200, 150}, 7, {144, 119}, G::DragRotatePoint, 0},
        {"right and bottom edges excluded", Rectangle(), {200, 150}, 7, {154, 129}, G::DragRotatePoint, 0},
        {"edge middle", Rectangle(), {200, 150}, 7, {200, 125}, G::DragResizePoint, 1},
        {"pivot", Rectangle(), {200, 150}, 7, {200, 150}, G::DragPivotPoint, 0},
        {"rotate area over the pivot", Rectangle(), {150, 125}, 2, {150, 125}, G::DragRotatePoint, 0},
        {"corner before edge middle", small, {0, 0}, 7, {99, 97}, G::DragResizePoint, 0},
        {"hidden points are no handles", Rectangle(), {200, 150}, 2, {200, 125}, G::NoDrag, 0},
        {"nothing", Rectangle(), {200, 150}, 7, {180, 140}, G::NoDrag, 0},
    };
    for (const Case& c : cases) {
        gizmo->SetLocation(c.location);
        gizmo->SetPivot(c.pivot);
        gizmo->SetTransformFlags(c.flags);
        Press(c.press.X, c.press.Y, 0);
        EXPECT_EQ(gizmo->GetDragType(), c.drag) << c.what;
        EXPECT_EQ(gizmo->GetHandleIndex(), c.index) << c.what;
        // The release ends any drag the press began, so the next case starts with no drag.
        Release(c.press.X, c.press.Y, 0);
    }
}

// The 8 x 8 points and the 16 x 16 rotate areas of a 16 x 16 square centred
// on (100, 100) reach over all of it: its middle, (96, 96) to (104, 104), is
// left to the press that moves it, and so is the pivot on it, which needs a
// middle twice its size. Outside the middle the handles are hit as ever.
TEST_F(TransformationWidgetTest, NoHandleTakesAPressInTheMiddleOfASmallContour)
{
    using G = CTransformationWidget;
    struct Case {
        const char* what;
        Location location;
        Vector<float> press;
        G::DragTypes drag;
    };
    // The 16 x 16 box's middle spans 96..104. Rotate area 0 reaches 84..100, so (86, 86) is
    // outside the middle and outside resize point 0 (88..96), and turns the box. The 24 x 24 box
    // has a middle twice the pivot's 6 x 6 size, so its pivot is hit.
    const Case cases[] = {
        {"pivot in the middle", Box(100, 100, 16, 16, 0), {100, 100}, G::NoDrag},
        {"rotate areas in the middle", Box(100, 100, 16, 16, 0), {103, 103}, G::NoDrag},
        {"rotate areas at the middle's edge", Box(100, 100, 16, 16, 0), {97, 96}, G::NoDrag},
        {"a turned square's middle", Box(100, 100, 16, 16, kPi / 4), {103, 100}, G::NoDrag},
        {"corner outside the middle", Box(100, 100, 16, 16, 0), {93, 93}, G::DragResizePoint},
        {"edge middle outside the middle", Box(100, 100, 16, 16, 0), {100, 93}, G::DragResizePoint},
        {"rotate area outside the contour", Box(100, 100, 16, 16, 0), {86, 86}, G::DragRotatePoint},
        {"pivot in a middle twice its size", Box(100, 100, 24, 24, 0), {100, 100}, G::DragPivotPoint},
    };
    for (const Case& c : cases) {
        gizmo->SetLocation(c.location);
        gizmo->PivotToCenter();
        gizmo->SetTransformFlags(7);
        // Hovering shows a handle's cursor just where a press takes it (the pivot has none).
        MoveTo(c.press.X, c.press.Y, 0);
        // A cursor image is expected only where the press would start a resize or rotate drag.
        EXPECT_EQ(gizmo->GetCursorIndex() != G::CursorNoImage,
                  c.drag == G::DragResizePoint || c.drag == G::DragRotatePoint)
            << c.what;
        Press(c.press.X, c.press.Y, 0);
        EXPECT_EQ(gizmo->GetDragType(), c.drag) << c.what;
        Release(c.press.X, c.press.Y, 0);
    }
}

TEST_F(TransformationWidgetTest, BeginMovingTruncatesTheStartPoint)
{
    gizmo->BeginMoving(Vector<float>(10.7f, -3.9f));
    EXPECT_EQ(gizmo->GetDragType(), CTransformationWidget::DragAll);
    MoveTo(20, 6, 0);
    // The start point (10.7, -3.9) is truncated to (10, -3), so moving to (20, 6) shifts the
    // location and pivot by (10, 9), from (200, 150) to (210, 159).
    EXPECT_EQ(gizmo->GetLocation().Pos, Vector<float>(210, 159));
    EXPECT_EQ(gizmo->GetPivot(), Vector<float>(210, 159));
    gizmo->EndMoving();
    EXPECT_EQ(gizmo->GetDragType(), CTransformationWidget::NoDrag);
    // After EndMoving, moves no longer shift it, and the one move gives one changed action.
    MoveTo(40, 40, 0);
    EXPECT_EQ(gizmo->GetLocation().Pos, Vector<float>(210, 159));
    EXPECT_EQ(TakeActions(), std::vector<std::wstring>{L"gizmo:changed"});
}

// Corner 2 (handle 4, at (250, 175)) and the middle of edge 1 (handle 3, at
// (250, 150)) dragged by (10, 4).
TEST_F(TransformationWidgetTest, CornerAndEdgeDragsFollowTheModifiers)
{
    struct Case {
        const char* what;
        int flags;
        int modifiers;
        int handle;
        float corners[8];
    };
    // Corners are local to the unchanged position (200, 150). With Shift the corner drag (10, 4)
    // is projected onto the diagonal (100, 50) from corner 0: 1200 / 12500 = 0.096, giving (9.6,
    // 4.8) and corner (59.6, 29.8). An edge moves only across itself, and Alt mirrors the change
    // about the centre. Without the distort flag (3) Control is ignored, and with ratio kept (15)
    // the corner acts as with Shift and the hidden edge middle is not hit.
    const Case cases[] = {
        {"corner", 7, 0, 4, {-50, -25, 60, -25, 60, 29, -50, 29}},
        {"edge", 7, 0, 3, {-50, -25, 60, -25, 60, 25, -50, 25}},
        {"corner S keeps the proportions", 7, S, 4, {-50, -25, 59.6f, -25, 59.6f, 29.8f, -50, 29.8f}},
        {"edge S", 7, S, 3, {-50, -25, 60, -25, 60, 25, -50, 25}},
        {"corner S+C slides along the nearer edge", 7, S | C, 4, {-50, -25, 50, -25, 60, 25, -50, 25}},
        {"edge S+C slides along itself", 7, S | C, 3, {-50, -25, 50, -21, 50, 29, -50, 25}},
        {"corner S+C+A moves the edge's far end", 7, S | C | A, 4, {-50, -25, 50, -25, 60, 25, -60, 25}},
        {"edge S+C+A moves the opposite edge", 7, S | C | A, 3, {-50, -29, 50, -21, 50, 29, -50, 21}},
        {"corner C distorts", 7, C, 4, {-50, -25, 50, -25, 60, 29, -50, 25}},
        {"edge C distorts", 7, C, 3, {-50, -25, 60, -21, 60, 29, -50, 25}},
        {"corner C without distortion", 3, C, 4, {-50, -25, 60, -25, 60, 29, -50, 29}},
        {"edge C without distortion", 3, C, 3, {-50, -25, 60, -25, 60, 25, -50, 25}},
        {"corner A about the centre", 7, A, 4, {-60, -29, 60, -29, 60, 29, -60, 29}},
        {"edge A about the centre", 7, A, 3, {-60, -25, 60, -25, 60, 25, -60, 25}},
        {"corner with the ratio kept", 15, 0, 4, {-50, -25, 59.6f, -25, 59.6f, 29.8f, -50, 29.8f}},
        {"corner C with the ratio kept", 15, C, 4, {-50, -25, 59.6f, -25, 59.6f, 29.8f, -50, 29.8f}},
        {"edge hidden with the ratio kept", 15, 0, 3, {-50, -25, 50, -25, 50, 25, -50, 25}},
    };
    for (const Case& c : cases) {
        gizmo->SetLocation(Rectangle());
        gizmo->PivotToCenter();
        gizmo->SetTransformFlags(c.flags);
        // Handle 4 is corner 2 and handle 3 is the middle of edge 1.
        const Vector<float> from = c.handle == 4 ? Vector<float>(250, 175) : Vector<float>(250, 150);
        Press(from.X, from.Y, c.modifiers);
        MoveTo(from.X + 10, from.Y + 4, c.modifiers);
        Release(from.X + 10, from.Y + 4, c.modifiers);
        // Only the contour is set, so the expected position and angle stay those of the rectangle.
        Location expected = Rectangle();
        for (int i = 0; i < 4; ++i) expected.Contour.Point(i) = Vector<float>(c.corners[2 * i], c.corners[2 * i + 1]);
        ExpectNear(gizmo->GetLocation(), expected, 1e-3f, c.what);
    }
}

TEST_F(TransformationWidgetTest, ACornerDraggedAcrossTheOppositeDiagonalStopsAtTheLastConvexShape)
{
    // Control distorts, moving corner 2 alone from local (50, 25).
    Press(250, 175, C);
    MoveTo(240, 170, C);
    // At (160, 130) corner 2 would sit at (-40, -20), beyond the diagonal through corners 1 and 3,
    // so the shape stays the last convex one with (40, 20). The refused moves add no changed
    // action.
    MoveTo(160, 130, C);
    MoveTo(150, 120, C);
    Location expected = Rectangle();
    expected.Contour.Point(2) = Vector<float>(40, 20);
    ExpectNear(gizmo->GetLocation(), expected, 1e-3f, "after the drop");
    EXPECT_EQ(TakeActions(), std::vector<std::wstring>{L"gizmo:changed"});
    // The offset is taken from the press point and applied to the shape at press time: (10, 10)
    // moves (50, 25) to (60, 35).
    MoveTo(260, 185, C);
    expected.Contour.Point(2) = Vector<float>(60, 35);
    ExpectNear(gizmo->GetLocation(), expected, 1e-3f, "from the start shape again");
}

TEST_F(TransformationWidgetTest, AModifierChangedMidDragContinuesFromTheCurrentShape)
{
    Press(250, 175, 0);
    MoveTo(260, 179, 0);
    MoveTo(260, 179, S);
    MoveTo(270, 179, S);
    Location expected = Rectangle();
    // After the plain move corner 2 is at (60, 29). Shift restarts the drag from that shape, so
    // the move by (10, 0) is projected onto the diagonal (110, 54) from corner 0: 1100 / 15016 *
    // (110, 54) = (8.058, 3.956).
    expected.Contour = misc::Poly4FromPoints({-50, -25}, {68.05807f, -25}, {68.05807f, 32.95578f}, {-50, 32.95578f});
    ExpectNear(gizmo->GetLocation(), expected, 1e-3f, "Shift from the dragged shape");
    MoveTo(270, 179, 0);
    MoveTo(280, 189, 0);
    // Releasing Shift restarts from the current shape again, and the plain move by (10, 10) adds
    // exactly (10, 10) to corner 2.
    expected.Contour = misc::Poly4FromPoints({-50, -25}, {78.05807f, -25}, {78.05807f, 42.95578f}, {-50, 42.95578f});
    ExpectNear(gizmo->GetLocation(), expected, 1e-3f, "Shift released");
}

TEST_F(TransformationWidgetTest, AQuarterCircleInSmallStepsTurnsByAQuarter)
{
    const Vector<float> pivot(200, 150);
    const Vector<float> start(144, 119);
    // The start (144, 119) lies in rotate area 0, and the steps walk a rounded circle of this
    // radius about the pivot.
    const float radius = misc::CalculateFloatVectorModule(start - pivot);
    const float from = std::atan2(start.Y - pivot.Y, start.X - pivot.X);
    Press(start.X, start.Y, 0);
    ASSERT_EQ(gizmo->GetDragType(), CTransformationWidget::DragRotatePoint);
    for (int step = 1; step <= 90; ++step) {
        const float at = from + kPi / 2 * float(step) / 90;
        MoveTo(std::round(pivot.X + radius * std::cos(at)), std::round(pivot.Y + radius * std::sin(at)), 0);
    }
    Release(0, 0, 0);
    // Rounding each step to whole pixels makes the angle only approximate.
    EXPECT_NEAR(gizmo->GetLocation().Angle, kPi / 2, 0.02f);
    EXPECT_NEAR(gizmo->GetLocation().Pos.X, 200, 1e-3f);
    EXPECT_NEAR(gizmo->GetLocation().Pos.Y, 150, 1e-3f);
    // With the pivot at the centre, a turn changes only the angle, not the position or the
    // contour.
    EXPECT_TRUE(gizmo->GetLocation().Contour == Rectangle().Contour);
    EXPECT_EQ(gizmo->GetCursorIndex(), CTransformationWidget::CursorRotate);
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorNone);
}

TEST_F(TransformationWidgetTest, DragsTellTheParent)
{
    using Actions = std::vector<std::wstring>;
    Press(250, 150, 0);
    MoveTo(255, 150, 0);
    MoveTo(258, 150, 0);
    Release(258, 150, 0);
    // Each edge-drag move sends changed, and the release sends transform_ended.
    EXPECT_EQ(TakeActions(), (Actions{L"gizmo:changed", L"gizmo:changed", L"gizmo:transform_ended"}));

    gizmo->SetLocation(Rectangle());
    gizmo->PivotToCenter();
    Press(200, 150, 0);
    MoveTo(205, 150, 0);
    MoveTo(206, 152, 0);
    Release(206, 152, 0);
    // A pivot drag sends pivot_moved per move and no transform_ended, and leaves the pivot at the
    // release point.
    EXPECT_EQ(TakeActions(), (Actions{L"gizmo:pivot_moved", L"gizmo:pivot_moved"}));
    EXPECT_EQ(gizmo->GetPivot(), Vector<float>(206, 152));

    Press(144, 119, 0);
    MoveTo(150, 116, 0);
    Release(150, 116, 0);
    EXPECT_EQ(TakeActions(), (Actions{L"gizmo:changed", L"gizmo:transform_ended"}));

    gizmo->BeginMoving(Vector<float>(0, 0));
    MoveTo(1, 1, 0);
    Release(1, 1, 0);
    EXPECT_EQ(TakeActions(), (Actions{L"gizmo:changed", L"gizmo:transform_ended"}));

    // Move reports changed, while SetLocation, SetPivot and a release with no drag send nothing.
    gizmo->Move(Vector<float>(1, 2));
    gizmo->SetLocation(Rectangle());
    gizmo->SetPivot(Vector<float>(1, 1));
    Release(1, 1, 0);
    EXPECT_EQ(TakeActions(), (Actions{L"gizmo:changed"}));

    const gui::TransformationWidgetPtr orphan(new CTransformationWidget(L"orphan"));
    orphan->Move(Vector<float>(1, 2));
    orphan->BeginMoving(Vector<float>(0, 0));
    orphan->OnMouseMove({5, 5}, 0, true);
    orphan->OnMouseUp({5, 5}, gui::CBaseWidget::LeftButton, 0, true);
    // The orphan has no parent, so it reports nothing but still moves: Move puts it at (1, 2), and
    // the drag from (0, 0) to (5, 5) adds (5, 5).
    EXPECT_EQ(orphan->GetLocation().Pos, Vector<float>(6, 7));
    EXPECT_TRUE(TakeActions().empty());
}

TEST_F(TransformationWidgetTest, TransformingLocationsFollowMoveTurnAndResize)
{
    const Location turned = Box(180, 140, 20, 10, 0.3f);
    const Location upright = Box(230, 160, 10, 10, 0);
    gizmo->AddTransformingLocation(turned);
    gizmo->AddTransformingLocation(upright);
    // Two locations are fitted into one unturned box and read back unchanged until the box is
    // transformed.
    gizmo->FitLocation(false);
    Location read;
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    ExpectNear(read, turned, 1e-3f, "read back at once");
    ASSERT_TRUE(gizmo->GetNextTransformingLocation(read));
    ExpectNear(read, upright, 1e-3f, "read back at once");
    EXPECT_FALSE(gizmo->GetNextTransformingLocation(read));
    EXPECT_EQ(gizmo->GetLocation().Angle, 0);

    gizmo->Move(Vector<float>(10, -5));
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    ExpectNear(read, Box(190, 135, 20, 10, 0.3f), 1e-3f, "moved");

    // A quarter turn about the gizmo's centre.
    Location location = gizmo->GetLocation();
    const Vector<float> center = gizmo->GetPivot();
    location.Angle = kPi / 2;
    // The position is turned about the pivot, and the transforming locations follow: each position
    // is turned the same way, and pi/2 is added to each angle.
    location.Pos = location.Pos * misc::MatrixRotation(kPi / 2, center.X, center.Y);
    gizmo->SetLocation(location);
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    const Vector<float> turnedPos = Vector<float>(190, 135) * misc::MatrixRotation(kPi / 2, center.X, center.Y);
    Location expected = Box(turnedPos.X, turnedPos.Y, 20, 10, 0.3f + kPi / 2);
    ExpectNear(read, expected, 2e-3f, "turned");
    ASSERT_TRUE(gizmo->GetNextTransformingLocation(read));
    // The upright box was moved from (230, 160) to (240, 155) before the turn.
    const Vector<float> uprightPos = Vector<float>(240, 155) * misc::MatrixRotation(kPi / 2, center.X, center.Y);
    ExpectNear(read, Box(uprightPos.X, uprightPos.Y, 10, 10, kPi / 2), 2e-3f, "turned");
}

TEST_F(TransformationWidgetTest, TransformingLocationsStretchWithAResize)
{
    gizmo->AddTransformingLocation(Box(110, 100, 20, 10, 0));
    gizmo->AddTransformingLocation(Box(190, 140, 20, 20, 0));
    // The boxes span 100..120 x 95..105 and 180..200 x 130..150, so the fitted box is 100..200 x
    // 95..150.
    gizmo->FitLocation(false);
    // The box spans 100..200 x 95..150; its right edge middle is at (200, 122.5).
    ExpectNear(gizmo->GetLocation(),
               Location(Vector<float>(150, 122.5f), misc::Poly4FromRect(misc::Rect<float>(-50, -27.5f, 100, 55)), 0),
               1e-3f, "the box");
    // (200, 122.5) is truncated to (200, 122), which is still inside the 8 x 8 point at the right
    // edge middle.
    Press(200, 122, 0);
    MoveTo(300, 122, 0);
    Release(300, 122, 0);
    Location read;
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    // Dragging the right edge by 100 doubles the width about x = 100: positions 110 and 190 become
    // 120 and 280, and widths 20 become 40.
    ExpectNear(read, Box(120, 100, 40, 10, 0), 1e-3f, "first doubled in width");
    ASSERT_TRUE(gizmo->GetNextTransformingLocation(read));
    ExpectNear(read, Box(280, 140, 40, 20, 0), 1e-3f, "second doubled in width");
}

TEST_F(TransformationWidgetTest, FitLocationTakesOneLocationOrABox)
{
    // With no transforming locations, fitting leaves the location as it was.
    gizmo->FitLocation(true);
    ExpectNear(gizmo->GetLocation(), Rectangle(), 0, "nothing to fit");
    const Location turned = Box(180, 140, 20, 10, 0.3f);
    gizmo->AddTransformingLocation(turned);
    gizmo->FitLocation(false);
    // One location is taken whole, angle included, and the pivot goes to its position.
    ExpectNear(gizmo->GetLocation(), turned, 1e-5f, "one location, its angle included");
    EXPECT_NEAR(gizmo->GetPivot().X, 180, 1e-3f);
    EXPECT_NEAR(gizmo->GetPivot().Y, 140, 1e-3f);

    gizmo->ResetTransformingLocations();
    gizmo->AddTransformingLocation(Box(10, 10, 4, 2, 0));
    gizmo->FitLocation(true);
    // Forced into a box, the single unturned box gives the same location.
    ExpectNear(gizmo->GetLocation(), Box(10, 10, 4, 2, 0), 1e-5f, "forced box");
}

// A point-sized object, or objects on one line, would map every
// transforming location to no number at all.
TEST_F(TransformationWidgetTest, FitLocationGrowsABoxThinnerThanOneUnit)
{
    // A default Poly<4> is used as a contour of zero size.
    const Location point(Vector<float>(100, 100), misc::Poly<4>(), 0);
    gizmo->AddTransformingLocation(point);
    gizmo->FitLocation(false);
    // The point's box is grown to 1 x 1, so moving the box still carries the point.
    ExpectNear(gizmo->GetLocation(), Box(100, 100, 1, 1, 0), 1e-5f, "a point");
    gizmo->Move(Vector<float>(5, 0));
    Location read;
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    ExpectNear(read, Location(Vector<float>(105, 100), misc::Poly<4>(), 0), 1e-3f, "the point moved");

    gizmo->ResetTransformingLocations();
    gizmo->AddTransformingLocation(Box(20, 50, 20, 0, 0));
    gizmo->AddTransformingLocation(Box(50, 50, 20, 0, 0));
    gizmo->FitLocation(false);
    // The two boxes span x 10..60 on y = 50: a 50-wide line whose height is grown to 1.
    ExpectNear(gizmo->GetLocation(), Box(35, 50, 50, 1, 0), 1e-3f, "a line");
    ASSERT_TRUE(gizmo->GetFirstTransformingLocation(read));
    ExpectNear(read, Box(20, 50, 20, 0, 0), 1e-3f, "first on the line");
    ASSERT_TRUE(gizmo->GetNextTransformingLocation(read));
    ExpectNear(read, Box(50, 50, 20, 0, 0), 1e-3f, "second on the line");
}

TEST_F(TransformationWidgetTest, DegenerateContoursGiveNoNonFiniteNumbers)
{
    struct Case {
        const char* what;
        misc::Poly<4> contour;
    };
    const Case cases[] = {
        {"a point", misc::Poly<4>()},
        {"a line", misc::Poly4FromPoints({-10, 0}, {10, 0}, {10, 0}, {-10, 0})},
        {"a diagonal", misc::Poly4FromPoints({-10, -10}, {0, 0}, {10, 10}, {0, 0})},
    };
    for (const Case& c : cases) {
        // Each contour is dragged at corner 0 under every modifier set. The reset at the end keeps
        // the cases from sharing transforming locations.
        for (int modifiers : {0, S, C, A, S | C, S | C | A}) {
            gizmo->SetLocation(Location(Vector<float>(100, 100), c.contour, 0));
            gizmo->PivotToCenter();
            gizmo->AddTransformingLocation(Box(100, 100, 4, 4, 0));
            const Vector<float> corner = gizmo->GetLocation().GetPoly().Point(0);
            Press(corner.X, corner.Y, modifiers);
            // Five steps of (-7, 3) each, away from corner 0.
            for (int step = 1; step <= 5; ++step) MoveTo(corner.X - 7 * step, corner.Y + 3 * step, modifiers);
            Release(corner.X, corner.Y, modifiers);
            EXPECT_TRUE(IsFinite(gizmo->GetLocation())) << c.what << " " << modifiers;
            EXPECT_TRUE(std::isfinite(gizmo->GetPivot().X) && std::isfinite(gizmo->GetPivot().Y)) << c.what;
            gizmo->AdaptTransformingLocations();
            Location read;
            if (gizmo->GetFirstTransformingLocation(read)) {
                EXPECT_TRUE(IsFinite(read)) << c.what;
            }
            gizmo->ResetTransformingLocations();
        }
    }
}

TEST_F(TransformationWidgetTest, TheCursorIsTurnedTowardsTheHandle)
{
    // Hovering corner 2 of the rectangle: the vector from corner 0 points down and right.
    MoveTo(250, 175, 0);
    EXPECT_EQ(gizmo->GetCursorIndex(), CTransformationWidget::CursorResize);
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorNone);
    // The vector from corner 0 (150, 125) to corner 2 (250, 175) is (100, 50), and the cursor is
    // turned by its angle plus the constant added here.
    const float expected = std::atan2(50.0f, 100.0f) + 0.785375f;
    const misc::Matrix<float>& m = gizmo->GetCursorImage(CTransformationWidget::CursorResize).GetTransformationMatrix();
    EXPECT_NEAR(m.m00, std::cos(expected), 1e-4f);
    EXPECT_NEAR(m.m01, std::sin(expected), 1e-4f);
    MoveTo(250, 175, C);
    EXPECT_EQ(gizmo->GetCursorIndex(), CTransformationWidget::CursorDistort);

    // Leaving the handles keeps the GUI cursor hidden.
    MoveTo(10, 10, 0);
    EXPECT_EQ(gizmo->GetCursorIndex(), CTransformationWidget::CursorNoImage);
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorNone);

    // All handles on one point: a zero vector turns the cursor by the quarter turn alone.
    gizmo->SetLocation(Location(Vector<float>(100, 100), misc::Poly<4>(), 0));
    MoveTo(100, 100, 0);
    const misc::Matrix<float>& zero =
        gizmo->GetCursorImage(CTransformationWidget::CursorResize).GetTransformationMatrix();
    // atan2 of a zero vector is 0, so only the added constant turns it.
    EXPECT_NEAR(zero.m00, std::cos(0.785375f), 1e-6f);
    EXPECT_NEAR(zero.m01, std::sin(0.785375f), 1e-6f);
}

TEST_F(TransformationWidgetTest, NonFiniteArgumentsAreRefused)
{
    const float nan = std::nanf("");
    Location bad = Rectangle();
    bad.Angle = nan;
    gizmo->SetLocation(bad);
    gizmo->AddTransformingLocation(bad);
    gizmo->SetPivot(Vector<float>(nan, 0));
    gizmo->Move(Vector<float>(0, INFINITY));
    gizmo->BeginMoving(Vector<float>(nan, nan));
    ExpectNear(gizmo->GetLocation(), Rectangle(), 0, "kept");
    EXPECT_EQ(gizmo->GetPivot(), Vector<float>(200, 150));
    EXPECT_EQ(gizmo->GetDragType(), CTransformationWidget::NoDrag);
    Location read;
    EXPECT_FALSE(gizmo->GetFirstTransformingLocation(read));
    // Each of the five calls is refused with one log entry, and the location, pivot, drag and
    // transforming locations stay unchanged.
    EXPECT_EQ(TakeLog().size(), 5u);
}

// Names what one frame of the gizmo drew, in order: lines by their ends,
// pictures by size (8: resize point, 6: pivot, else the cursor) and the
// resize point under their centre.
std::string DrawnItems(test::WidgetApp& app, CTransformationWidget& gizmo)
{
    using platform::gfx::RecordingDevice;
    // One frame is drawn, and flushing the state cache before EndScene puts its pending draws
    // among the records.
    app.Recorder().ClearRecords();
    EXPECT_TRUE(app.Renderer().BeginScene());
    gizmo.Draw(app.Renderer());
    app.Renderer().GetStateCache().Flush();
    app.Renderer().EndScene();
    std::string text;
    char item[64];
    for (const RecordingDevice::Record& r : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
        // A record whose vertex count matches its list and whose type is 2 is read as pairs of
        // line ends; any other record is read as six vertices per picture.
        const size_t group = r.vertexCount == r.vertices.size() && r.type == 2 ? 2 : 6;
        for (size_t first = 0; first + group <= r.vertices.size(); first += group) {
            if (group == 2) {
                std::snprintf(item, sizeof item, "line %.0f,%.0f-%.0f,%.0f ", r.vertices[first].x + 0.5f,
                              r.vertices[first].y + 0.5f, r.vertices[first + 1].x + 0.5f,
                              r.vertices[first + 1].y + 0.5f);
                text += item;
                continue;
            }
            float x0 = 1e9f, x1 = -1e9f, cx = 0, cy = 0;
            for (size_t v = first; v < first + group; ++v) {
                x0 = std::min(x0, r.vertices[v].x);
                x1 = std::max(x1, r.vertices[v].x);
                cx += (r.vertices[v].x + 0.5f) / float(group);
                cy += (r.vertices[v].y + 0.5f) / float(group);
            }
            // A picture 6 wide is named pivot. One 8 wide takes the name of a resize point whose
            // centre lies within 1 of its own. Any other keeps the name cursor.
            std::string name = x1 - x0 == 6 ? "pivot" : "cursor";
            for (int i = 0; x1 - x0 == 8 && i < 8; ++i) {
                const Vector<float> center = gizmo.GetResizePoint(i)->GetOffset() + Vector<float>(4, 4);
                if (std::fabs(center.X - cx) < 1 && std::fabs(center.Y - cy) < 1) name = "r" + std::to_string(i);
            }
            text += name + " ";
        }
    }
    return text;
}

TEST_F(TransformationWidgetTest, DrawsOutlineHandlesAndCursorInOrder)
{
    MoveTo(250, 175, 0);
    // Order: the outline from corner 0 round to 0, the pivot, the even resize points from 6 down,
    // then the odd ones from 7 down, and the cursor last. No rotate area is drawn.
    EXPECT_EQ(DrawnItems(app, *gizmo),
              "line 150,125-250,125 line 250,125-250,175 line 250,175-150,175 line 150,175-150,125 "
              "pivot r6 r4 r2 r0 r7 r5 r3 r1 cursor ");
    // The outline stays when the points are hidden; the cursor of a plain
    // hover over nothing is none.
    gizmo->SetTransformFlags(CTransformationWidget::FlagCanRotate);
    MoveTo(20, 20, 0);
    // With rotation only, the points are hidden, and hovering over nothing draws no cursor.
    EXPECT_EQ(DrawnItems(app, *gizmo),
              "line 150,125-250,125 line 250,125-250,175 line 250,175-150,175 line 150,175-150,125 pivot ");
    gizmo->SetTransformFlags(CTransformationWidget::FlagCanResize | CTransformationWidget::FlagMaintainRatio);
    // Resize with ratio kept draws only the corner points, without the pivot.
    EXPECT_EQ(DrawnItems(app, *gizmo),
              "line 150,125-250,125 line 250,125-250,175 line 250,175-150,175 line 150,175-150,125 r6 r4 r2 r0 ");
}
