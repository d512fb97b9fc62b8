/*
 * Checks a toolbar widget built from XML with a back image and one child button. The bar takes its
 * size from the back image and hands presses on the child to the button. A press elsewhere starts
 * a drag unless draggable is false. The fixture registers the strip, and Loaded builds the bar,
 * adds it to the root and empties the action and started lists so each test sees only its own
 * events.
 */
#include <gtest/gtest.h>

#include "controls/ToolbarWidget.h"
#include "gui/ButtonWidget.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using gui::CToolbarWidget;
using gui::ToolbarWidgetPtr;

// A 100 x 20 bar at (10, 10) with one arrow button at its start.
class Toolbar : public ControlsTest {
protected:
    // The strip is 100 x 20, which is the size the loaded bar is expected to report.
    Toolbar() { Strip("bar", 100, 20, {0xFF101010, 0xFF101010, 0xFF101010, 0xFF101010}); }

    ToolbarWidgetPtr Loaded(const std::string& extra = "")
    {
        ToolbarWidgetPtr bar =
            Make<CToolbarWidget>("<toolbar_widget id=\"tools\" back_image=\"bar\" x=\"10\" y=\"10\" " + extra +
                                 "><button_widget id=\"mute\" button_template=\"b\"/></toolbar_widget>");
        root->AddWidget(bar);
        TakeActions();
        TakeStarted();
        return bar;
    }
    // Finds the child by id, or returns null so the caller can assert that the button was loaded.
    gui::CWidget* Button(CToolbarWidget& bar)
    {
        for (const gui::WidgetPtr& child : bar.GetChildWidgets())
            if (child->GetId() == L"mute") return child.get();
        return nullptr;
    }
};

TEST_F(Toolbar, PressOnAChildButtonPressesItWithoutDragging)
{
    ToolbarWidgetPtr bar = Loaded();
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(100, 20));
    gui::CWidget* button = Button(*bar);
    ASSERT_NE(button, nullptr);
    // The button's centre in root coordinates is the bar's offset, plus the child's offset inside
    // it, plus half the child's size.
    const misc::Vector<float> at = bar->GetOffset() + button->GetOffset() + button->GetSize() * 0.5f;
    Down(int(at.X), int(at.Y));
    EXPECT_FALSE(bar->IsDragging());
    Up(int(at.X), int(at.Y));
    EXPECT_EQ(TakeActions(), Actions{L"mute:pressed"});
    EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(10, 10));
}

TEST_F(Toolbar, NotDraggableLetsThePressGoOn)
{
    ToolbarWidgetPtr bar = Loaded("draggable=\"false\"");
    EXPECT_FALSE(bar->IsDraggable());
    // A false return means the bar did not take the press, so it can go on to other widgets.
    EXPECT_FALSE(bar->OnMouseDown({90, 10}, gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(Toolbar, ADragEndsWhereTheButtonIsReleasedOutsideTheBar)
{
    ToolbarWidgetPtr bar = Loaded();
    Down(100, 20);  // (90, 10) in the bar
    ASSERT_TRUE(bar->IsDragging());
    Move(300, 250);
    // The grab point (90, 10) stays under the pointer, so a move to (300, 250) puts the bar at
    // (300 - 90, 250 - 10) = (210, 240). Releasing at (390, 290) still moves it once more, to
    // (300, 280).
    EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(210, 240));
    Up(390, 290);
    EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(300, 280));
    EXPECT_FALSE(bar->IsDragging());
    // Once the button is up, later moves no longer drag the bar.
    Move(10, 10);
    EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(300, 280));
}

TEST_F(Toolbar, WithoutBackImageThePanelHasNoSize)
{
    // Without back_image nothing sizes the panel, yet it is still draggable by default.
    ToolbarWidgetPtr bar = Make<CToolbarWidget>("<toolbar_widget id=\"bare\"/>");
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(0, 0));
    EXPECT_TRUE(bar->IsDraggable());
}

}  // namespace
}  // namespace vorn::test
