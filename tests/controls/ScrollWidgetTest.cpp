/*
 * Exercises the scroll bar built from the fixture's "s" template: how its setters clamp value,
 * maximum and page, where the thumb and buttons sit, and how track clicks, arrows, thumb drags and
 * the wheel move the value. Every test gets a fresh bar from Bar(), which drains the actions and
 * started interactions that building produced. As a result, each expectation sees only what the
 * test itself caused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/ScrollWidget.h"
#include "graphics/Image.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using gui::CScrollWidget;
using gui::ScrollWidgetPtr;

// A bar of the fixture's template, 16 x 132 under the root: the track runs
// from y 16 to 116, 100 pixels long.
class ScrollBar : public ControlsTest {
protected:
    // The bar is added to the root before sizing, so its offsets are in root coordinates and the
    // fixture's Click, Down and Wheel helpers reach it.
    ScrollWidgetPtr Bar(const std::string& attributes = "max_value=\"10\" page_size=\"4\"")
    {
        ScrollWidgetPtr bar =
            Make<CScrollWidget>("<scroll_widget id=\"bar\" scroll_template=\"s\" " + attributes + "/>");
        root->AddWidget(bar);
        // Only the height is asked for; the thumb test below shows the bar ends up 16 x 132,
        // keeping the width its template gives.
        bar->SetSize(0, 132);
        TakeActions();
        TakeStarted();
        return bar;
    }
};

TEST_F(ScrollBar, SettersClampAsTheTableSays)
{
    // Fields: starting max, page, value to set, then the expected value, max and page. Traces:
    // {10,4,1000} caps the value at max - page = 6; {0.5,1} raises max to 1; {10,20} lowers the
    // page to 10, leaving a range of 0..0, so 3 becomes 0; {10,0} raises the page to 1, and 3 fits
    // in 0..9.
    struct Case {
        float max, page, set, value, expectedMax, expectedPage;
    } cases[] = {
        {1, 1, 5, 0, 1, 1},    {10, 4, -5, 0, 10, 4},  {10, 4, 1000, 6, 10, 4}, {10, 4, 2.5f, 2.5f, 10, 4},
        {0.5f, 1, 0, 0, 1, 1}, {10, 20, 3, 0, 10, 10}, {10, 0, 3, 3, 10, 1},
    };
    for (const Case& c : cases) {
        ScrollWidgetPtr bar = Bar();
        bar->SetMaxValue(c.max);
        bar->SetPageSize(c.page);
        bar->SetValue(c.set);
        EXPECT_FLOAT_EQ(bar->GetValue(), c.value) << c.max << " " << c.page << " " << c.set;
        EXPECT_FLOAT_EQ(bar->GetMaxValue(), c.expectedMax);
        EXPECT_FLOAT_EQ(bar->GetPageSize(), c.expectedPage);
        // Exactly one value_changed is expected per case, including cases whose value ends at 0.
        EXPECT_EQ(TakeActions(), Actions{L"bar:value_changed"});
        // Empties the root so the next case's bar is the only one under it.
        root->RemoveAllWidgets();
    }
}

// 3 of 10 becomes 6 of 20, so the value keeps its proportion of the maximum; a maximum of 0.5 is
// raised to 1 and the page of 4 lowered to match.
TEST_F(ScrollBar, MaxValueScalesTheValueAndLowersThePage)
{
    ScrollWidgetPtr bar = Bar();
    bar->SetValue(3);
    bar->SetMaxValue(20);
    EXPECT_FLOAT_EQ(bar->GetValue(), 6);
    bar->SetMaxValue(0.5f);
    EXPECT_FLOAT_EQ(bar->GetMaxValue(), 1);
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 1);
}

// Thumb height is track x page / max = 100 x 4 / 10 = 40, centred as 8 wide at x 4. Value 3 puts
// it at 16 + 3 x (100 - 40) / (10 - 4) = 46, and page 3.3 makes it 33 high.
TEST_F(ScrollBar, ThumbSizeAndPositionFollowPageAndValue)
{
    ScrollWidgetPtr bar = Bar();
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(16, 132));
    EXPECT_EQ(bar->GetBack()->GetOffset(), misc::Vector<float>(0, 16));
    EXPECT_EQ(bar->GetBack()->GetSize(), misc::Vector<float>(16, 100));
    EXPECT_EQ(bar->GetThumb()->GetSize(), misc::Vector<float>(8, 40));
    EXPECT_EQ(bar->GetThumb()->GetOffset(), misc::Vector<float>(4, 16));
    bar->SetValue(3);
    EXPECT_EQ(bar->GetThumb()->GetOffset(), misc::Vector<float>(4, 46));
    bar->SetPageSize(3.3f);
    EXPECT_EQ(bar->GetThumb()->GetSize().Y, 33);
    EXPECT_EQ(bar->GetBottomButton()->GetOffset(), misc::Vector<float>(0, 116));
}

// After value 3 the thumb's top is at y 46: a press there pages forward, to 3 + 4 capped at 6; a
// press one pixel above pages back, to 3 - 4 raised to 0.
TEST_F(ScrollBar, TrackClickAtTheThumbsLeadingEdgePagesForward)
{
    ScrollWidgetPtr bar = Bar();
    bar->SetValue(3);
    TakeActions();
    Click(1, 46);
    EXPECT_FLOAT_EQ(bar->GetValue(), 6);
    EXPECT_EQ(TakeStarted(), Strings{"page"});
    EXPECT_EQ(TakeActions(), Actions{L"bar:value_changed"});
    bar->SetValue(3);
    Click(1, 45);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
}

// y 124 is inside the bottom arrow (116..132). Releasing away from it steps nothing and starts
// nothing, and pressing alone does not step; the step of 1 comes on release over the arrow. The
// top arrow at y 4 steps back.
TEST_F(ScrollBar, ArrowStepsOnceOnReleaseOverItselfOnly)
{
    ScrollWidgetPtr bar = Bar();
    Down(8, 124);
    Move(200, 200);
    Up(200, 200);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(TakeStarted(), Strings{});
    TakeActions();
    Down(8, 124);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    Up(8, 124);
    EXPECT_FLOAT_EQ(bar->GetValue(), 1);
    EXPECT_EQ(TakeStarted(), Strings{"step"});
    Click(8, 4);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
}

// The press at y 20 lands 4 pixels below the thumb's top at 16, and that grab offset is kept
// through the move.
TEST_F(ScrollBar, DragKeepsTheGrabOffset)
{
    ScrollWidgetPtr bar = Bar();
    Down(8, 20);
    EXPECT_EQ(TakeStarted(), Strings{"drag"});
    Move(8, 50);
    // (50 - 4 grab - 16 track start) x (10 - 4) / (100 - 40)
    EXPECT_FLOAT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(bar->GetThumb()->GetOffset().Y, 46);
    // Moving far outside the bar still drags, and the value is capped at max - page = 6.
    Move(300, 200);
    EXPECT_FLOAT_EQ(bar->GetValue(), 6);
    TakeActions();
    // After release, moving over the old grab point changes nothing and reports nothing.
    Up(300, 200);
    Move(8, 20);
    EXPECT_FLOAT_EQ(bar->GetValue(), 6);
    EXPECT_EQ(TakeActions(), Actions{});
}

// With mouse_wheel_k 2, one notch of +1 lowers the value by 2 (4 to 2) and -2 raises it by 4 (2 to
// 6).
TEST_F(ScrollBar, WheelAwayFromTheUserLowersTheValue)
{
    ScrollWidgetPtr bar = Bar("max_value=\"10\" page_size=\"4\" value=\"4\" mouse_wheel_k=\"2\"");
    Wheel(8, 80, 1);
    EXPECT_FLOAT_EQ(bar->GetValue(), 2);
    Wheel(8, 80, -2);
    EXPECT_FLOAT_EQ(bar->GetValue(), 6);
}

TEST_F(ScrollBar, VerticalBarKeepsAWidthItHas)
{
    // Built directly from empty images as a vertical bar, it starts 0 x 0.
    ScrollWidgetPtr bar(new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                          graphics::CImage(), true, L"", 0, 0));
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(0, 0));
    bar->SetSize(20, 50);
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(20, 50));
    // The second width request is ignored once the bar has a width, while the height still
    // follows.
    bar->SetSize(30, 60);
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(20, 60));
}

TEST_F(ScrollBar, NonFiniteValuesChangeNothingAndWarnOnce)
{
    ScrollWidgetPtr bar = Bar();
    bar->SetValue(2);
    TakeActions();
    TakeLog();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // Each non-finite value goes through all three setters, and each rejected call adds one
        // log line: three per pass.
        bar->SetValue(bad);
        bar->SetMaxValue(bad);
        bar->SetPageSize(bad);
        EXPECT_FLOAT_EQ(bar->GetValue(), 2);
        EXPECT_FLOAT_EQ(bar->GetMaxValue(), 10);
        EXPECT_FLOAT_EQ(bar->GetPageSize(), 4);
        EXPECT_EQ(TakeActions(), Actions{});
        EXPECT_EQ(TakeLog().size(), 3u);
    }
}

}  // namespace
}  // namespace vorn::test
