/*
 * Drives list widgets loaded from XML through the shared controls fixture and checks selection,
 * hover, scrolling, colours and the zero-height case against the line geometry of the templates.
 * Each test builds its list with Loaded, which adds it to the root and drains queued actions and
 * started sounds, so later checks see only what the test itself caused. Mouse positions come from
 * LineY, so a pointer lands mid-line. Looping tests remove all root widgets after each case, so
 * the next list is loaded fresh at the same corner.
 */
#include <gtest/gtest.h>

#include "controls/ListWidget.h"
#include "graphics/Image.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using gui::CListWidget;
using gui::ListWidgetPtr;

// Lines are 20 pixels high; line i of a list at the root's corner starts at
// y 3 + 20 i (the template's top inset) until it scrolls.
class List : public ControlsTest {
protected:
    // Builds a list whose line texts are single letters starting at a, sized for four lines. extra
    // is pasted into the list element as raw attributes, and style names the list template.
    ListWidgetPtr Loaded(int lines, const std::string& extra = "", const std::string& style = "l")
    {
        std::string xml =
            "<list_widget id=\"list\" list_template=\"" + style + "\" list_height=\"4\" " + extra + "><strings>";
        for (int i = 0; i < lines; ++i) xml += "<string text=\"" + std::string(1, char('a' + i)) + "\"/>";
        xml += "</strings></list_widget>";
        ListWidgetPtr list = Make<CListWidget>(xml);
        root->AddWidget(list);
        // Draining the actions and sounds of loading keeps them out of each test's expectations.
        TakeActions();
        TakeStarted();
        return list;
    }
    // Middle of line i before any scrolling: LineY(2) is 3 + 40 + 10 = 53.
    static int LineY(int i) { return 3 + 20 * i + 10; }
};

TEST_F(List, RemoveLineMovesSelectionAndHover)
{
    // Each case selects and/or hovers a line of five, removes one line, and gives the expected
    // selected and hovered indices afterwards and whether a line_selected action follows.
    struct Case {
        int selected, hovered;
        unsigned removed;
        int selectedAfter, hoveredAfter;
        bool event;
    } cases[] = {
        {3, -1, 1, 2, -1, true},    // selected below the removed line: same text stays selected
        {1, -1, 1, -1, -1, true},   // the selected line itself
        {1, -1, 3, 1, -1, false},   // selected above the removed line
        {-1, 2, 1, -1, -1, false},  // hover at or below is cleared
        {-1, 0, 1, -1, 0, false},   // hover above stays
        {2, -1, 9, 2, -1, false},   // out of range: nothing
    };
    for (const Case& c : cases) {
        ListWidgetPtr list = Loaded(5, "selected=\"-1\"");
        list->SelectLine(c.selected, false);
        // Hover is set by moving the pointer mid-line, and the assert below stops the test if it
        // did not take.
        if (c.hovered >= 0) Move(10, LineY(c.hovered));
        ASSERT_EQ(list->GetHoveredLine(), c.hovered);
        // Drains what selecting and hovering queued, so the check after removal sees only the
        // removal's actions.
        TakeActions();
        const std::wstring text = c.selected >= 0 ? list->GetLine(unsigned(c.selected)) : L"";
        list->RemoveLine(c.removed);
        EXPECT_EQ(list->GetSelectedLine(), c.selectedAfter) << c.selected << " " << c.removed;
        EXPECT_EQ(list->GetHoveredLine(), c.hoveredAfter) << c.hovered << " " << c.removed;
        EXPECT_EQ(TakeActions(), c.event ? Actions{L"list:line_selected"} : Actions{}) << c.selected;
        if (c.selectedAfter >= 0) EXPECT_EQ(list->GetLine(unsigned(c.selectedAfter)), text);
        root->RemoveAllWidgets();
    }
}

TEST_F(List, ScrollBarShowsFromExactlyAsManyLinesAsFit)
{
    struct Case {
        int lines;
        bool shown;
    } cases[] = {{3, false}, {4, true}, {5, true}};
    for (const Case& c : cases) {
        ListWidgetPtr list = Loaded(c.lines);
        // Four lines fit: 4 x 20 + 3 + 5 insets.
        EXPECT_EQ(list->GetSize().Y, 88);
        // Three lines fit without scrolling, so the bar is hidden and disabled. Four lines,
        // exactly as many as fit, already show and enable it.
        EXPECT_EQ(!list->GetScroll()->HasFlags(gui::CBaseWidget::FlagHidden), c.shown) << c.lines;
        EXPECT_EQ(!list->GetScroll()->HasFlags(gui::CBaseWidget::FlagDisabled), c.shown) << c.lines;
        // A shown scroll bar takes 16 pixels from the background's width.
        EXPECT_EQ(list->GetBackground()->GetSize().X, list->GetSize().X - (c.shown ? 16 : 0)) << c.lines;
        root->RemoveAllWidgets();
    }
}

