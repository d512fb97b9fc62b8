/*
 * Tests of the combo box, list, two check boxes, radio group, slider and scroll bar, all loaded
 * under the root from one panel element and given fixed offsets. The tests drive them with clicks,
 * pointer moves, wheel notches, timed frames and direct calls. They then check the actions the
 * root logs as "id:action", the sounds started, and the values, sizes and offsets that follow. The
 * pixel coordinates in the tests are derived from the offsets chosen in the constructor and from
 * the fixture's picture sizes.
 */
#include <gtest/gtest.h>

#include "controls/CheckboxWidget.h"
#include "controls/ComboBoxWidget.h"
#include "controls/ListWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/SliderWidget.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using namespace gui;

// All six controls loaded into the root from one element, each moved to a
// place of its own; the root logs the actions reaching it (sender id and
// action) and the recording audio library the sounds.
class Panel : public ControlsTest {
protected:
    Panel()
    {
        std::string xml = R"(<panel>
  <combobox_widget id="combo" combobox_template="c" list_height="3"><strings>)";
        // Ten lines, a to j, against a list height of 3, so the open list has lines left to scroll
        // through.
        for (char c = 'a'; c < 'a' + 10; ++c) xml += std::string("<string text=\"") + c + "\"/>";
        xml += R"(</strings></combobox_widget>
  <list_widget id="list" list_template="l" list_height="3"><strings><string text="x"/></strings></list_widget>
  <checkbox_widget id="check" checkbox_template="cb" text="go"/>
  <checkbox_widget id="fader" checkbox_template="fade" text="go"/>
  <radio_group_widget id="radio" columns_count="3"><buttons>)";
        // Every button asks to be checked, yet the group starts with none checked, as
        // RadioStartsWithNoneCheckedInThreeColumns expects.
        for (char c = 'a'; c < 'a' + 7; ++c)
            xml += std::string("<button checkbox_template=\"cb\" caption=\"") + c + "\" checked=\"true\"/>";
        xml += R"(</buttons></radio_group_widget>
  <slider_widget id="slider" slider_template="sl" value="0.25"/>
  <scroll_widget id="scroll" scroll_template="s" max_value="5"/>
</panel>)";
        // Children keep their element ids, which is how Place finds them below.
        root->Load(*Parse(xml), Templates());
        // Each test's coordinates depend on these offsets. For example, the check box placed at
        // (200, 0) is clicked at (205, 5), and the radio group at (0, 150) is clicked at (45,
        // 170).
        Place<CComboBoxWidget>(combo, L"combo", 0, 0);
        Place<CListWidget>(list, L"list", 100, 0);
        Place<CCheckboxWidget>(check, L"check", 200, 0);
        Place<CCheckboxWidget>(fader, L"fader", 200, 30);
        Place<CRadioButtonGroupWidget>(radio, L"radio", 0, 150);
        Place<CSliderWidget>(slider, L"slider", 200, 100);
        Place<CScrollWidget>(scroll, L"scroll", 360, 0);
        // Discards the actions, sounds and log lines raised while loading, so each test sees only
        // what it causes itself.
        TakeActions();
        TakeStarted();
        TakeLog();
    }

    template <class W>
    void Place(boost::intrusive_ptr<W>& field, const wchar_t* id, float x, float y)
    {
        // ASSERT_NE inside a void helper returns only from Place, so the constructor carries on
        // with a null field and the tests that use it fail later.
        field = boost::intrusive_ptr<W>(dynamic_cast<W*>(root->GetWidget(id, false).get()));
        ASSERT_NE(field, nullptr) << platform::WideToUtf8(id);
        field->SetOffset(x, y);
    }

    // Alpha of the check mark picture: 0 is unseen and 255 is fully drawn.
    int CheckAlpha(const CCheckboxWidget& box) const { return box.GetCheckImage()->GetColor().Alpha; }

    ComboBoxWidgetPtr combo;
    ListWidgetPtr list;
    CheckboxWidgetPtr check, fader;
    RadioButtonGroupWidgetPtr radio;
    SliderWidgetPtr slider;
    ScrollWidgetPtr scroll;
};

