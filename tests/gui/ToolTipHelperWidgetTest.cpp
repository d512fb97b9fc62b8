#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gui/ToolTipHelperWidget.h"
#include "tests/gui/WindowFixture.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CToolTipHelperWidget;
using gui::CWidget;
using gui::CWindow;
using gui::WindowPtr;

namespace {

std::string Text(const misc::Vector<float>& v)
{
    return std::to_string(int(v.X)) + "," + std::to_string(int(v.Y));
}

// The root window (200 x 150, tool tips without a background) holds at
// (50, 40) a widget of 80 x 40 with the tool-tip text "abc" (30 x 20).
class ToolTipHelper : public gui::testing::WindowFixture {
protected:
    ToolTipHelper()
    {
        window = LoadWindow(R"(<window window_template="tip_only" />)");
        target = AddTarget(*window);
        app.GetGuiRoot().SetRootWidget(window);
        Frame(0);
    }

    gui::WidgetPtr AddTarget(CWindow& owner)
    {
        const gui::WidgetPtr widget(new CWidget(L"target", 0, 0));
        widget->Load(*app.Parse(R"(<w x="50" y="40" tool_tip_text="abc" />)"), *templates);
        owner.AddWidget(widget);
        widget->SetSize(80, 40);
        return widget;
    }
    static CToolTipHelperWidget& Helper(const gui::WidgetPtr& widget)
    {
        return static_cast<CToolTipHelperWidget&>(*widget->GetWidget(L"ToolTipHelperWidget", false));
    }

    // Both passes in window coordinates, as the GUI root sends them.
    void Move(int x, int y)
    {
        window->OnMouseMove(misc::Vector<int>(x, y), 0, false);
        window->OnMouseMove(misc::Vector<int>(x, y), 0, true);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame(50);
    }
    bool TipShown(const CWindow& owner) const { return !owner.GetToolTipLabel()->HasFlags(CBaseWidget::FlagHidden); }
    std::string TipAt(const CWindow& owner) const { return Text(owner.GetToolTipLabel()->GetOffset()); }

    WindowPtr window;
    gui::WidgetPtr target;
};

}  // namespace

TEST_F(ToolTipHelper, LoadAddsAHiddenHelperCoveringTheWidgetOnlyForAText)
{
    const CToolTipHelperWidget& helper = Helper(target);
    EXPECT_EQ(helper.GetText(), L"abc");
    EXPECT_EQ(helper.GetFlags(), CBaseWidget::FlagHidden);
    EXPECT_EQ(helper.GetBroadcastMask(), CWidget::BroadcastOnMouseMove);
    EXPECT_EQ(Text(helper.GetOffset()), "0,0");
    EXPECT_EQ(Text(helper.GetSize()), "80,40");
    target->SetSize(100, 60);
    EXPECT_EQ(Text(helper.GetSize()), "100,60");

    for (const char* xml : {R"(<w tool_tip_text="" />)", "<w />"}) {
        const gui::WidgetPtr plain(new CWidget(L"", 0, 0));
        plain->Load(*app.Parse(xml), *templates);
        EXPECT_TRUE(plain->GetChildWidgets().empty()) << xml;
    }
}

TEST_F(ToolTipHelper, ShownAfterTheDelayBelowTheLastPointUntilTheMouseLeaves)
{
    Move(60, 45);
    Move(70, 50);
    Frames(10);
    EXPECT_FALSE(TipShown(*window));
    Frames(2);
    ASSERT_TRUE(TipShown(*window));
    EXPECT_EQ(window->GetToolTipLabel()->GetText(), L"abc");
    EXPECT_EQ(TipAt(*window), "55,80");

    // Moving inside does not move it; leaving hides it.
    Move(120, 70);
    Frames(12);
    EXPECT_EQ(TipAt(*window), "55,80");
    Move(10, 10);
    EXPECT_FALSE(TipShown(*window));
    EXPECT_FALSE(Helper(target).IsShown());

    // Re-entering shows it again 500 ms later, at the new point.
    Frames(3);
    Move(100, 60);
    Frames(10);
    EXPECT_FALSE(TipShown(*window));
    Frames(1);
    EXPECT_TRUE(TipShown(*window));
    EXPECT_EQ(TipAt(*window), "85,90");
}

