/*
 * Tests the time line widget through the TimeLineTest fixture. It covers loading from XML with
 * unusable numbers or missing panels, and the layout of panels and scroll bars. It also covers
 * frame, time and pixel conversions, key point order and the spans between neighbours, and mouse
 * drags on bars and the scale. The remaining tests check the actions sent to the parent and the
 * behaviour of bars and key points that outlive their time line. Most tests use 10 frames a second
 * for 10 seconds at 4 pixels a frame, so frame f is at root x = 80 + 4 f.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/BadCast.h"
#include "platform/system/Text.h"
#include "tests/controls/TimeLineFixture.h"

namespace vorn::test {
namespace {

using namespace gui;
using Vec = misc::Vector<float>;

// Formats a widget as "x,y wxh". %g prints whole numbers without decimals. Adding 0.0 turns a
// negative zero offset into +0.0, so it prints as 0 and not -0.
std::string Describe(const CBaseWidget& widget)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", widget.GetOffset().X + 0.0, widget.GetOffset().Y + 0.0,
                  double(widget.GetSize().X), double(widget.GetSize().Y));
    return text;
}

}  // namespace

// Empty attributes give 10 fps, but a zero or empty fps gives 20, and only a negative one warns. 3
// seconds at 20 fps are 60 frames. A zero, NaN or negative step becomes 5 with one warning. 25 × 8
// = 200. 2000000 × 2000000 overflows int, so the total saturates at INT_MAX.
TEST_F(TimeLineTest, LoadReadsItsNumbersAndMendsTheUnusable)
{
    struct Case {
        const char* attributes;
        int fps;
        int totalFrames;
        float stepLine;
        size_t warnings;
    };
    const Case cases[] = {
        {"", 10, 0, 5, 0},
        {"frames_per_second=\"0\" length=\"3\"", 20, 60, 5, 0},
        {"frames_per_second=\"\" length=\"3\"", 20, 60, 5, 0},
        {"frames_per_second=\"-5\" length=\"3\"", 20, 60, 5, 1},
        {"frames_per_second=\"30\" length=\"\"", 30, 0, 5, 0},
        {"step_line=\"0\"", 10, 0, 5, 1},
        {"step_line=\"nan\"", 10, 0, 5, 1},
        {"step_line=\"-2\"", 10, 0, 5, 1},
        {"step_line=\"2.5\" frames_per_second=\"25\" length=\"8\"", 25, 200, 2.5f, 0},
        {"frames_per_second=\"2000000\" length=\"2000000\"", 2000000, INT_MAX, 5, 0},
    };
    for (const Case& c : cases) {
        // The log is emptied per case so only that case's warnings are counted.
        app.ClearLog();
        TimeLineWidgetPtr timeLine = MakeTimeLine(c.attributes);
        EXPECT_EQ(timeLine->GetFramesPerSecond(), c.fps) << c.attributes;
        EXPECT_EQ(timeLine->GetTotalFrames(), c.totalFrames) << c.attributes;
        EXPECT_FLOAT_EQ(timeLine->GetStepLine(), c.stepLine) << c.attributes;
        EXPECT_EQ(TakeLog().size(), c.warnings) << c.attributes;
        // Whatever was mended, the loaded time line still accepts bars.
        EXPECT_NE(timeLine->AddAnimationBar(L"x", 0), nullptr) << c.attributes;
        root->RemoveAllWidgets();
    }
}

TEST_F(TimeLineTest, AMissingPanelGivesOneErrorAndAnInertTimeLine)
{
    // Each required child, left out in turn, gives exactly one log line naming the element id "tl"
    // and the missing id. The time line then refuses bars, keeps its scroll at 0, and still gets
    // through a frame and a click.
    for (const char* id : {"button_close", "panel_labels", "panel_main", "panel_scale", "panel_animations"}) {
        app.ClearLog();
        TimeLineWidgetPtr timeLine = MakeTimeLine("frames_per_second=\"10\" length=\"10\"", id);
        const std::vector<std::wstring> log = TakeLog();
        ASSERT_EQ(log.size(), 1u) << id;
        EXPECT_NE(log[0].find(L"\"tl\""), std::wstring::npos) << platform::WideToUtf8(log[0]);
        EXPECT_NE(log[0].find(platform::Utf8ToWide(id)), std::wstring::npos) << platform::WideToUtf8(log[0]);
        EXPECT_EQ(timeLine->AddAnimationBar(L"x", 1), nullptr) << id;
        EXPECT_EQ(timeLine->EnumAnimationBars(), 0u);
        timeLine->Clear();
        timeLine->SetScrollValue(true, 3);
        EXPECT_EQ(timeLine->GetScrollValue(true), 0);
        Frame(10);
        Click(100, 50);
        root->RemoveAllWidgets();
    }
    app.ClearLog();
    // Without panel_main, the panels nested inside it in the XML are missing too, and the single
    // log line lists all three.
    MakeTimeLine("", "panel_main");
    const std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"panel_main, panel_scale, panel_animations"), std::wstring::npos)
        << platform::WideToUtf8(log[0]);
}

TEST_F(TimeLineTest, LettersForANumberFailTheLoad)
{
    const core::SettingsGroupPtr element = Parse(TimeLineXml("length=\"abc\""));
    TimeLineWidgetPtr timeLine(new CTimeLineWidget(L"", 0, 10, 5));
    // Letters in a number throw BadCast out of Load rather than being mended, and the time line is
    // left refusing bars.
    EXPECT_THROW(timeLine->Load(*element, TimeLineTemplates()), core::BadCast);
    EXPECT_EQ(timeLine->AddAnimationBar(L"x", 0), nullptr);
}

TEST_F(TimeLineTest, LayoutFitsThePanelsAroundTheCloseButtonAndScrollBars)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    const auto find = [&timeLine](const wchar_t* id) { return Describe(*timeLine->GetWidget(id, true)); };
    // Close button at 400 − 16 = 384. The vertical scroll bar starts under the 30-high scale and
    // is 200 − 30 − 16 = 154 high. The horizontal scroll bar is 400 − 60 − 16 = 324 wide.
    EXPECT_EQ(find(L"button_close"), "384,0 16x16");
    EXPECT_EQ(Describe(*timeLine->GetScroll(true)), "384,30 16x154");
    EXPECT_EQ(Describe(*timeLine->GetScroll(false)), "60,184 324x16");
    EXPECT_EQ(find(L"panel_main"), "60,0 324x184");
    EXPECT_EQ(find(L"panel_scale"), "0,0 324x30");
    EXPECT_EQ(find(L"panel_animations"), "0,30 324x154");
    EXPECT_EQ(find(L"panel_labels"), "0,30 60x154");
    // The scale bar is 20 + 4 × 100 = 420 wide; the bars and labels containers have no height
    // before any bar is added.
    EXPECT_EQ(Describe(*timeLine->GetScaleBar()), "0,0 420x30");
    EXPECT_EQ(Describe(*timeLine->GetBarsContainer()), "0,0 420x0");
    EXPECT_EQ(Describe(*timeLine->GetLabelsContainer()), "0,0 60x0");
    const ScrollWidgetPtr& horizontal = timeLine->GetScroll(false);
    // The horizontal maximum 105 is the 420 pixels over 4 pixels a frame, and the page 81 is 324 /
    // 4.
    EXPECT_FLOAT_EQ(horizontal->GetMaxValue(), 105);
    EXPECT_FLOAT_EQ(horizontal->GetButtonStep(), 5.25f);
    EXPECT_FLOAT_EQ(horizontal->GetPageSize(), 81);
    EXPECT_FLOAT_EQ(timeLine->GetScroll(true)->GetMaxValue(), 1);
    // The page covers every bar: without bars, the scroll bar's least maximum.
    EXPECT_FLOAT_EQ(timeLine->GetScroll(true)->GetPageSize(), 1);

    // Bars stack down the container 20 pixels apart, and the vertical maximum grows by 20 with
    // each bar.
    Bar* first = timeLine->AddAnimationBar(L"one", 1);
    Bar* second = timeLine->AddAnimationBar(L"two", 2);
    EXPECT_EQ(Describe(*first), "0,0 420x20");
    EXPECT_EQ(Describe(*second), "0,20 420x20");
    EXPECT_EQ(Describe(*timeLine->GetBarsContainer()), "0,0 420x40");
    EXPECT_EQ(Describe(*timeLine->GetLabelsContainer()), "0,0 60x40");
    EXPECT_FLOAT_EQ(timeLine->GetScroll(true)->GetMaxValue(), 40);
    EXPECT_FLOAT_EQ(timeLine->GetScroll(true)->GetButtonStep(), 20);

    // A horizontal value of 21 moves the scale and bars 21 × 4 = 84 pixels left; the first visible
    // frame is 21 − 20 / 4 = 16.
    timeLine->SetScrollValue(false, 21);
    EXPECT_FLOAT_EQ(timeLine->GetScaleBar()->GetOffset().X, -84);
    EXPECT_FLOAT_EQ(timeLine->GetBarsContainer()->GetOffset().X, -84);
    EXPECT_EQ(timeLine->GetScaleBar()->GetDrawer()->GetFirstVisibleFrame(), 16);
    for (int i = 3; i < 12; ++i) timeLine->AddAnimationBar(L"more", i);
    EXPECT_FLOAT_EQ(timeLine->GetScroll(true)->GetPageSize(), 154);
    // The vertical value moves the bars and labels containers up by 20 pixels, while each bar
    // keeps its own offset within its container.
    timeLine->SetScrollValue(true, 20);
    EXPECT_FLOAT_EQ(timeLine->GetBarsContainer()->GetOffset().Y, -20);
    EXPECT_FLOAT_EQ(timeLine->GetLabelsContainer()->GetOffset().Y, -20);
    EXPECT_FLOAT_EQ(second->GetOffset().Y, 20);
    // Adding a bar resets the vertical value to 0 but leaves the horizontal one.
    timeLine->AddAnimationBar(L"three", 3);
    EXPECT_FLOAT_EQ(timeLine->GetScrollValue(true), 0);
    EXPECT_FLOAT_EQ(timeLine->GetScrollValue(false), 21);
}

TEST_F(TimeLineTest, ConversionsTruncateAndSaturate)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine("frames_per_second=\"30\" length=\"10\" step_line=\"4\"");
    // At 30 fps, 3 frames come out as 99 ms, not the exact 100.
    EXPECT_EQ(timeLine->FrameToTime(3), 99);
    EXPECT_EQ(timeLine->TimeToFrame(1000), 30);
    // -1 ms × 30 / 1000 truncates toward zero, giving 0; -100 ms gives exactly -3.
    EXPECT_EQ(timeLine->TimeToFrame(-1), 0);
    EXPECT_EQ(timeLine->TimeToFrame(-100), -3);
    EXPECT_EQ(timeLine->FrameToTime(INT_MAX), INT_MAX);
    EXPECT_EQ(timeLine->FrameToTime(INT_MIN), INT_MIN);
    // INT_MAX ms × 30 / 1000 = 64424509.4, truncated.
    EXPECT_EQ(timeLine->TimeToFrame(INT_MAX), 64424509);
    // (30 − 20) / 4 = 2.5 gives 2; (17 − 20) / 4 = -0.75 gives 0; (12 − 20) / 4 = -2. Positions
    // beyond int range saturate, and NaN gives 0.
    EXPECT_EQ(timeLine->GetFrameByPos(30), 2);
    EXPECT_EQ(timeLine->GetFrameByPos(17), 0);
    EXPECT_EQ(timeLine->GetFrameByPos(12), -2);
    EXPECT_EQ(timeLine->GetFrameByPos(1e30f), INT_MAX);
    EXPECT_EQ(timeLine->GetFrameByPos(-1e30f), INT_MIN);
    EXPECT_EQ(timeLine->GetFrameByPos(NAN), 0);
    EXPECT_FLOAT_EQ(timeLine->GetPosByFrame(10), 60);
    // The current frame is not clamped to the time line's frames, and a frame update still runs
    // with it at INT_MAX.
    timeLine->SetCurrentFrame(-7, false);
    EXPECT_EQ(timeLine->GetCurrentFrame(), -7);
    timeLine->SetCurrentFrame(INT_MAX, false);
    EXPECT_EQ(timeLine->GetCurrentFrame(), INT_MAX);
    Frame(10);
}

TEST_F(TimeLineTest, KeyPointsKeepFrameOrderWithSpansBetweenNeighbours)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 7);
    // Key points inserted out of order are kept sorted by frame. A span joins each pair of
    // neighbours, and each point's value is twice its frame.
    for (int frame : {10, 30, 20}) bar->InsertKeyPoint(frame, false, frame * 2);
    EXPECT_EQ(Frames(*bar), "10,20,30");
    EXPECT_EQ(Spans(*bar), "10-20,20-30");
    bar->InsertKeyPoint(5, false, 0);
    bar->InsertKeyPoint(40, false, 0);
    EXPECT_EQ(Frames(*bar), "5,10,20,30,40");
    EXPECT_EQ(Spans(*bar), "5-10,10-20,20-30,30-40");
    EXPECT_EQ(bar->EnumKeyPoints(), 5u);
    std::string layers;
    for (const auto& span : bar->GetAnimationList()) layers += std::to_string(span->GetLayer()) + " ";
    for (const auto& keyPoint : bar->GetKeyPointList()) layers += std::to_string(keyPoint->GetLayer()) + " ";
    // Spans take layers from 100 and key points from 200, each counting up in frame order.
    EXPECT_EQ(layers, "100 101 102 103 200 201 202 203 204 ");

    KeyPoint* twenty = bar->GetKeyPointByFrame(20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(twenty->GetValue(), 40);
    // Inserting at a taken frame returns the point already there, unchanged: its interpolation
    // stays off and its value stays 40.
    EXPECT_EQ(bar->InsertKeyPoint(20, true, 99), twenty);
    EXPECT_FALSE(twenty->IsInterpolate());
    EXPECT_EQ(twenty->GetValue(), 40);
    EXPECT_EQ(bar->EnumKeyPoints(), 5u);
    EXPECT_EQ(bar->GetKeyPointByFrame(21), nullptr);
    EXPECT_EQ(bar->GetUserData(), 7);
    EXPECT_EQ(timeLine->GetAnimationBarByUserData(7), bar);
    EXPECT_EQ(timeLine->GetAnimationBarByUserData(8), nullptr);
}

TEST_F(TimeLineTest, NearestKeyPointIsTheLastNotAfterTheFrame)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    EXPECT_EQ(bar->GetNearestKeyPointByFrame(5), nullptr);
    for (int frame : {10, 20, 30}) bar->InsertKeyPoint(frame, false, 0);
    struct Case {
        int frame;
        int nearest;
    };
    // The nearest point is the last at or before the frame; before the first one there is none,
    // shown as -1.
    const Case cases[] = {{9, -1}, {10, 10}, {15, 10}, {20, 20}, {29, 20}, {30, 30}, {1000, 30}};
    for (const Case& c : cases) {
        const KeyPoint* found = bar->GetNearestKeyPointByFrame(c.frame);
        EXPECT_EQ(found ? found->GetFrame() : -1, c.nearest) << c.frame;
    }
}

TEST_F(TimeLineTest, RemovingAKeyPointJoinsOrDropsItsSpans)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    struct Case {
        std::vector<int> frames;
        int removed;
        const char* keyPoints;
        const char* spans;
    };
    // Removing a middle point joins its two spans into one. Removing an end point drops its one
    // span, and removing the only point leaves no spans.
    const Case cases[] = {
        {{10, 20, 30}, 20, "10,30", "10-30"}, {{10, 20, 30}, 10, "20,30", "20-30"},
        {{10, 20, 30}, 30, "10,20", "10-20"}, {{10}, 10, "", ""},
        {{10, 20}, 10, "20", ""},
    };
    for (const Case& c : cases) {
        Bar* bar = timeLine->AddAnimationBar(L"bar", 0);
        for (int frame : c.frames) bar->InsertKeyPoint(frame, false, 0);
        KeyPoint* removed = bar->GetKeyPointByFrame(c.removed);
        const size_t children = bar->GetChildWidgets().size();
        EXPECT_TRUE(bar->RemoveKeyPoint(removed));
        // A second removal of the same point finds nothing and gives false.
        EXPECT_FALSE(bar->RemoveKeyPoint(removed));
        EXPECT_EQ(Frames(*bar), c.keyPoints) << c.removed;
        EXPECT_EQ(Spans(*bar), c.spans) << c.removed;
        Frame(0);
        // The removed widgets leave the bar's children only after a frame update.
        EXPECT_LT(bar->GetChildWidgets().size(), children);
        EXPECT_TRUE(timeLine->RemoveAnimationBar(bar));
    }
    Bar* bar = timeLine->AddAnimationBar(L"bar", 0);
    Bar* other = timeLine->AddAnimationBar(L"other", 0);
    KeyPoint* foreign = other->InsertKeyPoint(3, false, 0);
    // A point of another bar and a null point are both refused.
    EXPECT_FALSE(bar->RemoveKeyPoint(foreign));
    EXPECT_FALSE(bar->RemoveKeyPoint(nullptr));
}

TEST_F(TimeLineTest, ALockedKeyPointIgnoresNewFrames)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    KeyPoint* keyPoint = bar->InsertKeyPoint(10, false, 0);
    TakeActions();
    keyPoint->SetLock(true);
    EXPECT_TRUE(keyPoint->IsLock());
    // A locked point keeps frame 10 and sends no action even when asked to report. Once unlocked,
    // the same call moves it and reports key_point_changed, prefixed with the time line's id.
    keyPoint->SetFrame(12, true);
    EXPECT_EQ(keyPoint->GetFrame(), 10);
    EXPECT_EQ(TakeActions(), Actions{});
    keyPoint->SetLock(false);
    keyPoint->SetFrame(12, true);
    EXPECT_EQ(keyPoint->GetFrame(), 12);
    EXPECT_EQ(TakeActions(), Actions{L"tl:key_point_changed"});
}

TEST_F(TimeLineTest, InterpolationShowsTheAssignedPictureWithinOneUpdate)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    KeyPoint* left = bar->InsertKeyPoint(10, false, 0);
    bar->InsertKeyPoint(20, false, 0);
    // Children update before their parent: the spans follow placed key points one frame on.
    Frame(0);
    Frame(0);
    Span* span = bar->GetAnimationList().front().get();
    // In the bar, the span starts at 20 + 4 × 10 = 60 and is 10 frames × 4 = 40 wide. It is 10
    // high, like the normal picture.
    EXPECT_EQ(Describe(*span), "60,0 40x10");
    left->SetInterpolate(true);
    Frame(0);
    EXPECT_TRUE(span->IsAssigned());
    // Interpolating the left point makes the span assigned, so it takes the 16 x 6 assigned
    // picture and a height of 6.
    EXPECT_EQ(Describe(*span), "60,0 40x6");
    ASSERT_NE(span->GetStateImage(CButtonWidget::StateNormal), nullptr);
    EXPECT_EQ(span->GetStateImage(CButtonWidget::StateNormal)->GetImage().GetTextureSize(), misc::Vector<int>(16, 6));
    EXPECT_FALSE(span->GetStateImage(CButtonWidget::StateNormal)->HasFlags(CBaseWidget::FlagHidden));
    // Clearing the assigned flag on the span turns off its left point's interpolation, and the
    // span keeps the same two ends.
    span->SetAssigned(false);
    EXPECT_FALSE(left->IsInterpolate());
    EXPECT_EQ(span->GetLeft(), left);
    EXPECT_EQ(span->GetRight()->GetFrame(), 20);
}

TEST_F(TimeLineTest, DraggedKeyPointsStayBetweenTheirNeighbours)
{
    struct Case {
        std::vector<int> frames;
        int dragged;
        int modifiers;
        int lowest;
        int highest;
    };
    // Dragging far left and far right stops one frame past each neighbour, or at frames 0 and 99
    // at the ends. With Control the upper limit becomes 99 even for the middle point.
    const Case cases[] = {
        {{50}, 50, 0, 0, 99},
        {{10, 20, 30}, 20, 0, 11, 29},
        {{10, 20, 30}, 10, 0, 0, 19},
        {{10, 20, 30}, 30, 0, 21, 99},
        {{10, 20, 30}, 20, CBaseWidget::ControlPressed, 11, 99},
    };
    for (const Case& c : cases) {
        TimeLineWidgetPtr timeLine = MakeTimeLine();
        Bar* bar = timeLine->AddAnimationBar(L"one", 0);
        for (int frame : c.frames) bar->InsertKeyPoint(frame, false, 0);
        Frame(0);
        KeyPoint* keyPoint = bar->GetKeyPointByFrame(c.dragged);
        // Pressing selects the point in its bar and shows it pressed.
        Press(FrameX(c.dragged), BarY(0), c.modifiers);
        EXPECT_TRUE(keyPoint->IsSelected()) << c.dragged;
        EXPECT_EQ(bar->GetSelectedKeyPoint(), keyPoint);
        EXPECT_EQ(keyPoint->GetButtonState(), CButtonWidget::StatePressed);
        Drag(0, BarY(0));
        EXPECT_EQ(keyPoint->GetFrame(), c.lowest) << c.dragged;
        Drag(1000, BarY(0));
        EXPECT_EQ(keyPoint->GetFrame(), c.highest) << c.dragged;
        Release(1000, BarY(0));
        // After release, further moves no longer drag the point.
        Drag(FrameX(c.lowest), BarY(0));
        EXPECT_EQ(keyPoint->GetFrame(), c.highest) << "released";
        root->RemoveAllWidgets();
    }
}

TEST_F(TimeLineTest, ControlDragMovesTheLaterKeyPointsUpToTheNearestPredecessor)
{
    struct Case {
        int modifiers;
        const char* first;
        const char* second;
    };
    // First bar 10, 20, 30, 40; second bar 5, 24, 35. The leader 20 goes left
    // as far as it can: to 11 with its own bar only; with Alt the second
    // bar's 24 is stopped by 5 after 19 frames, so the group moves 1 frame less.
    const Case cases[] = {
        {CBaseWidget::ControlPressed, "10,11,21,31", "5,24,35"},
        {CBaseWidget::ControlPressed | CBaseWidget::AltPressed, "10,11,21,31", "5,15,26"},
    };
    for (const Case& c : cases) {
        TimeLineWidgetPtr timeLine = MakeTimeLine();
        Bar* first = timeLine->AddAnimationBar(L"one", 0);
        Bar* second = timeLine->AddAnimationBar(L"two", 1);
        for (int frame : {10, 20, 30, 40}) first->InsertKeyPoint(frame, false, 0);
        for (int frame : {5, 24, 35}) second->InsertKeyPoint(frame, false, 0);
        Frame(0);
        KeyPoint* leader = first->GetKeyPointByFrame(20);
        Press(FrameX(20), BarY(0), c.modifiers);
        Drag(0, BarY(0));
        Release(0, BarY(0));
        EXPECT_EQ(Frames(*first), c.first) << c.modifiers;
        EXPECT_EQ(Frames(*second), c.second) << c.modifiers;
        EXPECT_EQ(first->GetSelectedKeyPoint(), leader);
        EXPECT_TRUE(leader->GetButtonState() == CButtonWidget::StatePressed);
        EXPECT_EQ(second->GetSelectedKeyPoint(), nullptr);
        root->RemoveAllWidgets();
    }
    // The group may pass the end of the time line.
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    for (int frame : {10, 20, 90}) bar->InsertKeyPoint(frame, false, 0);
    Frame(0);
    Press(FrameX(20), BarY(0), CBaseWidget::ControlPressed);
    Drag(1000, BarY(0));
    // The leader is stopped at frame 99, a move of 79, and the later 90 moves the same 79 frames
    // to 169, past the end.
    EXPECT_EQ(Frames(*bar), "10,99,169");
}

TEST_F(TimeLineTest, EventsReachTheParentInOrder)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    bar->InsertKeyPoint(10, false, 0);
    bar->InsertKeyPoint(20, false, 0);
    Frame(0);
    TakeActions();
    // Pressing a point first sets the current frame, then selects it. The move to frame 12 reports
    // one change. One more pixel still truncates to frame 12 and reports nothing, and the release
    // ends the change.
    Press(FrameX(10), BarY(0));
    Drag(FrameX(12), BarY(0));
    Drag(FrameX(12) + 1, BarY(0));
    Release(FrameX(12), BarY(0));
    EXPECT_EQ(TakeActions(), (Actions{L"tl:value_changed", L"tl:key_point_selected", L"tl:key_point_changed",
                                      L"tl:key_point_changing_ended"}));
    // Dragging a point leaves the current frame at the pressed 10.
    EXPECT_EQ(timeLine->GetCurrentFrame(), 10);
    EXPECT_EQ(timeLine->GetSelectedKeyPoint(), bar->GetKeyPointByFrame(12));
    Frame(0);
    // A click between the points selects the span and clears the key point selection.
    Click(FrameX(15), BarY(0));
    EXPECT_EQ(TakeActions(), Actions{L"tl:animation_selected"});
    EXPECT_EQ(timeLine->GetSelectedAnimation(), bar->GetAnimationList().front().get());
    EXPECT_EQ(timeLine->GetSelectedKeyPoint(), nullptr);
    // A click on the scale at frame 30 sets the current frame. The thumb sits at 20 + 4 × 30 = 140
    // in the scale, less 4.
    Click(FrameX(30), 10);
    Frame(0);
    EXPECT_EQ(TakeActions(), Actions{L"tl:value_changed"});
    EXPECT_EQ(timeLine->GetCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(timeLine->GetScaleBar()->GetThumb()->GetOffset().X, 140 - 4);
    // Root point 392,8 lies on the 16-pixel close button at 384.
    Click(392, 8);
    EXPECT_EQ(TakeActions(), Actions{L"tl:timeline_close"});
    // Setting the frame without asking for a report sends nothing.
    timeLine->SetCurrentFrame(3, false);
    EXPECT_EQ(TakeActions(), Actions{});
}

TEST_F(TimeLineTest, ScaleClicksOutsideTheFramesTakeTheEnds)
{
    // 5 seconds at 10 fps give frames 0 to 49, so clicks left of frame 0 take 0 and clicks past 49
    // take 49.
    TimeLineWidgetPtr timeLine = MakeTimeLine("frames_per_second=\"10\" length=\"5\" step_line=\"4\"");
    struct Case {
        int x;
        int frame;
    };
    const Case cases[] = {{61, 0}, {FrameX(0) - 1, 0}, {FrameX(7), 7}, {FrameX(49), 49}, {FrameX(49) + 50, 49}};
    for (const Case& c : cases) {
        Click(c.x, 10);
        EXPECT_EQ(timeLine->GetCurrentFrame(), c.frame) << c.x;
    }
    // With the scale shifted 100 pixels (25 frames) left, a press at frame 0's root x picks frame
    // 25. Moving 40 pixels left picks 15, and after release moves no longer change the frame.
    timeLine->GetScaleBar()->SetOffset(-100, 0);
    Press(FrameX(0), 10);
    EXPECT_EQ(timeLine->GetCurrentFrame(), 25);
    Drag(FrameX(0) - 40, 10);
    EXPECT_EQ(timeLine->GetCurrentFrame(), 15);
    Release(FrameX(0) - 40, 10);
    Drag(FrameX(0), 10);
    EXPECT_EQ(timeLine->GetCurrentFrame(), 15);
}

TEST_F(TimeLineTest, LabelsComeEveryWholeNumberOfSecondsThatLeavesRoom)
{
    using Drawer = CTimeLineWidget::CScaleDrawerWidget;
    // At 25 fps and 4 pixels a frame, one second is 100 pixels, so labels come every 25 frames. At
    // 1 pixel a second is 25 pixels, under 30, so two seconds, 50 frames, are needed.
    EXPECT_EQ(Drawer::LabelEvery(25, 4, 30), 25);
    EXPECT_EQ(Drawer::LabelEvery(25, 1, 30), 50);
    // A quarter pixel a second: 121 seconds are the first wider than 30 pixels.
    EXPECT_EQ(Drawer::LabelEvery(25, 0.01f, 30), 3025);
    EXPECT_EQ(Drawer::LabelEvery(1, 0.25f, 30), 121);
    // A step too small for any count to reach 30 pixels saturates at INT_MAX, and a zero width
    // takes one second.
    EXPECT_EQ(Drawer::LabelEvery(25, 1e-9f, 30), INT_MAX);
    EXPECT_EQ(Drawer::LabelEvery(1, 0.5f, 0), 1);
    // Labels are minutes and seconds, with the fraction of a second dropped.
    EXPECT_EQ(Drawer::TimeLabel(65.4), L"01:05");
    EXPECT_EQ(Drawer::TimeLabel(600), L"10:00");
    EXPECT_EQ(Drawer::TimeLabel(3.9), L"00:03");
}

TEST_F(TimeLineTest, TheScaleDrawsTicksOnlyForTheFramesInView)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine("frames_per_second=\"25\" length=\"200\" step_line=\"0.25\"");
    CTimeLineWidget::CScaleDrawerWidget& drawer = *timeLine->GetScaleBar()->GetDrawer();
    // Frames 0 to 1296 at a quarter pixel each fill the 324 pixels of the
    // panel; every fourth frame has its tick, one a pixel.
    EXPECT_EQ(drawer.GetFirstVisibleFrame(), 0);
    // 324 / 0.25 = 1296.
    EXPECT_EQ(drawer.GetLastVisibleFrame(), 1296);
    EXPECT_EQ(Drawn(drawer), "20,0 343,15");
    timeLine->SetScrollValue(false, 1000);
    // 920 = 1000 − 80, the 20-pixel offset at a quarter pixel a frame, as 16 = 21 − 20 / 4 before.
    // The last frame grows by 920 and by the same 80.
    EXPECT_EQ(drawer.GetFirstVisibleFrame(), 920);
    EXPECT_EQ(drawer.GetLastVisibleFrame(), 2216 + 80);
}

// The ticks the drawer draws in one frame.
size_t TicksDrawn(WidgetApp& app, CWidget& drawer)
{
    // Earlier records are cleared so only this one draw is counted.
    app.Recorder().ClearRecords();
    EXPECT_TRUE(app.Renderer().BeginScene());
    drawer.Draw(app.Renderer());
    app.Renderer().GetStateCache().Flush();
    app.Renderer().EndScene();
    size_t vertices = 0;
    for (const auto& draw : app.Recorder().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive))
        if (draw.type == platform::gfx::D3DPT_LINELIST) vertices += draw.vertexCount;
    // Only line lists are counted, at two vertices a tick.
    return vertices / 2;
}

TEST_F(TimeLineTest, TheScaleDrawsAtMostOneTickAPixelWhateverItsLengthAndStep)
{
    struct Case {
        const char* attributes;
        // At 4 pixels a frame, one tick at most each 4 pixels.
        size_t most;  // ticks in a frame, before and after scrolling to the end
    };
    // The scale panel is 324 pixels wide; scrolled, the 80 pixels left of it show too.
    const Case cases[] = {
        {"frames_per_second=\"25\" length=\"2147483647\" step_line=\"0.0001\"", 410},
        {"frames_per_second=\"25\" length=\"60\" step_line=\"0.0001\"", 410},
        {"frames_per_second=\"10\" length=\"2147483647\" step_line=\"4\"", 410 / 4},
        {"frames_per_second=\"1000\" length=\"2147483647\" step_line=\"0.5\"", 410},
    };
    for (const Case& c : cases) {
        TimeLineWidgetPtr timeLine = MakeTimeLine(c.attributes);
        CWidget& drawer = *timeLine->GetScaleBar()->GetDrawer();
        const size_t first = TicksDrawn(app, drawer);
        EXPECT_GT(first, 0u) << c.attributes;
        EXPECT_LE(first, c.most) << c.attributes;
        // A huge scroll value must still draw no more ticks, and write nothing to the log.
        timeLine->SetScrollValue(false, 3e38f);
        Frame(0);
        EXPECT_LE(TicksDrawn(app, drawer), c.most) << c.attributes;
        root->RemoveWidget(timeLine.get());
    }
    EXPECT_EQ(TakeLog(), std::vector<std::wstring>{});
}

TEST_F(TimeLineTest, ShownBarsAndThumbTakeClicks)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    Bar* bar = timeLine->AddAnimationBar(L"one", 0);
    EXPECT_FALSE(bar->HasFlags(CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled));
    EXPECT_FALSE(timeLine->GetScaleBar()->GetThumb()->HasFlags(CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled));
    // A press on the scale at y 4, above the bars, starts dragging the thumb, and the release
    // stops it.
    Press(FrameX(0), 4);
    EXPECT_TRUE(timeLine->GetScaleBar()->IsThumbDragging());
    Release(FrameX(0), 4);
    EXPECT_FALSE(timeLine->GetScaleBar()->IsThumbDragging());
}

TEST_F(TimeLineTest, BarsDroppedByTheTimeLineWorkOnAndReportNothing)
{
    TimeLineWidgetPtr timeLine = MakeTimeLine();
    TimeLine::AnimationBarPtr kept(timeLine->AddAnimationBar(L"one", 0));
    kept->InsertKeyPoint(10, false, 0);
    // A second removal gives false, and the removed bar loses its time line.
    EXPECT_TRUE(timeLine->RemoveAnimationBar(kept.get()));
    EXPECT_FALSE(timeLine->RemoveAnimationBar(kept.get()));
    EXPECT_EQ(kept->GetTimeLine(), nullptr);
    TakeActions();
    // A detached bar still inserts and moves points, keeps its span between them, and reports
    // nothing.
    KeyPoint* keyPoint = kept->InsertKeyPoint(20, false, 0);
    keyPoint->SetFrame(25, true);
    EXPECT_EQ(Frames(*kept), "10,25");
    EXPECT_EQ(kept->GetAnimationList().size(), 1u);
    EXPECT_EQ(TakeActions(), Actions{});

    TimeLine::AnimationBarPtr cleared(timeLine->AddAnimationBar(L"two", 0));
    cleared->InsertKeyPoint(1, false, 0);
    // Clear detaches each bar and empties its key points.
    timeLine->Clear();
    EXPECT_EQ(cleared->GetTimeLine(), nullptr);
    EXPECT_EQ(cleared->EnumKeyPoints(), 0u);
    EXPECT_EQ(timeLine->EnumAnimationBars(), 0u);

    TimeLine::AnimationBarPtr outlived(timeLine->AddAnimationBar(L"three", 0));
    // The time line goes from the root, and the fixture drops it after a frame, yet the held bar
    // still takes points.
    root->RemoveAllWidgets();
    Frame(0);
    timeLine = nullptr;
    EXPECT_EQ(outlived->GetTimeLine(), nullptr);
    outlived->InsertKeyPoint(4, false, 0);
    EXPECT_EQ(outlived->EnumKeyPoints(), 1u);
}

// A parent that clears the time line at the first key point change.
struct ClearingRoot : CWidget {
    ClearingRoot() : CWidget(L"clearing", 0, 0) { SetSize(400, 300); }
    void OnChildAction(const std::wstring& action, CWidget* sender) override
    {
        actions.push_back(action);
        // Clears only once, at the first key_point_changed, so the test can see what the move does
        // afterwards. The sender is taken to be the time line.
        if (action == L"key_point_changed" && clearOnChange) {
            clearOnChange = false;
            static_cast<CTimeLineWidget*>(sender)->Clear();
        }
    }
    bool clearOnChange = false;
    std::vector<std::wstring> actions;
};

TEST_F(TimeLineTest, ClearingTheTimeLineDuringAGroupMoveEndsIt)
{
    boost::intrusive_ptr<ClearingRoot> parent(new ClearingRoot);
    TimeLineWidgetPtr timeLine =
        MakeTimeLine("frames_per_second=\"10\" length=\"10\" step_line=\"4\"", "", parent.get());
    const TimeLine::AnimationBarPtr bar(timeLine->AddAnimationBar(L"one", 0));
    for (int frame : {10, 20, 30, 40}) bar->InsertKeyPoint(frame, false, 0);
    const TimeLine::KeyPointPtr last(bar->GetKeyPointByFrame(40));
    parent->Update();
    const auto send = [&parent](auto event) {
        for (bool broadcast : {false, true}) event(*parent, broadcast);
    };
    // A Control press on frame 20 starts a group move of 20, 30 and 40.
    send([](CWidget& w, bool b) { w.OnMouseDown({FrameX(20), BarY(0)}, 0, CBaseWidget::ControlPressed, b); });
    parent->clearOnChange = true;
    // The first change clears the time line from inside the parent's handler. The next move still
    // reports a change, but 40 no longer moves.
    send([](CWidget& w, bool b) { w.OnMouseMove({FrameX(25), BarY(0)}, 0, b); });
    send([](CWidget& w, bool b) { w.OnMouseMove({FrameX(26), BarY(0)}, 0, b); });
    send([](CWidget& w, bool b) { w.OnMouseUp({FrameX(26), BarY(0)}, 0, 0, b); });
    EXPECT_EQ(timeLine->EnumAnimationBars(), 0u);
    // The move stopped with the clearing: the last member stays, the dropped bar selects nothing.
    EXPECT_EQ(last->GetFrame(), 40);
    EXPECT_EQ(bar->GetSelectedKeyPoint(), nullptr);
    EXPECT_EQ(parent->actions, (std::vector<std::wstring>{L"value_changed", L"key_point_selected",
                                                          L"key_point_changed", L"key_point_changed"}));
    // The update lets the cleared widgets go before the parent is emptied.
    parent->Update();
    parent->RemoveAllWidgets();
}

}  // namespace vorn::test
