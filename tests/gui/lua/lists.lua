-- List and combo box: lines round trip, selection, FindLine's none, the
-- actions the window's hook sees.
local G = vorn.gui
local seen = {}
Suite = {OnAction = function(window, action, sender)
  seen[#seen + 1] = tostring(action) .. '/' .. tostring(sender.GetId())
end}

local w = window('controls')
local list = __cast(w.GetWidget('list').get(), G.CListWidget)
local combo = __cast(w.GetWidget('combo').get(), G.CComboBoxWidget)
frames(1)

for _, c in ipairs({list, combo}) do
  c.ClearLines()
  eq(c.EnumLines(), 0)
  c.AddLine('one')
  c.AddLine('two')
  c.AddLine('three')
  eq(c.EnumLines(), 3)
  eq(tostring(c.GetLine(1)), 'two')
  c.SetLine(1, 'deux')
  eq(tostring(c.GetLine(1)), 'deux')
  eq(c.FindLine('three'), 2)
  eq(c.FindLine('missing'), 4294967295, 'FindLine none')
  c.RemoveLine(0)
  eq(c.EnumLines(), 2)
  eq(tostring(c.GetLine(0)), 'deux')
  c.SelectLine(1, false)
  eq(c.GetSelectedLine(), 1)
  c.SelectLine(-1, false)
  eq(c.GetSelectedLine(), -1)
end

seen = {}
list.SelectLine(0, true)
eq(list.GetSelectedLine(), 0)
eq(seen[#seen], 'line_selected/list', 'the list selection reaches the hook')
seen = {}
list.OnLineSelected()
eq(seen[1], 'line_selected/list', 'OnLineSelected notifies')

-- A click on the second row selects it (20-pixel lines from the top).
seen = {}
list.SelectLine(-1, false)
click(10, 30)
frames(1)
eq(list.GetSelectedLine(), 1, 'clicked row')
eq(seen[#seen], 'line_selected/list')

seen = {}
combo.SelectLine(0, true)
eq(seen[#seen], 'line_selected/combo')
combo.ShowList(true)
combo.ShowList(false)

-- List helpers.
near(list.CalcHeightToFitLines(3), 60, 1e-3, 'three 20-pixel lines')
list.SetListHeight(2)
list.SetLineJustifications(G.JustifyCenterH, G.JustifyCenterV)
list.SetListColors(G.CListWidget.ListColorSelection, vorn.graphics.Color(255, 1, 2, 3))
eq(type(list.GetScrollWidth()), 'number')

-- The const forms through a const object; the others are refused.
local cl = __const(list)
eq(cl.EnumLines(), 2)
eq(tostring(cl.GetLine(0)), 'deux')
eq(cl.FindLine('deux'), 0)
eq(cl.GetSelectedLine(), 1)
expect_report(' const', function() cl.AddLine('x') end)
expect_report(' const', function() __const(combo).ClearLines() end)
eq(combo.EnumLines(), 2)
__const(list, false)
__const(combo, false)

-- Without a scroll bar a list works; without a font it takes no line.
local font = vorn.core.g_Application.GetResourceManager().GetFont('f')
local bare = G.CListWidget(vorn.graphics.CImage('bar'), nil, font, 'bare', 0, 0)
w.AddWidget(G.CListWidgetPtrT(bare))
bare.AddLine('a')
bare.SelectLine(0, false)
eq(bare.GetSelectedLine(), 0)
local fontless = G.CListWidget(vorn.graphics.CImage('bar'), nil, nil, 'fontless', 0, 0)
w.AddWidget(G.CListWidgetPtrT(fontless))
fontless.AddLine('a')
eq(fontless.EnumLines(), 0)
eq(fontless.CalcHeightToFitLines(3), 0)
frames(2)
eq(w.RemoveWidget(bare), true)
eq(w.RemoveWidget(fontless), true)
test.root.RemoveChildWindow()
frames(1)
