-- Virtual operations reached through the base's binding, and every widget
-- made with nil fonts and scroll bars: added, drawn, removed and collected
-- (the sanitizer's leak check counts what is left).
local G = vorn.gui
local M = vorn.misc
local seen = {}
Suite = {OnAction = function(window, action, sender)
  seen[#seen + 1] = tostring(action) .. '/' .. tostring(sender.GetId())
end}
local w = window('controls')
local check = __cast(w.GetWidget('check').get(), G.CCheckboxWidget)
local radio = __cast(w.GetWidget('radio').get(), G.CRadioButtonGroupWidget)
frames(1)

-- The mouse handler is the box's own: a press toggles it.
check.Check(false, false)
seen = {}
eq(check.OnMouseDown(M.IntVector(2, 2), G.CBaseWidget.LeftButton, 0, false), true)
eq(check.IsChecked(), true, 'OnMouseDown reached the check box')
eq(seen[#seen], 'check_changed/check')
-- The group's OnChildAction is its own: actions end there.
seen = {}
radio.OnChildAction('probe', check)
eq(#seen, 0, 'the group keeps its children\'s actions')
check.OnChildAction('probe', check)
eq(seen[1], 'probe/check', 'a box passes them on')
-- Load is the control's own.
local loose = G.CCheckboxWidget(vorn.graphics.CImage('bar'), vorn.graphics.CImage('bar'), nil, '', 'l', 0, 0)
loose.Load(test.windows['loose_check'], test.templates)
eq(loose.IsChecked(), true, 'Load reached the check box')
eq(tostring(loose.GetId()), 'loose_check')

-- Every constructor with nil for fonts and the list's scroll bar.
local img = vorn.graphics.CImage('bar')
local function made()
  return {
    G.CListWidgetPtrT(G.CListWidget(img, nil, nil, 'l', 0, 0)),
    G.CScrollWidgetPtrT(G.CScrollWidget(img, img, img, img, false, 's', 0, 0)),
    G.CComboBoxWidgetPtrT(G.CComboBoxWidget('c', 0, 0)),
    G.CCheckboxWidgetPtrT(G.CCheckboxWidget(img, img, nil, 'text', 'cb', 0, 0)),
    G.CRadioButtonGroupWidgetPtrT(G.CRadioButtonGroupWidget('a', 'b', nil, 'r', 0, 0)),
    G.CSliderWidgetPtrT(G.CSliderWidget(img, img, 'sl', 0, 0)),
    G.CTabWidgetPtrT(G.CTabWidget('t', 0, 0)),
    G.CEditWidgetPtrT(G.CEditWidget(img, img, 'text', nil, G.FloatInsets(), 'e', 0, 0)),
    G.CTableWidgetPtrT(G.CTableWidget('tb', 0, 0)),
    G.CTreeWidgetPtrT(G.CTreeWidget()),
    G.CWidgetPtrT(G.CLuaWidget('lw', 0, 0)),
    G.CWidgetPtrT(G.CTransformationWidget()),
    G.CWidgetPtrT(G.CTransformationWidget('tw')),
    G.CSMTPClientPtrT(G.CSMTPClient('smtp')),
    G.CSocketHTTPClientPtrT(G.CSocketHTTPClient('http', false)),
    G.CWinHTTPClientPtrT(G.CWinHTTPClient('win', false)),
  }
end
local holders = made()
for _, held in ipairs(holders) do w.AddWidget(held) end
frames(2)
for i, held in ipairs(holders) do
  eq(w.RemoveWidget(held), true, 'removed ' .. i)
end
frames(1)
holders = nil
collectgarbage()
collectgarbage()
-- Made, dropped unadded, collected.
made()
collectgarbage()
collectgarbage()
test.root.RemoveChildWindow()
frames(1)
