/*
 * Checks how controls load from XML with bad or missing data: numbers that do not convert,
 * non-finite numbers, values beyond float, missing groups, unknown templates and a combo box never
 * loaded. Each test parses an element with Parse, loads a widget against the fixture's templates,
 * then reads the log through TakeLog, which also empties it, so each check sees only the lines
 * written since the last one.
 */
#include <gtest/gtest.h>

#include "controls/ComboBoxWidget.h"
#include "controls/ListWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/SliderWidget.h"
#include "core/BadCast.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using namespace gui;

using BadXml = ControlsTest;

TEST_F(BadXml, LettersForANumberFailTheLoadWithTheLoadersLine)
{
    const core::SettingsGroupPtr element = Parse(R"(<scroll_widget id="bar" scroll_template="s" max_value="abc"/>)");
    // Built directly with empty images, so the throw comes from Load and not from the fixture's
    // Make.
    ScrollWidgetPtr bar(new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                          graphics::CImage(), true, L"", 0, 0));
    EXPECT_THROW(bar->Load(*element, Templates()), core::BadCast);
    const std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    // The wide line goes through WideToUtf8 only so a failure message prints readably.
    EXPECT_NE(log[0].find(L"(bad cast)"), std::wstring::npos) << platform::WideToUtf8(log[0]);
}

// A number that does not convert ends the load with one line naming the
// element that holds it (a template too), the attribute, its text and what is
// wrong with it. (A widget whose own id is not read yet is loaded into "".)
TEST_F(BadXml, NumbersThatDoNotConvertNameTheirElementAttributeAndValue)
{
    // Shared by every case below: "wide" holds letters in a number attribute, and "cut" holds them
    // in a child element, so that failure names "insets" rather than the widget.
    const core::SettingsGroupPtr templates = Parse(R"(<templates>
  <checkbox_template id="wide" box_image="box" check_image="check" font="f" indent="wide"/>
  <list_template id="cut" font="f"><insets left="1" top="x"/></list_template>
</templates>)");
    // Each case pairs an element with the exact text of its log line; the "gui/30: " prefix and "
    // (bad cast)" suffix are added when comparing.
    const struct Case {
        const char* xml;
        const wchar_t* line;
    } cases[] = {
        {R"(<list_widget id="l" list_template="l" list_height="1e300"/>)",
         LR"(Element "list_widget" (id "l") loading into widget "": "list_height" = "1e300" is above 2147483647)"},
        {R"(<combobox_widget id="c" combobox_template="c" list_height="-99999999999"/>)",
         LR"(Element "combobox_widget" (id "c") loading into widget "": "list_height" = "-99999999999" is below )"
         LR"(-2147483648)"},
        {R"(<list_widget id="l" list_template="l" selected="2.5"/>)",
         LR"(Element "list_widget" (id "l") loading into widget "": "selected" = "2.5" is not written as a whole )"
         LR"(number)"},
        {R"(<edit_widget id="e" max_chars="1e300"/>)",
         LR"(Element "edit_widget" (id "e") loading into widget "e": "max_chars" = "1e300" is above 4294967295)"},
        {R"(<edit_widget id="e" max_chars="-1"/>)",
         LR"(Element "edit_widget" (id "e") loading into widget "e": "max_chars" = "-1" is below 0)"},
        {R"(<scroll_widget id="bar" scroll_template="s" max_value="abc"/>)",
         LR"(Element "scroll_widget" (id "bar") loading into widget "": "max_value" = "abc" is not a number)"},
        {R"(<checkbox_widget id="box" checkbox_template="wide"/>)",
         LR"(Element "checkbox_widget" (id "box") loading into widget "": checkbox_template "wide": "indent" = )"
         LR"("wide" is not a number)"},
        {R"(<list_widget id="l" list_template="cut"/>)",
         LR"(Element "insets" (id "") loading into widget "": "top" = "x" is not a number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const core::SettingsGroupPtr element = Parse(c.xml);
        const gui::WidgetPtr widget = gui::WidgetFactory::Instance().Create(element->GetId());
        // Stops this case before Load if the factory makes no widget for the element.
        ASSERT_NE(widget, nullptr);
        EXPECT_THROW(widget->Load(*element, *templates), core::BadCast);
        // Exactly one line per failed load: no warnings may come before or after it.
        EXPECT_EQ(TakeLog(), std::vector<std::wstring>{L"gui/30: " + std::wstring(c.line) + L" (bad cast)"});
    }
}

// Non-finite values do not throw; each is skipped with one warning, so the defaults 1, 1 and 0
// stay and the scroll bar logs 3 lines.
TEST_F(BadXml, NonFiniteNumbersLeaveTheStateAndWarn)
{
    ScrollWidgetPtr bar = Make<CScrollWidget>(R"(<scroll_widget id="bar" scroll_template="s" max_value="nan"
                                                  page_size="inf" value="-inf"/>)");
    EXPECT_FLOAT_EQ(bar->GetMaxValue(), 1);
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 1);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(TakeLog().size(), 3u);
    SliderWidgetPtr slider = Make<CSliderWidget>(R"(<slider_widget id="s" slider_template="sl" value="nan"/>)");
    EXPECT_FLOAT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(TakeLog().size(), 1u);
}