// The combo box: label 16 wide, button at x 16, 16 high; the open list
// starts at y 16 with its lines from y 19, 20 apart, its scroll bar at x 16.
TEST_F(Panel, ComboLinePickedReportsListThenBoxWithBothSounds)
{
    EXPECT_EQ(combo->GetLabel()->GetText(), L"a");
    Click(5, 5);
    EXPECT_TRUE(combo->IsListOpen());
    EXPECT_EQ(TakeActions(), Actions{L"combo:list_showed"});
    EXPECT_EQ(TakeStarted(), Strings{"open"});
    Click(5, 16 + 3 + 20 + 10);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), L"b");
    // The list is loaded from the box's template element, whose id it takes.
    EXPECT_EQ(TakeActions(), (Actions{L"c:line_selected", L"combo:line_selected"}));
    EXPECT_EQ(TakeStarted(), (Strings{"select", "chosen"}));
    // Closing the list brings the box back to the 16-pixel height of its button.
    EXPECT_EQ(combo->GetSize().Y, 16);
}

TEST_F(Panel, ComboPressOutsideClosesWithoutEvents)
{
    combo->ShowList(true);
    TakeActions();
    // (300, 280) lies outside every placed control and outside the open list.
    Click(300, 280);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(TakeActions(), Actions{});
    EXPECT_EQ(TakeStarted(), Strings{});
}

TEST_F(Panel, ComboSelectLineWithAndWithoutNotification)
{
    combo->ShowList(true);
    TakeActions();
    // The list closes and the label changes either way; only notify=true makes the list and the
    // box report.
    combo->SelectLine(3, false);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), L"d");
    EXPECT_EQ(TakeActions(), Actions{});
    combo->ShowList(true);
    TakeActions();
    combo->SelectLine(3, true);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), L"d");
    EXPECT_EQ(TakeActions(), (Actions{L"c:line_selected", L"combo:line_selected"}));
}

TEST_F(Panel, ComboClearLinesReportsFromTheBoxOnly)
{
    combo->ClearLines();
    EXPECT_EQ(combo->GetLabel()->GetText(), L"");
    EXPECT_EQ(combo->GetSelectedLine(), -1);
    // The list's emptied scroll bar reports its value on the way.
    EXPECT_EQ(TakeActions(), (Actions{L"l:value_changed", L"combo:line_selected"}));
}

TEST_F(Panel, ComboOpenListPagesOnceAndScrollsOneLinePerNotch)
{
    Click(5, 5);
    const ScrollWidgetPtr& bar = combo->GetList()->GetScroll();
    ASSERT_FALSE(bar->HasFlags(CBaseWidget::FlagHidden));
    TakeActions();
    TakeStarted();
    // The track below the thumb, in the list's scroll bar.
    const int x = int(bar->GetOffset().X) + 4;
    // y 61 lies on the track below the thumb, so the press pages by the three visible lines: 0 to
    // 3. The wheel notch then scrolls one line, to 4.
    Click(x, 16 + 45);
    EXPECT_FLOAT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(TakeStarted(), Strings{"page"});
    // Wheel sends the notch twice, once without and once with broadcast, yet the value moves by
    // only one line.
    Wheel(5, 30, -1);
    EXPECT_FLOAT_EQ(bar->GetValue(), 4);
    EXPECT_TRUE(combo->IsListOpen());
}

TEST_F(Panel, CheckBoxClickCycleFromEachState)
{
    // The cb template has no check_time, so after the click from the unspecified state the mark is
    // at full alpha at once.
    Click(205, 5);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(TakeActions(), Actions{L"check:check_changed"});
    EXPECT_EQ(TakeStarted(), (Strings{"click", "on"}));
    Click(205, 5);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(TakeActions(), Actions{L"check:check_changed"});
    EXPECT_EQ(TakeStarted(), (Strings{"click", "off"}));
    check->SetUnspecifiedState();
    EXPECT_TRUE(check->GetCheckImage()->HasFlags(CBaseWidget::FlagHidden));
    EXPECT_FALSE(check->GetGrayBox()->HasFlags(CBaseWidget::FlagHidden));
    Click(205, 5);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_FALSE(check->GetCheckImage()->HasFlags(CBaseWidget::FlagHidden));
    EXPECT_EQ(CheckAlpha(*check), 255);
    EXPECT_TRUE(check->GetGrayBox()->HasFlags(CBaseWidget::FlagHidden));
}

