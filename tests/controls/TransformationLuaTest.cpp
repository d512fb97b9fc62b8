/*
 * Drives the transformation widget from Lua through GuiLuaFixture. The fixture publishes objects
 * to scripts under test, runs script text, evaluates expressions to strings and collects script
 * errors. One test reads the class's constants and checks which pointer type is published. One
 * runs a script that builds a gizmo under a probe parent, transforms it and reads its transforming
 * locations back. One checks that constructors with other argument counts raise errors. The probe
 * parent records each child action it receives, so the test can compare them after the script has
 * run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/TransformationWidget.h"
#include "gui/Widget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// Stands in for a parent widget and records each child action as "action/sender id", or "action/-"
// when the sender is null.
struct ActionProbe : gui::CWidget {
    ActionProbe() : CWidget(L"probe", 0, 0) {}
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(action + L"/" + (sender ? sender->GetId() : L"-"));
    }
    std::vector<std::wstring> actions;
};

}  // namespace

using TransformationLua = GuiLuaFixture;

TEST_F(TransformationLua, TheRowPublishesItsConstants)
{
    EXPECT_EQ(Eval("table.concat({vorn.gui.CTransformationWidget.FlagCanResize, "
                   "vorn.gui.CTransformationWidget.FlagCanRotate, vorn.gui.CTransformationWidget.FlagCanDistort, "
                   "vorn.gui.CTransformationWidget.FlagMaintainRatio, vorn.gui.CTransformationWidget.NoDrag, "
                   "vorn.gui.CTransformationWidget.DragResizePoint, vorn.gui.CTransformationWidget.DragRotatePoint, "
                   "vorn.gui.CTransformationWidget.DragPivotPoint, vorn.gui.CTransformationWidget.DragAll}, ' ')"),
              "1 2 4 8 0 1 2 3 4");
    // Only the general widget pointer is published, so the script wraps the gizmo in G.CWidgetPtrT
    // before adding it to a parent.
    EXPECT_EQ(Eval("tostring(vorn.gui.CTransformationWidgetPtrT)"), "nil");
}

TEST_F(TransformationLua, ScriptsDriveTheGizmoAndReadLocationsBackInPlace)
{
    boost::intrusive_ptr<ActionProbe> parent(new ActionProbe);
    // Published as a plain CWidget pointer, so scripts see it as test.parent and can call
    // AddWidget on it.
    Publish("parent", static_cast<gui::CWidget*>(parent.get()));
    // read and same name one object, so printing same after each Get call shows that the location
    // is written into the argument passed in, not returned as a new object.
    Run(R"(
local G = vorn.gui
local M = vorn.misc
local T = G.CTransformationWidget
local out = {}
local plain = T()
gizmo = T('gizmo')
test.parent.AddWidget(G.CWidgetPtrT(gizmo))
out[#out + 1] = tostring(plain.GetId()) .. ' ' .. tostring(gizmo.GetId()) .. ' ' .. gizmo.GetTransformFlags()

gizmo.SetTransformFlags(T.FlagCanResize + T.FlagMaintainRatio)
out[#out + 1] = gizmo.GetTransformFlags()
gizmo.SetLocation(M.Location(M.FloatVector(10, 20), M.Poly4FromRect(M.FloatRect(-5, -5, 10, 10)), 0))
gizmo.SetPivot(M.FloatVector(1, 2))
out[#out + 1] = gizmo.GetPivot().X .. ',' .. gizmo.GetPivot().Y
gizmo.PivotToCenter()
out[#out + 1] = gizmo.GetPivot().X .. ',' .. gizmo.GetPivot().Y
gizmo.BeginMoving(M.FloatVector(3.7, 4.2))
out[#out + 1] = gizmo.GetDragType()
gizmo.EndMoving()
out[#out + 1] = gizmo.GetDragType()

gizmo.ResetTransformingLocations()
gizmo.AddTransformingLocation(M.Location(M.FloatVector(0, 0), M.Poly4FromRect(M.FloatRect(-1, -1, 2, 2)), 0))
gizmo.AddTransformingLocation(M.Location(M.FloatVector(8, 6), M.Poly4FromRect(M.FloatRect(-2, -2, 4, 4)), 0))
gizmo.FitLocation(false)
gizmo.Move(M.FloatVector(100, 0))
local loc = gizmo.GetLocation()
out[#out + 1] = loc.Pos.X .. ',' .. loc.Pos.Y

local read = M.Location()
local same = read
local found = gizmo.GetFirstTransformingLocation(read)
while found do
    out[#out + 1] = string.format('%.2f,%.2f', same.Pos.X, same.Pos.Y)
    found = gizmo.GetNextTransformingLocation(read)
end
gizmo.AdaptTransformingLocations()
result = table.concat(out, '|')
)");
    // Traced: the unnamed widget's id comes first, then "gizmo" and the default flags 7. Setting 1
    // + 8 gives 9. The pivot is set to (1, 2), then moved to the location's position (10, 20).
    // BeginMoving gives 4 and EndMoving 0. The two locations span -1..1 and 6..10 in x and -1..1
    // and 4..8 in y, so the fitted box is centred on (4.5, 3.5). Moving by (100, 0) gives (104.5,
    // 3.5) and carries the locations to (100, 0) and (108, 6).
    EXPECT_EQ(Eval("result"), " gizmo 7|9|1,2|10,20|4|0|104.5,3.5|100.00,0.00|108.00,6.00");
    // Over the whole script, one action reaches the parent, and it names the gizmo as its sender.
    EXPECT_EQ(parent->actions, std::vector<std::wstring>{L"changed/gizmo"});
}

TEST_F(TransformationLua, ConstructorsWithOtherArgumentCountsAreRefused)
{
    Run(R"(
local G = vorn.gui
G.CTransformationWidget('a', 0, 0)
G.CTransformationWidget('a', 0)
)");
    // Each refused call adds one error and does not stop the script, so both are counted.
    EXPECT_EQ(TakeErrors().size(), 2u);
}
