/*
 * Exercises the Lua bindings of the time line widget. The fixture loads one time line from XML at
 * 25 frames a second for 4 seconds (100 frames) with 2 pixels a frame. It adds the time line under
 * a Recorder parent that logs child actions and publishes it as test.timeLine. The tests call each
 * bound name and compare the printed results. They also check that scripts cannot construct the
 * widget or its key points. Finally they check that bars and key points Lua still holds stay
 * usable after the time line drops them or is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/TimeLineWidget.h"
#include "core/app/FrameworkPieces.h"
#include "gui/WidgetFactory.h"
#include "tests/controls/TimeLineFixture.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// A parent recording the time line's actions.
struct Recorder : gui::CWidget {
    Recorder() : CWidget(L"recorder", 0, 0) { SetSize(400, 300); }
    // Keeps every action name the time line sends up, so a test can compare the whole sequence, or
    // check that none arrived.
    void OnChildAction(const std::wstring& action, gui::CWidget*) override { actions.push_back(action); }
    std::vector<std::wstring> actions;
};

class TimeLineLua : public GuiLuaFixture {
protected:
    TimeLineLua() : parent(new Recorder)
    {
        // The factory must know the framework's widget creators before it is asked for
        // "time_line_widget" below.
        core::RegisterFrameworkWidgetCreators();
        const core::SettingsGroupPtr element =
            Parse(test::TimeLineXml("frames_per_second=\"25\" length=\"4\" step_line=\"2\" keypoint_image=\"bar\" "
                                    "anim_image_normal=\"bar\" anim_image_assigned=\"bar\""));
        const core::SettingsGroupPtr timeLineTemplates = Parse(test::kTimeLineTemplates);
        // The factory's pointer is a temporary. The intrusive timeLine pointer takes its own
        // reference before that temporary is released at the end of the statement.
        timeLine = dynamic_cast<gui::CTimeLineWidget*>(gui::WidgetFactory::Instance().Create(L"time_line_widget").get());
        timeLine->Load(*element, *timeLineTemplates);
        // As the parent, the Recorder receives the time line's OnChildAction calls.
        parent->AddWidget(timeLine);
        Publish("timeLine", timeLine.get());
    }
    ~TimeLineLua() override
    {
        // The time line is taken out of the parent, and Update runs, before the fixture and its
        // Lua state go.
        parent->RemoveAllWidgets();
        parent->Update();
    }

    boost::intrusive_ptr<Recorder> parent;
    gui::TimeLineWidgetPtr timeLine;
};

TEST_F(TimeLineLua, EveryPublishedNameAnswers)
{
    // add joins its arguments with spaces into one line of out. The expected text below is those
    // lines joined by newlines.
    Run(R"(
local G = vorn.gui
local T = G.CTimeLineWidget
local out = {}
local function add(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end out[#out + 1] = table.concat(t, ' ') end
for _, name in ipairs({'CAnimationBarWidget', 'CAnimationBarWidgetPtrT', 'CAnimationWidget', 'CAnimationWidgetPtrT',
                       'CKeyPointWidget', 'CKeyPointWidgetPtrT', 'AnimationBarIteratorT', 'ConstAnimationBarIteratorT',
                       'KeyPointIteratorT', 'ConstKeyPointIteratorT', 'AnimationIteratorT', 'ConstAnimationIteratorT'}) do
  add(name, T[name] ~= nil)
end
local tl = test.timeLine
add(tl.GetCurrentFrame(), tl.GetFramesPerSecond(), tl.GetTotalFrames(), tl.IsDraggable())
tl.SetDraggable(false)
tl.SetCurrentFrame(7, true)
add(tl.GetCurrentFrame(), tl.IsDraggable(), tl.FrameToTime(3), tl.TimeToFrame(1000), tl.GetFrameByPos(30),
    tl.GetPosByFrame(10))
local bar = tl.AddAnimationBar('first', 11)
local other = tl.AddAnimationBar('second', 12)
add(tl.EnumAnimationBars(), bar.GetUserData(), tl.GetAnimationBarByUserData(12).GetUserData(),
    tl.GetAnimationBarByUserData(5))
local a = bar.InsertKeyPoint(10, false, 1)
local b = bar.InsertKeyPoint(30, true, 2)
local c = bar.InsertKeyPoint(20, false, 3)
add(bar.EnumKeyPoints(), bar.GetKeyPointByFrame(20).GetFrame(), bar.GetNearestKeyPointByFrame(25).GetFrame(),
    bar.GetKeyPointByFrame(21), bar.IsKeyPointSelected(), bar.GetSelectedKeyPoint(), bar.GetSelectedAnimation(),
    tl.GetSelectedKeyPoint(), tl.GetSelectedAnimation())
c.SetInterpolate(true)
b.SetLock(true)
b.SetFrame(40, false)
a.SetFrame(5, false)
c.SetState(1)
c.AddStateImage(1, 'bar')
c.AddStateImage(2, 'nothing')
c.ClearStates()
add(c.IsInterpolate(), b.IsLock(), b.GetFrame(), a.GetFrame(), a.IsSelected())
local frames = {}
local it = bar.GetKeyPoints()
while not it.IsEnd() do frames[#frames + 1] = it.Get().GetFrame() it.Next() end
add(table.concat(frames, ','))
local spans = {}
local sit = bar.GetAnimations()
while not sit.IsEnd() do
  local span = sit.Get()
  spans[#spans + 1] = span.GetLeft().GetFrame() .. '-' .. span.GetRight().GetFrame()
  sit.Next()
end
add(table.concat(spans, ','))
local span = bar.GetAnimations().Get()
span.SetAssigned(true)
add(span.GetLeft().IsInterpolate())
local names = {}
local bit = tl.GetAnimationBars()
while not bit.IsEnd() do
  local pair = bit.Get()
  names[#names + 1] = pair.first.GetUserData() .. ':' .. tostring(pair.second.GetText())
  bit.Next()
end
add(table.concat(names, ','))
add(bar.RemoveKeyPoint(c), bar.RemoveKeyPoint(c), bar.EnumKeyPoints())
bar.Clear()
add(bar.EnumKeyPoints(), tl.RemoveAnimationBar(other), tl.RemoveAnimationBar(other), tl.EnumAnimationBars())
tl.SetScrollValue(false, 3)
add(tl.GetScrollValue(false), tl.GetScrollValue(true))
tl.Clear()
add(tl.EnumAnimationBars())
result = table.concat(out, '\n')
)");
    // Worked numbers: 100 total frames = 25 × 4. FrameToTime(3) = 3 × 1000 / 25 = 120 ms.
    // GetFrameByPos(30) = (30 − 20) / 2 = 5. GetPosByFrame(10) = 20 + 2 × 10 = 40. The locked b
    // ignores SetFrame(40) and stays at 30, while a moves to 5, giving frames 5,20,30. The second
    // RemoveKeyPoint(c) and the second RemoveAnimationBar(other) give false.
    EXPECT_EQ(Eval("result"),
              "CAnimationBarWidget true\nCAnimationBarWidgetPtrT true\nCAnimationWidget true\n"
              "CAnimationWidgetPtrT true\nCKeyPointWidget true\nCKeyPointWidgetPtrT true\n"
              "AnimationBarIteratorT true\nConstAnimationBarIteratorT true\nKeyPointIteratorT true\n"
              "ConstKeyPointIteratorT true\nAnimationIteratorT true\nConstAnimationIteratorT true\n"
              "0 25 100 true\n"
              "7 false 120 25 5 40\n"
              "2 11 12 nil\n"
              "3 20 20 nil false nil nil nil nil\n"
              "true true 30 5 false\n"
              "5,20,30\n"
              "5-20,20-30\n"
              "true\n"
              "11:first,12:second\n"
              "true false 2\n"
              "0 true false 1\n"
              "0 0\n"
              "0");
    // The one action is the value_changed from SetCurrentFrame(7, true); the key point SetFrame
    // calls pass false and report nothing.
    EXPECT_EQ(parent->actions, std::vector<std::wstring>{L"value_changed"});
    EXPECT_EQ(Errors(), "");
}

TEST_F(TimeLineLua, TheTimeLineCannotBeMadeFromLua)
{
    // Run returns false when the chunk raises, and each failure adds one error, so two are taken.
    EXPECT_FALSE(state->Run("local t = vorn.gui.CTimeLineWidget()"));
    EXPECT_FALSE(state->Run("local k = vorn.gui.CTimeLineWidget.CKeyPointWidget()"));
    EXPECT_EQ(TakeErrors().size(), 2u);
}

TEST_F(TimeLineLua, HeldBarsAndKeyPointsOutliveTheirRemoval)
{
    Run(R"(
local tl = test.timeLine
removed = tl.AddAnimationBar('removed', 1)
removed.InsertKeyPoint(3, false, 0)
tl.RemoveAnimationBar(removed)
cleared = tl.AddAnimationBar('cleared', 2)
point = cleared.InsertKeyPoint(4, false, 0)
loose = cleared.InsertKeyPoint(8, false, 0)
cleared.RemoveKeyPoint(loose)
tl.Clear()
last = tl.AddAnimationBar('last', 3)
)");
    // Garbage collection and the parent's update run here, so anything held only by the time line
    // would now be gone; Lua's references must keep the bars and points alive.
    Collect();
    parent->Update();
    // The removed bar keeps its one key point and still accepts a new one.
    EXPECT_EQ(Eval("removed.EnumKeyPoints() .. ' ' .. removed.InsertKeyPoint(9, true, 1).GetFrame()"), "1 9");
    // Clear emptied the bar, yet the points Lua holds keep their frames, 4 and 8.
    EXPECT_EQ(Eval("cleared.EnumKeyPoints() .. ' ' .. point.GetFrame() .. ' ' .. loose.GetFrame()"), "0 4 8");
    Run("loose.SetFrame(12, true) point.SetFrame(13, true)");
    EXPECT_EQ(Eval("loose.GetFrame() .. ' ' .. point.GetFrame()"), "12 13");
    // The time line itself goes.
    parent->RemoveAllWidgets();
    parent->Update();
    // With the parent's and the fixture's references dropped and Lua collected, the bar is held
    // only by the global last.
    timeLine = nullptr;
    Collect();
    EXPECT_EQ(Eval("last.InsertKeyPoint(1, false, 0).GetFrame() .. ' ' .. last.EnumKeyPoints()"), "1 1");
    Run("last.InsertKeyPoint(2, false, 0).SetFrame(3, true)");
    EXPECT_EQ(Eval("last.GetUserData()"), "3");
    // Detached bars and points report nothing, even for SetFrame with true.
    EXPECT_EQ(parent->actions, std::vector<std::wstring>{});
    EXPECT_EQ(Errors(), "");
}

}  // namespace