TEST_F(Panel, CheckBoxHoverReportsOverAndLostOver)
{
    // Two moves inside the box raise only one overed; leaving it raises lost_over.
    Move(205, 5);
    Move(206, 6);
    Move(300, 280);
    EXPECT_EQ(TakeActions(), (Actions{L"check:overed", L"check:lost_over"}));
}

TEST_F(Panel, CheckImageFadesInAndBackFromMidFade)
{
    // The fade template has check_time 200. After 100 ms, 255 * 100 / 200 = 127.5 shows as 127.
    // After another 100 ms it reaches 255 and stays there.
    Frame(0);
    EXPECT_EQ(CheckAlpha(*fader), 0);
    fader->Check(true, false);
    Frame(0);
    EXPECT_EQ(CheckAlpha(*fader), 0);
    Frame(100);
    EXPECT_EQ(CheckAlpha(*fader), 127);
    Frame(100);
    EXPECT_EQ(CheckAlpha(*fader), 255);
    Frame(100);
    EXPECT_EQ(CheckAlpha(*fader), 255);
    fader->Check(false, false);
    Frame(100);
    EXPECT_EQ(CheckAlpha(*fader), 127);
    // The fade resumes from its midpoint rather than from 0: 50 ms adds about a quarter of 255 to
    // the 127.5, giving 191.
    fader->Check(true, false);
    Frame(50);
    EXPECT_EQ(CheckAlpha(*fader), 191);
}

TEST_F(Panel, RadioRingForThreeButtons)
{
    struct Case {
        int index, checked;
        bool event;
    } cases[] = {{-2, 6, true}, {-1, -1, false}, {0, 0, true}, {7, -1, false}, {8, 0, true}, {3, 3, true}};
    for (const Case& c : cases) {
        radio->Check(c.index);
        EXPECT_EQ(radio->GetChecked(), c.checked) << c.index;
        EXPECT_EQ(TakeActions(), c.event ? Actions{L"radio:change_checked"} : Actions{}) << c.index;
    }
}

TEST_F(Panel, RadioStartsWithNoneCheckedInThreeColumns)
{
    EXPECT_EQ(radio->GetChecked(), -1);
    const std::vector<CheckboxWidgetPtr>& buttons = radio->GetButtons();
    ASSERT_EQ(buttons.size(), 7u);
    // Each button: 16 box + 4 indent + 10 caption, 16 high; 7 in 3 columns give 3, 3 and 1.
    const misc::Vector<float> expected[] = {{0, 0}, {0, 16}, {0, 32}, {40, 0}, {40, 16}, {40, 32}, {80, 0}};
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->GetOffset(), expected[i]) << i;
    // 110 = two 40-pixel columns plus one 30-pixel button; 48 = three rows of 16.
    EXPECT_EQ(radio->GetSize(), misc::Vector<float>(110, 48));
}

TEST_F(Panel, RadioClickChecksSilentlyAndSwallowsButtonActions)
{
    // Local point (45, 20) is in column 1 (x 40 to 80) and row 1 (y 16 to 32), so it hits index 3
    // + 1 = 4. Clicking the checked button again changes nothing and reports nothing.
    Click(45, 150 + 20);
    EXPECT_EQ(radio->GetChecked(), 4);
    EXPECT_EQ(TakeActions(), Actions{L"radio:change_checked"});
    EXPECT_EQ(TakeStarted(), Strings{});
    Click(45, 150 + 20);
    EXPECT_EQ(TakeActions(), Actions{});
    Move(5, 155);
    EXPECT_EQ(TakeActions(), Actions{});
}

TEST_F(Panel, CheckedRadioButtonIsSeenWithoutACheckTime)
{
    // The group's buttons use the cb template, which has no check_time, so a checked button's mark
    // is fully seen without any fade.
    radio->Check(1);
    Frame(0);
    Frame(10);
    EXPECT_EQ(CheckAlpha(*radio->GetButtons()[1]), 255);
    EXPECT_FALSE(radio->GetButtons()[1]->GetCheckImage()->HasFlags(CBaseWidget::FlagHidden));
}

