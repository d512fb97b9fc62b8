-- The transformation gizmo: locations round trip, flags, drags and the
-- transforming locations filled in place.
local G = vorn.gui
local M = vorn.misc
local T = G.CTransformationWidget
local seen = {}
Suite = {OnAction = function(window, action, sender)
  seen[#seen + 1] = tostring(action) .. '/' .. tostring(sender.GetId())
end}

local w = window('editor')
local gizmo = __cast(w.GetWidget('gizmo').get(), T)
frames(1)

gizmo.SetTransformFlags(T.FlagCanResize + T.FlagCanRotate)
eq(gizmo.GetTransformFlags(), 3)
local loc = M.Location(M.FloatVector(10, 20), M.Poly4FromRect(M.FloatRect(-5, -5, 10, 10)), 0.5)
gizmo.SetLocation(loc)
local back = gizmo.GetLocation()
eq(back.Pos.X .. ',' .. back.Pos.Y, '10,20', 'position round trip')
near(back.Angle, 0.5, 1e-5, 'angle round trip')
gizmo.SetPivot(M.FloatVector(1, 2))
eq(gizmo.GetPivot().X .. ',' .. gizmo.GetPivot().Y, '1,2')
gizmo.PivotToCenter()
near(gizmo.GetPivot().X, 10)
near(gizmo.GetPivot().Y, 20)
eq(gizmo.GetDragType(), T.NoDrag)
gizmo.BeginMoving(M.FloatVector(10, 20))
eq(gizmo.GetDragType() ~= T.NoDrag, true, 'a drag starts inside')
gizmo.EndMoving()
eq(gizmo.GetDragType(), T.NoDrag)

gizmo.SetLocation(M.Location(M.FloatVector(0, 0), M.Poly4FromRect(M.FloatRect(-5, -5, 10, 10)), 0))
gizmo.ResetTransformingLocations()
gizmo.AddTransformingLocation(M.Location(M.FloatVector(0, 0), M.Poly4FromRect(M.FloatRect(-1, -1, 2, 2)), 0))
gizmo.AddTransformingLocation(M.Location(M.FloatVector(8, 6), M.Poly4FromRect(M.FloatRect(-2, -2, 4, 4)), 0))
gizmo.FitLocation(false)
seen = {}
gizmo.Move(M.FloatVector(100, 0))
local read = M.Location()
local same = read
local found = {}
local more = gizmo.GetFirstTransformingLocation(read)
while more do
  found[#found + 1] = string.format('%.0f,%.0f', same.Pos.X, same.Pos.Y)
  more = gizmo.GetNextTransformingLocation(read)
end
eq(table.concat(found, ' '), '100,0 108,6', 'filled in place, moved with the gizmo')
gizmo.AdaptTransformingLocations()
gizmo.ResetTransformingLocations()
eq(gizmo.GetFirstTransformingLocation(read), false, 'none left')

-- Const forms.
local cg = __const(gizmo)
eq(cg.GetTransformFlags(), 3)
eq(cg.GetDragType(), T.NoDrag)
eq(type(cg.GetLocation()), 'userdata')
eq(type(cg.GetPivot()), 'userdata')
expect_report(' const', function() cg.SetTransformFlags(0) end)
__const(gizmo, false)

-- Both constructors, drawn in the window and removed.
for _, made in ipairs({T(), T('made')}) do
  w.AddWidget(G.CWidgetPtrT(made))
  frames(1)
  eq(w.RemoveWidget(made), true)
end
test.root.RemoveChildWindow()
frames(1)