TEST_F(List, ScrollValueCountsLines)
{
    ListWidgetPtr list = Loaded(10);
    list->GetScroll()->SetValue(2);
    EXPECT_EQ(list->GetScrollOffset(), 40);
    EXPECT_EQ(list->GetLineWidget(3)->GetOffset().Y, 3 + 60 - 40);
    // The list's scroll bar is loaded from the list's template, whose id it takes.
    EXPECT_EQ(TakeActions(), Actions{L"l:value_changed"});
    Wheel(10, 30, -1);
    EXPECT_FLOAT_EQ(list->GetScroll()->GetValue(), 3);
    EXPECT_EQ(list->GetLineWidget(0)->GetOffset().Y, 3 - 60);
    Wheel(10, 30, 1);
    EXPECT_FLOAT_EQ(list->GetScroll()->GetValue(), 2);
}

TEST_F(List, HoverColourHidesSelectionColour)
{
    ListWidgetPtr list = Loaded(5);
    list->SelectLine(1, false);
    EXPECT_EQ(list->GetLineWidget(1)->GetColor(), graphics::Color(4, 5, 6, 255));
    EXPECT_EQ(list->GetLineWidget(0)->GetColor(), graphics::Color(1, 2, 3, 255));
    // Hovering the selected line shows the hover colour in place of the selection colour.
    Move(10, LineY(1));
    EXPECT_EQ(list->GetLineWidget(1)->GetColor(), graphics::Color(7, 8, 9, 255));
    // A point outside the list clears the hover, and the selection colour comes back.
    Move(300, 280);
    EXPECT_EQ(list->GetHoveredLine(), -1);
    EXPECT_EQ(list->GetLineWidget(1)->GetColor(), graphics::Color(4, 5, 6, 255));
}

TEST_F(List, ClickSelectsWithSoundAndEventAgainOnTheSameLine)
{
    ListWidgetPtr list = Loaded(5);
    Click(10, LineY(2));
    EXPECT_EQ(list->GetSelectedLine(), 2);
    EXPECT_EQ(TakeActions(), Actions{L"list:line_selected"});
    EXPECT_EQ(TakeStarted(), Strings{"select"});
    // Clicking the line that is already selected queues the action again rather than treating it
    // as no change.
    Click(10, LineY(2));
    EXPECT_EQ(TakeActions(), Actions{L"list:line_selected"});
}

TEST_F(List, ColoursNeverLoadedAreWhiteAndLoadedWithoutKeysAreClear)
{
    // Built without loading, so no template supplies colours, and every colour is opaque white.
    ListWidgetPtr made(new CListWidget(graphics::CImage(), nullptr, Font(), L"made", 0, 0));
    made->AddLine(L"a");
    made->AddLine(L"b");
    made->SelectLine(0, false);
    EXPECT_EQ(made->GetLineWidget(0)->GetColor(), graphics::Color(255, 255, 255, 255));
    EXPECT_EQ(made->GetListColor(CListWidget::ListColorSelection), graphics::Color(255, 255, 255, 255));
    // The bare template loads but has no colour keys, which leaves the colours fully transparent
    // black.
    ListWidgetPtr bare = Loaded(2, "", "bare");
    EXPECT_EQ(bare->GetLineWidget(0)->GetColor(), graphics::Color(0, 0, 0, 0));
    EXPECT_EQ(bare->GetListColor(CListWidget::ListColorSelection), graphics::Color(0, 0, 0, 0));
}

TEST_F(List, SelectedKeyAbsentSelectsTheFirstLineAndMinusOneNone)
{
    // Without a selected key the first line is selected. An empty list has nothing to select.
    EXPECT_EQ(Loaded(3)->GetSelectedLine(), 0);
    EXPECT_EQ(Loaded(3, "selected=\"-1\"")->GetSelectedLine(), -1);
    EXPECT_EQ(Loaded(3, "selected=\"2\"")->GetSelectedLine(), 2);
    EXPECT_EQ(Loaded(0)->GetSelectedLine(), -1);
    // Text that matches no line gives the largest 32-bit unsigned value as the not-found result.
    EXPECT_EQ(Loaded(3)->FindLine(L"zz"), 4294967295u);
}

TEST_F(List, ZeroLineHeightBehavesAsWithoutAFont)
{
    // The zero template gives lines no height, so the list counts no lines although three strings
    // were loaded.
    ListWidgetPtr list = Loaded(3, "", "zero");
    EXPECT_EQ(list->EnumLines(), 0u);
    EXPECT_EQ(list->CalcHeightToFitLines(4), 0);
    // Adding a line changes nothing: the count stays zero.
    list->AddLine(L"x");
    EXPECT_EQ(list->EnumLines(), 0u);
    // Moving, clicking and wheeling over the list select nothing, yet drawing still produces
    // output.
    Move(10, 10);
    Click(10, 10);
    Wheel(10, 10, 1);
    EXPECT_EQ(list->GetSelectedLine(), -1);
    EXPECT_NE(Drawn(*root), "");
}

}  // namespace
}  // namespace vorn::test
