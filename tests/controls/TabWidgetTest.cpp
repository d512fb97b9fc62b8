/*
 * Exercises the tab widget loaded from XML against the "top" and "left" templates. It checks panel
 * switching by clicking tab buttons, silent reselection, button overlap and layers, an
 * out-of-range selection and tab-less widgets. It also checks left-aligned layout, panel lookup,
 * and the shared panel size and insets. Loaded builds panels p0, p1 and so on, each 60 x 40 with
 * an empty caption, creates the widget through the widget factory, loads it against the parsed
 * templates, adds it to the root and drains the actions loading caused.
 */
#include <gtest/gtest.h>

#include "controls/TabWidget.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using gui::CTabWidget;
using gui::CWidget;
using gui::TabWidgetPtr;

// Tab buttons are 16 x 16 arrow pictures; panels are at least 60 x 40.
const char* const kTabTemplates = R"(<templates>
  <button_template id="b" image="arrow"/>
  <tab_template id="top" button_template="b" back_image="track" tab_offset_left="3" tab_offset_right="2"
                tab_offset_bottom="1" tab_space="4">
    <tab_insets left="1" top="2" right="3" bottom="4"/>
  </tab_template>
  <tab_template id="left" button_template="b" back_image="track" alignment_left="true"/>
</templates>)";

class Tabs : public ControlsTest {
protected:
    // The templates are parsed once per test and kept so every Loaded call can load against them.
    Tabs() : m_Tabs(Parse(kTabTemplates)) {}

    // extra holds further attributes for the tab_widget element itself, such as selected.
    TabWidgetPtr Loaded(const std::string& style, int tabs, const std::string& extra = "")
    {
        std::string xml = "<tab_widget id=\"tabs\" tab_template=\"" + style + "\" " + extra + "><tabs>";
        for (int i = 0; i < tabs; ++i)
            xml += "<tab id=\"p" + std::to_string(i) + "\" caption=\"\" width=\"60\" height=\"40\"/>";
        xml += "</tabs></tab_widget>";
        const core::SettingsGroupPtr element = Parse(xml);
        // EXPECT_NE records a failure, without stopping, when the factory's "tab_widget" is not a
        // CTabWidget.
        TabWidgetPtr tab(dynamic_cast<CTabWidget*>(gui::WidgetFactory::Instance().Create(L"tab_widget").get()));
        EXPECT_NE(tab, nullptr);
        tab->Load(*element, *m_Tabs);
        root->AddWidget(tab);
        TakeActions();
        return tab;
    }

    // The centre of a tab button in root coordinates.
    misc::Vector<int> TabCentre(const CTabWidget& tabs, unsigned i) const
    {
        const gui::CButtonWidget& button = *tabs.GetTabButton(i);
        // Adds the tab widget's own offset because it sits directly under the root; the float
        // centre is truncated to whole pixels for the input helpers.
        const misc::Vector<float> c = tabs.GetOffset() + button.GetOffset() + button.GetSize() * 0.5f;
        return {int(c.X), int(c.Y)};
    }

private:
    core::SettingsGroupPtr m_Tabs;
};

TEST_F(Tabs, PressingAnotherTabSwitchesPanelsAndThePressedTabDoesNothing)
{
    TabWidgetPtr tabs = Loaded("top", 2);
    ASSERT_EQ(tabs->GetSelectedPanel(), 0);
    const misc::Vector<int> first = TabCentre(*tabs, 0), second = TabCentre(*tabs, 1);
    // The first tab is already selected, so clicking it changes nothing and reports nothing.
    Click(first.X, first.Y);
    EXPECT_EQ(tabs->GetSelectedPanel(), 0);
    EXPECT_EQ(TakeActions(), Actions{});
    Click(second.X, second.Y);
    EXPECT_EQ(tabs->GetSelectedPanel(), 1);
    const Actions actions = TakeActions();
    // Searched for rather than compared whole, so other actions from the click may accompany
    // panel_selected.
    EXPECT_NE(std::find(actions.begin(), actions.end(), L"tabs:panel_selected"), actions.end());
    // The panel left behind is both hidden and disabled, not merely hidden.
    EXPECT_TRUE(tabs->GetPanelContent(0)->HasFlags(CWidget::FlagHidden | CWidget::FlagDisabled));
    EXPECT_FALSE(tabs->GetPanelContent(1)->HasFlags(CWidget::FlagHidden));
}

TEST_F(Tabs, SelectingTheShownPanelReportsNothing)
{
    TabWidgetPtr tabs = Loaded("top", 3);
    // Panel 0 is already shown after loading, so only the change to 2 reports.
    tabs->SelectPanel(0);
    EXPECT_EQ(TakeActions(), Actions{});
    tabs->SelectPanel(2);
    EXPECT_EQ(TakeActions(), Actions{L"tabs:panel_selected"});
}

