-- Every index-taking method with indices outside the range: unchanged or
-- empty, no report. (The radio group's Check takes every index on its ring.)
-- NaN is no index at all: the binding refuses the call with one report.
local G = vorn.gui
Suite = {OnAction = function() end}
local w = window('controls')
local list = __cast(w.GetWidget('list').get(), G.CListWidget)
local combo = __cast(w.GetWidget('combo').get(), G.CComboBoxWidget)
test.root.RemoveChildWindow()
local f = window('forms')
local tabs = __cast(f.GetWidget('tabs').get(), G.CTabWidget)
local tab = __cast(f.GetWidget('table').get(), G.CTableWidget)
local edit = __cast(f.GetWidget('edit').get(), G.CEditWidget)
frames(1)

local function bad(count, withMinusOne)
  local list = {-2, count, count + 1, 2 ^ 31 - 1, -2 ^ 31, 1e300, -1e300}
  if withMinusOne then list[#list + 1] = -1 end
  return list
end

for _, c in ipairs({list, combo}) do
  c.ClearLines()
  c.AddLine('a')
  c.AddLine('b')
  c.SelectLine(1, false)
  for _, i in ipairs(bad(2, true)) do
    local what = tostring(i)
    eq(tostring(c.GetLine(i)), '', 'GetLine ' .. what)
    c.SetLine(i, 'x')
    c.RemoveLine(i)
    eq(c.EnumLines(), 2, 'lines after ' .. what)
    eq(tostring(c.GetLine(0)) .. tostring(c.GetLine(1)), 'ab', 'texts after ' .. what)
  end
  for _, i in ipairs(bad(2, false)) do
    c.SelectLine(i, false)
    eq(c.GetSelectedLine(), 1, 'SelectLine ' .. tostring(i))
  end
end

eq(tabs.GetSelectedPanel(), 0)
for _, i in ipairs(bad(2, true)) do
  tabs.SelectPanel(i)
  eq(tabs.GetSelectedPanel(), 0, 'SelectPanel ' .. tostring(i))
  eq(tabs.GetPanelContent(i), nil, 'GetPanelContent ' .. tostring(i))
end

tab.SelectRow(1)
local size = tab.GetCellsCount()
for _, i in ipairs(bad(2, true)) do
  tab.SelectRow(i)
  eq(tab.GetSelectedRow(), 1, 'SelectRow ' .. tostring(i))
  eq(tab.GetCell(i, 0), nil, 'GetCell row ' .. tostring(i))
  eq(tab.GetCell(0, i), nil, 'GetCell column ' .. tostring(i))
end
eq(tab.GetCellsCount().Y, size.Y)

edit.SetText('hello')
for _, i in ipairs(bad(5, true)) do
  edit.SelectText(i, i)
  edit.SelectText(0, i)
  edit.SelectText(i, 2)
  eq(tostring(edit.GetText()), 'hello', 'SelectText ' .. tostring(i))
end

local nan = 0 / 0
for _, call in ipairs({
  function() list.GetLine(nan) end, function() list.SetLine(nan, 'x') end, function() combo.RemoveLine(nan) end,
  function() combo.SelectLine(nan, false) end, function() tabs.SelectPanel(nan) end,
  function() tab.SelectRow(nan) end, function() tab.GetCell(0, nan) end, function() edit.SelectText(0, nan) end,
}) do
  expect_report('is nan', call)
end
eq(tostring(list.GetLine(0)) .. tostring(list.GetLine(1)), 'ab', 'lines after NaN')
eq(combo.GetSelectedLine(), 1, 'selection after NaN')
eq(tab.GetSelectedRow(), 1, 'row after NaN')
eq(tostring(edit.GetText()), 'hello', 'text after NaN')

-- The radio group: huge numbers land on the ring, no report.
local r = window('controls')
local radio = __cast(r.GetWidget('radio').get(), G.CRadioButtonGroupWidget)
for _, i in ipairs(bad(3, true)) do
  radio.Check(i)
  local checked = radio.GetChecked()
  eq(checked >= -1 and checked <= 2, true, 'radio ' .. tostring(i))
end
expect_report("is nan; 'int' takes only finite numbers.", function() radio.Check(0 / 0) end)
frames(1)
test.root.RemoveChildWindow()
frames(1)
