-- Check box, radio group, scroll bar and slider: values and the actions the
-- window's hook sees.
local G = vorn.gui
local seen = {}
Suite = {OnAction = function(window, action, sender)
  seen[#seen + 1] = tostring(action) .. '/' .. tostring(sender.GetId())
end}
local function last() return seen[#seen] end

local w = window('controls')
local check = __cast(w.GetWidget('check').get(), G.CCheckboxWidget)
local radio = __cast(w.GetWidget('radio').get(), G.CRadioButtonGroupWidget)
local scroll = __cast(w.GetWidget('scroll').get(), G.CScrollWidget)
local slider = __cast(w.GetWidget('slider').get(), G.CSliderWidget)
frames(1)

-- Check box.
check.Check(true, true)
eq(check.IsChecked(), true)
eq(last(), 'check_changed/check')
check.SetUnspecifiedState()
eq(check.IsChecked(), false, 'unspecified is not checked')
seen = {}
check.Check(false, false)
eq(#seen, 0, 'no notification asked')
check.OnCheckChanged()
eq(last(), 'check_changed/check')
eq(__const(check).IsChecked(), false)
expect_report(' const', function() __const(check).Check(true, true) end)
__const(check, false)
-- A click on the box checks it.
local at = check.GetAbsPos(true)
click(at.X + 4, at.Y + 4)
frames(1)
eq(check.IsChecked(), true, 'clicked box')

-- Radio group: the index is taken on a ring of the buttons and none.
seen = {}
radio.Check(1)
eq(radio.GetChecked(), 1)
eq(last(), 'change_checked/radio')
radio.Check(-1)
eq(radio.GetChecked(), -1, 'none')
radio.Check(-2)
eq(radio.GetChecked(), 2, 'the last button')
radio.Check(4)
eq(radio.GetChecked(), 0, 'the first button after none')
seen = {}
radio.OnChangeChecked()
eq(last(), 'change_checked/radio')

-- Scroll bar.
scroll.SetMaxValue(10)
scroll.SetPageSize(4)
seen = {}
scroll.SetValue(3)
eq(scroll.GetValue(), 3)
eq(scroll.GetMaxValue(), 10)
eq(scroll.GetPageSize(), 4)
eq(last(), 'value_changed/scroll')
scroll.SetValue(100)
near(scroll.GetValue(), 6, 1e-4, 'kept within max - page')
seen = {}
scroll.OnValueChanged()
eq(last(), 'value_changed/scroll')
local cs = __const(scroll)
eq(cs.GetValue() + cs.GetMaxValue() + cs.GetPageSize(), 20)
expect_report(' const', function() cs.SetValue(1) end)
__const(scroll, false)

-- Slider.
seen = {}
slider.SetValue(0.25, true)
near(slider.GetValue(), 0.25)
eq(last(), 'value_changed/slider')
seen = {}
slider.SetValue(0.5, false)
eq(#seen, 0)
slider.OnValueChanged()
eq(last(), 'value_changed/slider')
near(__const(slider).GetValue(), 0.5)
expect_report(' const', function() __const(slider).SetValue(1, false) end)
__const(slider, false)

test.root.RemoveChildWindow()
frames(1)