TEST_F(ToolTipHelper, WaitsFiveHundredMillisecondsFromAnyClockValue)
{
    // The clock at 0 is a hover like any other, and the 32-bit millisecond
    // clock may wrap while the mouse rests.
    const double starts[] = {0, 1000, 4294967296.0 - 200};
    for (double start : starts) {
        Move(10, 10);
        clock.Set(start);
        Move(70, 50);
        Frames(10);
        EXPECT_FALSE(TipShown(*window)) << start;
        Frame(1);
        EXPECT_TRUE(TipShown(*window)) << start;
    }
}

TEST_F(ToolTipHelper, ShowsOnlyInTheTopWindow)
{
    Move(70, 50);
    const WindowPtr dialog = LoadWindow(R"(<window window_template="tip_only" />)");
    const gui::WidgetPtr dialogTarget = AddTarget(*dialog);
    window->AddChildWindow(dialog);
    Frames(12);
    EXPECT_FALSE(TipShown(*window));
    EXPECT_FALSE(TipShown(*dialog));
    // The hover ended all the same.
    EXPECT_TRUE(Helper(target).IsShown());
    EXPECT_FALSE(Helper(target).IsHovering());

    // The dialog takes the mouse and shows its own.
    Move(60, 45);
    Frames(11);
    EXPECT_TRUE(TipShown(*dialog));
    EXPECT_EQ(TipAt(*dialog), "45,75");
    EXPECT_FALSE(TipShown(*window));
}

TEST_F(ToolTipHelper, APressHidesTheTipAndEndsTheWaitUntilTheMouseComesBack)
{
    const auto press = [&](int x, int y) {
        for (bool broadcast : {false, true}) window->OnMouseDown(misc::Vector<int>(x, y), 0, 0, broadcast);
        for (bool broadcast : {false, true}) window->OnMouseUp(misc::Vector<int>(x, y), 0, 0, broadcast);
    };
    // Shown, then pressed: gone, and resting or moving inside does not bring it back.
    Move(70, 50);
    Frames(12);
    ASSERT_TRUE(TipShown(*window));
    press(70, 50);
    EXPECT_FALSE(TipShown(*window));
    Move(75, 55);
    Frames(12);
    EXPECT_FALSE(TipShown(*window));

    // A press while the tip is still due cancels it.
    Move(10, 10);
    Move(70, 50);
    Frames(5);
    press(70, 50);
    Frames(12);
    EXPECT_FALSE(TipShown(*window));

    // Out and back in: the tip comes again.
    Move(10, 10);
    Move(70, 50);
    Frames(11);
    EXPECT_TRUE(TipShown(*window));
}

TEST_F(ToolTipHelper, ADialogOverTheWindowOrItsHidingTakesTheTipAway)
{
    // The dialog a click opens (the press itself may not reach the window,
    // as when a key or a script opens it) covers the tip's window.
    Move(70, 50);
    Frames(12);
    ASSERT_TRUE(TipShown(*window));
    const WindowPtr dialog = LoadWindow(R"(<window window_template="tip_only" />)");
    window->AddChildWindow(dialog);
    EXPECT_FALSE(TipShown(*window));
    Frames(20);
    EXPECT_FALSE(TipShown(*window));
    window->RemoveChildWindow();

    // The window leaving the screen (a new root) takes its tip along.
    Move(10, 10);
    Move(70, 50);
    Frames(12);
    ASSERT_TRUE(TipShown(*window));
    window->Hide();
    EXPECT_FALSE(TipShown(*window));
}