TEST_F(Tabs, OverlappingTabsPutEarlierOnesAndTheSelectedOneInFront)
{
    TabWidgetPtr tabs = Loaded("top", 3, "selected=\"1\"");
    const float w = tabs->GetTabButton(0)->GetSize().X;
    // With tab_offset_left 3 and tab_space 4, button i sits at 3 + i x (w - 4), so neighbours
    // overlap by 4 pixels.
    EXPECT_EQ(tabs->GetTabButton(0)->GetOffset().X, 3);
    EXPECT_EQ(tabs->GetTabButton(1)->GetOffset().X, 3 + w - 4);
    EXPECT_EQ(tabs->GetTabButton(2)->GetOffset().X, 3 + 2 * (w - 4));
    // With three buttons and button 1 selected, earlier buttons stack higher (5 for button 0, 3
    // for button 2), and the selected one goes above all.
    EXPECT_EQ(tabs->GetTabButton(0)->GetLayer(), 5u);
    EXPECT_EQ(tabs->GetTabButton(1)->GetLayer(), unsigned(CWidget::LayerAlwaysOnTop));
    EXPECT_EQ(tabs->GetTabButton(2)->GetLayer(), 3u);
    tabs->SelectPanel(2);
    // Losing the selection returns button 1 to its place in that order; the background (1) and
    // panels (2) stay beneath every button.
    EXPECT_EQ(tabs->GetTabButton(1)->GetLayer(), 4u);
    EXPECT_EQ(tabs->GetBackground()->GetLayer(), 1u);
    EXPECT_EQ(tabs->GetPanelContent(0)->GetLayer(), 2u);
}

TEST_F(Tabs, SelectedOutsideTheTabsLeavesEveryPanelHidden)
{
    // 7 lies outside panels 0..2, so nothing is selected, every panel is hidden and loading
    // reports nothing.
    TabWidgetPtr tabs = Loaded("top", 3, "selected=\"7\"");
    EXPECT_EQ(tabs->GetSelectedPanel(), -1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(tabs->GetPanelContent(i)->HasFlags(CWidget::FlagHidden)) << i;
    EXPECT_EQ(TakeActions(), Actions{});
}

TEST_F(Tabs, WithoutTabsThereIsNothingButTheCommonKeys)
{
    // A self-closed element and an empty tabs element both load as no panels. The id and x, y keys
    // are still read.
    for (const char* xml : {"<tab_widget id=\"empty\" x=\"5\" y=\"6\" tab_template=\"top\"/>",
                            "<tab_widget id=\"empty\" x=\"5\" y=\"6\" tab_template=\"top\"><tabs/></tab_widget>"}) {
        // Built directly rather than through the factory, and never added to the root.
        TabWidgetPtr tabs(new CTabWidget(L"", 0, 0));
        tabs->Load(*Parse(xml), *Parse(kTabTemplates));
        EXPECT_EQ(tabs->EnumPanels(), 0u) << xml;
        EXPECT_EQ(tabs->GetPreferredSize(), misc::Vector<float>(0, 0));
        EXPECT_EQ(tabs->GetBackground(), nullptr);
        EXPECT_EQ(tabs->GetId(), L"empty");
        EXPECT_EQ(tabs->GetOffset(), misc::Vector<float>(5, 6));
        EXPECT_EQ(tabs->GetSelectedPanel(), -1);
    }
}

TEST_F(Tabs, TabsOnTheLeftStackDownAndPanelsSitToTheirRight)
{
    TabWidgetPtr tabs = Loaded("left", 2);
    ASSERT_TRUE(tabs->IsAlignedLeft());
    const misc::Vector<float> button = tabs->GetTabButton(0)->GetSize();
    // Left-aligned buttons stack downward by one button height, and panels start one button width
    // to the right.
    EXPECT_EQ(tabs->GetTabButton(1)->GetOffset(), misc::Vector<float>(0, button.Y));
    EXPECT_EQ(tabs->GetPanelContent(1)->GetOffset(), misc::Vector<float>(button.X, 0));
    const misc::Vector<float> panel = tabs->GetPanelContent(1)->GetSize();
    // The preferred size puts one panel beside the button column: panel width plus button width,
    // panel height.
    EXPECT_EQ(tabs->GetPreferredSize(), misc::Vector<float>(panel.X + button.X, panel.Y));
    EXPECT_GE(panel.X, 60);
    EXPECT_GE(panel.Y, 40);
}

TEST_F(Tabs, PanelContentByIndexAndById)
{
    TabWidgetPtr tabs = Loaded("top", 3);
    EXPECT_EQ(tabs->GetPanelContent(1)->GetId(), L"p1");
    EXPECT_EQ(tabs->GetPanelContent(L"p2"), tabs->GetPanelContent(2));
    // -1 and 3 (one past the last of three) both give null, as does an unknown id.
    EXPECT_EQ(tabs->GetPanelContent(-1), nullptr);
    EXPECT_EQ(tabs->GetPanelContent(3), nullptr);
    EXPECT_EQ(tabs->GetPanelContent(L"none"), nullptr);
}

TEST_F(Tabs, PanelsShareTheLargestSizeAndTheTemplateInsets)
{
    TabWidgetPtr tabs = Loaded("top", 2);
    const CWidget& first = *tabs->GetPanelContent(0);
    // Both panels take the same size, the largest needed, and the tab_insets top of 2.
    EXPECT_EQ(first.GetSize(), tabs->GetPanelContent(1)->GetSize());
    EXPECT_EQ(first.GetInsets().Top, 2);
    // Under top alignment the panels start just below the button row.
    EXPECT_EQ(first.GetOffset().Y, tabs->GetTabButton(0)->GetSize().Y);
    EXPECT_EQ(tabs->GetBackground()->GetOffset().Y, first.GetOffset().Y - 1);
}

}  // namespace
}  // namespace vorn::test