// The slider: track 100 wide from x 200, insets 5 and 5, thumb 10 wide: 80 pixels of travel.
TEST_F(Panel, SliderPressPutsTheThumbCentreUnderThePointer)
{
    struct Case {
        int x;
        float value;
    } cases[] = {{1, 0}, {99, 1}, {50, 0.5f}, {15, 0.0625f}};
    for (const Case& c : cases) {
        // Starts every case from 1 without an action. Even x 99, which leaves the value at 1,
        // still reports and plays the sound.
        slider->SetValue(1, false);
        Down(200 + c.x, 110);
        Up(200 + c.x, 110);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.x;
        EXPECT_EQ(TakeActions(), Actions{L"slider:value_changed"}) << c.x;
        EXPECT_EQ(TakeStarted(), Strings{"slide"}) << c.x;
    }
}

TEST_F(Panel, SliderThumbDragReportsEveryMoveAndTheRelease)
{
    slider->SetValue(0, false);
    // With the value at 0 the thumb spans x 205 to 215, so x 210 grabs it. This starts a drag and
    // plays the sound but reports nothing yet.
    Down(210, 110);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(TakeActions(), Actions{});
    EXPECT_EQ(TakeStarted(), Strings{"slide"});
    // 40 pixels of the 80-pixel travel gives 0.5. This single move is expected to report twice.
    Move(250, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(TakeActions(), (Actions{L"slider:value_changed", L"slider:value_changed"}));
    // Far past the track's end the value is held at 1.
    Move(400, 200);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1);
    TakeActions();
    Up(400, 200);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(TakeActions(), Actions{L"slider:value_changed"});
    EXPECT_EQ(TakeStarted(), Strings{"slide"});
}

TEST_F(Panel, AComboWithoutWidthGrowsToItsWidestLineAddedLater)
{
    const ComboBoxWidgetPtr fitted = Make<CComboBoxWidget>(R"(<combobox_widget combobox_template="c" />)");
    const ComboBoxWidgetPtr fixed = Make<CComboBoxWidget>(R"(<combobox_widget combobox_template="c" width="40" />)");
    ASSERT_TRUE(fitted && fixed);
    const float button = fitted->GetButton()->GetSize().X;
    const float start = fitted->GetSize().X;
    EXPECT_FLOAT_EQ(fixed->GetSize().X, 40);

    // The longer line is wider than the combo box's starting width; the shorter one sets the order
    // in which they are added.
    const std::wstring longest = L"white_font_16", shorter = L"loading";
    for (const ComboBoxWidgetPtr& box : {fitted, fixed}) {
        box->AddLine(shorter);
        box->AddLine(longest);
        box->SelectLine(1, false);
    }
    // The label shows the whole line beside the button, which moved along;
    // the list below is as wide.
    const CLabelWidget& label = *fitted->GetLabel();
    EXPECT_GT(fitted->GetSize().X, start);
    EXPECT_GE(label.GetSize().X, label.GetPreferredSize().X);
    EXPECT_FLOAT_EQ(fitted->GetButton()->GetOffset().X, fitted->GetSize().X - button);
    // The list is as wide as the label part: its width less its scroll bar equals the box width
    // less the button.
    EXPECT_FLOAT_EQ(fitted->GetList()->GetSize().X - fitted->GetList()->GetScrollWidth(), fitted->GetSize().X - button);
    // Shorter lines leave it; a longer text in a line widens it again.
    const float wide = fitted->GetSize().X;
    // The width never shrinks: adding a short line and clearing every line keeps the grown width.
    fitted->AddLine(L"a");
    fitted->ClearLines();
    EXPECT_FLOAT_EQ(fitted->GetSize().X, wide);
    fitted->AddLine(longest);
    fitted->SetLine(0, longest + longest);
    EXPECT_GT(fitted->GetSize().X, wide);
    // A width from the element is kept.
    EXPECT_FLOAT_EQ(fixed->GetSize().X, 40);
}

TEST_F(Panel, SliderHeightIsTheLargerImageHeight)
{
    // Height 20 is the larger of the track's 10 and the thumb's 20. SetSize keeps the new width
    // but not the height.
    EXPECT_EQ(slider->GetSize(), misc::Vector<float>(100, 20));
    slider->SetSize(200, 77);
    EXPECT_EQ(slider->GetSize(), misc::Vector<float>(200, 20));
    // Travel is 200 - 5 - 5 - 10 = 180, so a value of 0.25 puts the thumb at 5 + 45.
    EXPECT_FLOAT_EQ(slider->GetThumb()->GetOffset().X, 5 + 0.25f * 180);
}

}  // namespace
}  // namespace vorn::test
