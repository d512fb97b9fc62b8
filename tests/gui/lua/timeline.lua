-- The time line: frames, bars, key points, spans, iterators and the pair.
local G = vorn.gui
local T = G.CTimeLineWidget
Suite = {OnAction = function() end}

local w = window('editor')
local tl = __cast(w.GetWidget('timeline').get(), T)
frames(1)

eq(tl.GetFramesPerSecond(), 25)
eq(tl.GetTotalFrames(), 100)
tl.SetDraggable(false)
eq(tl.IsDraggable(), false)
tl.SetCurrentFrame(7, false)
eq(tl.GetCurrentFrame(), 7)
eq(tl.FrameToTime(25), 1000)
eq(tl.TimeToFrame(1000), 25)
eq(tl.GetFrameByPos(tl.GetPosByFrame(10)), 10)

local bar = tl.AddAnimationBar('first', 11)
local other = tl.AddAnimationBar('second', 12)
eq(tl.EnumAnimationBars(), 2)
eq(bar.GetUserData(), 11)
eq(tl.GetAnimationBarByUserData(12).GetUserData(), 12)
eq(tl.GetAnimationBarByUserData(5), nil)
local a = bar.InsertKeyPoint(10, false, 1)
local b = bar.InsertKeyPoint(30, true, 2)
local c = bar.InsertKeyPoint(20, false, 3)
eq(bar.EnumKeyPoints(), 3)
eq(bar.GetKeyPointByFrame(20).GetFrame(), 20)
eq(bar.GetNearestKeyPointByFrame(26).GetFrame(), 20, "the last one at or before")
eq(bar.GetNearestKeyPointByFrame(1), nil)
eq(bar.GetKeyPointByFrame(21), nil)
eq(bar.IsKeyPointSelected(), false)
eq(bar.GetSelectedKeyPoint(), nil)
eq(tl.GetSelectedAnimation(), nil)
c.SetInterpolate(true)
eq(c.IsInterpolate(), true)
b.SetLock(true)
eq(b.IsLock(), true)
a.SetFrame(5, false)
eq(a.GetFrame(), 5)
eq(a.IsSelected(), false)
c.SetState(1)
c.AddStateImage(1, 'bar')
c.ClearStates()

-- Iterators, plain and const.
local function walk(it, f)
  local out = {}
  while not it.IsEnd() do out[#out + 1] = f(it.Get()) it.Next() end
  return table.concat(out, ',')
end
eq(walk(bar.GetKeyPoints(), function(k) return k.GetFrame() end), '5,20,30')
eq(walk(bar.GetAnimations(), function(s) return s.GetLeft().GetFrame() .. '-' .. s.GetRight().GetFrame() end),
   '5-20,20-30')
eq(walk(tl.GetAnimationBars(), function(p) return p.first.GetUserData() .. ':' .. tostring(p.second.GetText()) end),
   '11:first,12:second', 'the pair: first the bar, second its label')
eq(__get_typeex(__const(bar).GetKeyPoints()), 'vorn.gui.CTimeLineWidget.ConstKeyPointIteratorT owned')
eq(__get_typeex(__const(bar).GetAnimations()), 'vorn.gui.CTimeLineWidget.ConstAnimationIteratorT owned')
__const(bar, false)
eq(__get_typeex(__const(tl).GetAnimationBars()), 'vorn.gui.CTimeLineWidget.ConstAnimationBarIteratorT owned')
__const(tl, false)
local span = bar.GetAnimations().Get()
span.SetAssigned(true)

-- Const iterators give const elements: the const forms work, others are refused.
local cit = __const(bar).GetKeyPoints()
__const(bar, false)
local first = cit.Get()
eq(first.GetFrame(), 5)
expect_report(' const', function() first.SetFrame(6, false) end)
eq(a.GetFrame(), 5)

-- Holders of the inner classes.
local held = T.CKeyPointWidgetPtrT(c)
eq(held.get().GetFrame(), 20)
local empty = T.CKeyPointWidgetPtrT(nil)
empty.swap(held)
eq(empty.GetFrame(), 20)
eq(held.get(), nil)
eq(T.CAnimationBarWidgetPtrT(bar).GetUserData(), 11)
eq(T.CAnimationWidgetPtrT(span).GetLeft().GetFrame(), 5)

eq(bar.RemoveKeyPoint(c), true)
eq(bar.RemoveKeyPoint(c), false)
bar.Clear()
eq(bar.EnumKeyPoints(), 0)
eq(tl.RemoveAnimationBar(other), true)
eq(tl.RemoveAnimationBar(other), false)
tl.SetScrollValue(false, 0)
eq(tl.GetScrollValue(false), 0)
tl.Clear()
eq(tl.EnumAnimationBars(), 0)
frames(1)
test.root.RemoveChildWindow()
frames(1)
