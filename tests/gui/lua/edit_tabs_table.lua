-- Edit box, tabs and table.
local G = vorn.gui
local seen = {}
Suite = {OnAction = function(window, action, sender)
  seen[#seen + 1] = tostring(action) .. '/' .. tostring(sender.GetId())
end}
local function last() return seen[#seen] end

local w = window('forms')
local edit = __cast(w.GetWidget('edit').get(), G.CEditWidget)
local tabs = __cast(w.GetWidget('tabs').get(), G.CTabWidget)
local tab = __cast(w.GetWidget('table').get(), G.CTableWidget)
frames(1)

-- Edit: text, maximum, selection and typing.
eq(tostring(edit.GetText()), 'start')
seen = {}
edit.SetText('hello')
eq(tostring(edit.GetText()), 'hello')
edit.SetMaxChars(6)
edit.SelectText(0, 5)
local at = edit.GetAbsPos(true)
click(at.X + 2, at.Y + 2)
type_text('xyz')
frames(1)
eq(tostring(edit.GetText()), 'xhello', 'the click puts the caret first; the maximum cuts the rest')
seen = {}
edit.OnTextChanged()
eq(last(), 'text_changed/edit')
edit.SetTextJustification(G.JustifyRight)
edit.SetEditColors(0, vorn.graphics.Color(255, 9, 9, 9))
eq(tostring(__const(edit).GetText()), 'xhello')
expect_report(' const', function() edit.SetText('no') end)
__const(edit, false)

-- Tabs by index and by id.
eq(tabs.EnumPanels(), 2)
eq(tabs.GetSelectedPanel(), 0)
tabs.SelectPanel(1)
eq(tabs.GetSelectedPanel(), 1)
eq(tostring(tabs.GetPanelContent(1).GetWidget('in_second', true).get().GetId()), 'in_second')
eq(tostring(tabs.GetPanelContent('first').GetWidget('in_first', true).get().GetId()), 'in_first')
eq(tabs.GetPanelContent('none'), nil)
eq(tabs.GetPanelContent(2), nil)
local ct = __const(tabs)
eq(ct.EnumPanels(), 2)
eq(ct.GetSelectedPanel(), 1)
expect_report(' const', function() ct.SelectPanel(0) end)
__const(tabs, false)

-- Table: rows, cells and LoadRow.
local count = tab.GetCellsCount()
eq(count.X, 2, 'columns')
eq(count.Y, 2, 'rows')
eq(tostring(tab.GetCell(1, 0).GetWidget('c10', true).get().GetId()), 'c10')
tab.LoadRow(test.windows['extra_row'], test.templates)
eq(tab.GetCellsCount().Y, 3)
eq(tostring(tab.GetCell(2, 1).GetWidget('c21', true).get().GetId()), 'c21')
tab.FitCells()
tab.SelectRow(1)
eq(tab.GetSelectedRow(), 1)
tab.SelectRow(-1)
eq(tab.GetSelectedRow(), 1, 'a row outside the table is ignored')
eq(__const(tab).GetSelectedRow(), 1)
expect_report(' const', function() tab.ClearTable() end)
__const(tab, false)
tab.ClearTable()
eq(tab.GetCellsCount().Y, 0)
eq(tab.GetCell(0, 0), nil)

test.root.RemoveChildWindow()
frames(1)