// 1e39 is above float's largest value (about 3.4e38), so the reader throws BadCast instead of
// warning, and the value keeps its 0.
TEST_F(BadXml, NumbersBeyondFloatFailAsTheSettingsReaderSays)
{
    const core::SettingsGroupPtr element = Parse(R"(<slider_widget id="s" slider_template="sl" value="1e39"/>)");
    SliderWidgetPtr slider(new CSliderWidget(graphics::CImage(), graphics::CImage(), L"", 0, 0));
    EXPECT_THROW(slider->Load(*element, Templates()), core::BadCast);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0);
}

// Absent child groups are not errors: controls load empty and nothing is logged.
TEST_F(BadXml, MissingGroupsGiveEmptyControls)
{
    RadioButtonGroupWidgetPtr radio = Make<CRadioButtonGroupWidget>(R"(<radio_group_widget id="r"/>)");
    EXPECT_TRUE(radio->GetButtons().empty());
    EXPECT_EQ(radio->GetSize(), misc::Vector<float>(0, 0));
    // Checking index 0 with no buttons leaves nothing checked, so GetChecked stays -1.
    radio->Check(0);
    EXPECT_EQ(radio->GetChecked(), -1);
    ListWidgetPtr list = Make<CListWidget>(R"(<list_widget id="l" list_template="l"/>)");
    EXPECT_EQ(list->EnumLines(), 0u);
    EXPECT_EQ(list->GetSelectedLine(), -1);
    ComboBoxWidgetPtr combo = Make<CComboBoxWidget>(R"(<combobox_widget id="c" combobox_template="c"/>)");
    EXPECT_EQ(combo->GetLabel()->GetText(), L"");
    EXPECT_EQ(TakeLog(), std::vector<std::wstring>{});
}

// An unknown template id gives a size of (0, 0) and no error.
TEST_F(BadXml, UnknownTemplateIdsGiveNoPictures)
{
    ScrollWidgetPtr bar = Make<CScrollWidget>(R"(<scroll_widget id="bar" scroll_template="nope"/>)");
    EXPECT_EQ(bar->GetSize(), misc::Vector<float>(0, 0));
    SliderWidgetPtr slider = Make<CSliderWidget>(R"(<slider_widget id="s" slider_template="nope"/>)");
    EXPECT_EQ(slider->GetSize(), misc::Vector<float>(0, 0));
    ComboBoxWidgetPtr combo = Make<CComboBoxWidget>(R"(<combobox_widget id="c" combobox_template="nope">
        <strings><string text="a"/></strings></combobox_widget>)");
    // The combo box's strings are not loaded into its lines without its template.
    EXPECT_EQ(combo->EnumLines(), 0u);
    root->AddWidget(combo);
    // Clicking and drawing must still work on such a control; the drawing is only required to be
    // non-empty.
    Click(0, 0);
    EXPECT_NE(Drawn(*root), "");
}

// Without Load the combo box has no parts, yet adding, selecting, showing the list, sizing and
// clicking must run; its preferred size stays (0, 0) and it gains no children.
TEST_F(BadXml, NeverLoadedComboBoxHasEmptyParts)
{
    ComboBoxWidgetPtr combo(new CComboBoxWidget(L"c", 0, 0));
    root->AddWidget(combo);
    combo->AddLine(L"a");
    combo->SelectLine(0, false);
    combo->ShowList(true);
    combo->SetSize(50, 50);
    Click(1, 1);
    EXPECT_EQ(combo->GetPreferredSize(), misc::Vector<float>(0, 0));
    EXPECT_TRUE(combo->GetChildWidgets().empty());
}

}  // namespace
}  // namespace vorn::test
