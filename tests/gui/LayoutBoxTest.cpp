/*
 * Loads windows from XML, lays them out, and checks where each child ends up. The XML uses box
 * keys: pack, align, flex, orient, abs_pos, width, height, and insets given as a named object.
 * Describe turns a widget's offset and size into text, so a whole case compares as one string.
 * Later tests check the preferred size from measuring, relayout on every SetSize, and how removing
 * widgets prunes items from the layout boxes. Each test registers the test widget classes first,
 * so that the factory can build "test_widget" while loading.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/gui/LoadFixtures.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;
using namespace vorn::gui::testing;

namespace {

// "id x y w h" of the widget, two decimals.
std::wstring Describe(const CBaseWidget& w)
{
    char text[160];
    // The numbers are printed into a narrow buffer, then widened byte by byte. This works because
    // the text holds only digits, signs, points and spaces.
    std::snprintf(text, sizeof text, " %.2f %.2f %.2f %.2f", w.GetOffset().X, w.GetOffset().Y, w.GetSize().X,
                  w.GetSize().Y);
    std::wstring out = w.GetId();
    for (const char* c = text; *c; ++c) out += static_cast<wchar_t>(*c);
    return out;
}

std::wstring DescribeIds(const CBaseWidget& root, const std::vector<std::wstring>& ids)
{
    std::wstring out;
    for (const std::wstring& id : ids) {
        const WidgetPtr w = root.GetWidget(id, true);
        // An id that is not found prints as "id missing", so the string comparison fails with a
        // message instead of dereferencing null.
        out += w ? Describe(*w) : id + L" missing";
        out += L"; ";
    }
    return out;
}

// Left and right insets of 10 each leave 280 of a 300-wide window for the row.
const char* const kInsets10 = "<named_object name=\"insets\"><insets left=\"10\" right=\"10\"/></named_object>";

}  // namespace

TEST(LayoutBox, LoadedTreesLayOutAsTheBoxKeysSay)
{
    RegisterTestWidgets();
    struct Case {
        const char* name;
        std::string xml;
        float width, height;
        // With measure set, UpdateLayout runs after SetSize 0 by 0, so the boxes size the window
        // from its children.
        bool measure;  // UpdateLayout after SetSize
        std::vector<std::wstring> ids;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"fixed and flexible items share a 300-wide row",
         std::string("<window>") + kInsets10 +
             "<test_widget id=\"A\" width=\"80\"/><test_widget id=\"B\" flex=\"1\"/>"
             "<test_widget id=\"C\" flex=\"2\"/></window>",
         300,
         50,
         false,
         {L"A", L"B", L"C"},
         L"A 10.00 0.00 80.00 50.00; B 90.00 0.00 66.67 50.00; C 156.67 0.00 133.33 50.00; "},
        {"pack center moves the row by half the free length",
         std::string("<window pack=\"center\">") + kInsets10 +
             "<test_widget id=\"A\" width=\"50\"/><test_widget id=\"B\" width=\"50\"/>"
             "<test_widget id=\"C\" width=\"50\"/></window>",
         300,
         50,
         false,
         {L"A", L"B", L"C"},
         L"A 75.00 0.00 50.00 50.00; B 125.00 0.00 50.00 50.00; C 175.00 0.00 50.00 50.00; "},
        {"pack end puts the row against the right inset",
         std::string("<window pack=\"end\">") + kInsets10 + "<test_widget id=\"A\" width=\"50\"/></window>",
         300,
         50,
         false,
         {L"A"},
         L"A 240.00 0.00 50.00 50.00; "},
        {"align center centres across",
         "<window align=\"center\"><test_widget id=\"A\" width=\"20\" height=\"40\"/></window>",
         100,
         100,
         false,
         {L"A"},
         L"A 0.00 30.00 20.00 40.00; "},
        {"align stretch fills across",
         "<window align=\"stretch\"><test_widget id=\"A\" width=\"20\" height=\"40\"/></window>",
         100,
         100,
         false,
         {L"A"},
         L"A 0.00 0.00 20.00 100.00; "},
        {"align start leaves the item",
         "<window align=\"start\"><test_widget id=\"A\" width=\"20\" height=\"40\"/></window>",
         100,
         100,
         false,
         {L"A"},
         L"A 0.00 0.00 20.00 40.00; "},
        {"align end puts the item at the far side",
         "<window align=\"end\"><test_widget id=\"A\" width=\"20\" height=\"40\"/></window>",
         100,
         100,
         false,
         {L"A"},
         L"A 0.00 60.00 20.00 40.00; "},
        {"flexible items below their minimum are raised to it",
         "<window><test_widget id=\"A\" width=\"150\"/><test_widget id=\"B\" flex=\"1\"/>"
         "<test_widget id=\"C\" flex=\"1\" width=\"20\"/></window>",
         100,
         10,
         false,
         {L"A", L"B", L"C"},
         L"A 0.00 0.00 150.00 10.00; B 150.00 0.00 0.00 10.00; C 150.00 0.00 20.00 10.00; "},
        {"abs_pos keeps its place and does not count",
         std::string("<window pack=\"center\">") + kInsets10 +
             "<test_widget id=\"P\" abs_pos=\"true\" x=\"7\" y=\"9\" width=\"30\" height=\"5\"/>"
             "<test_widget id=\"A\" width=\"80\"/></window>",
         300,
         50,
         false,
         {L"P", L"A"},
         L"P 7.00 9.00 30.00 5.00; A 110.00 0.00 80.00 50.00; "},
        {"orient overrides the name of an hbox",
         "<window><hbox orient=\"vertical\" align=\"start\"><test_widget id=\"A\" height=\"10\" width=\"5\"/>"
         "<test_widget id=\"B\" height=\"20\" width=\"5\"/></hbox></window>",
         100,
         100,
         false,
         {L"A", L"B"},
         L"A 0.00 0.00 5.00 10.00; B 0.00 10.00 5.00 20.00; "},
        {"a vbox places its items in the widget's coordinates",
         "<window><test_widget id=\"A\" width=\"30\"/><vbox align=\"start\"><test_widget id=\"B\" width=\"5\" "
         "height=\"10\"/><spacer height=\"4\"/><test_widget id=\"C\" width=\"5\" height=\"10\"/></vbox></window>",
         100,
         100,
         false,
         {L"A", L"B", L"C"},
         L"A 0.00 0.00 30.00 100.00; B 30.00 0.00 5.00 10.00; C 30.00 14.00 5.00 10.00; "},
        {"measuring sums the fixed items and the largest flexible unit",
         "<window><named_object name=\"insets\"><insets left=\"5\" right=\"7\"/></named_object>"
         "<test_widget id=\"A\" width=\"80\"/><test_widget id=\"B\" flex=\"1\" width=\"50\"/>"
         "<test_widget id=\"C\" flex=\"2\" width=\"60\"/></window>",
         0,
         0,
         true,
         {L"A", L"B", L"C"},
         L"A 5.00 0.00 80.00 0.00; B 85.00 0.00 50.00 0.00; C 135.00 0.00 100.00 0.00; "},
        {"a widget's width is a minimum its children cannot shrink",
         "<window><test_widget id=\"W\" width=\"200\"><test_widget id=\"inner\" width=\"20\"/></test_widget>"
         "</window>",
         0,
         0,
         true,
         {L"W", L"inner"},
         L"W 0.00 0.00 200.00 0.00; inner 0.00 0.00 20.00 0.00; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::CSettings settings;
        // Each case parses into its own settings, so the returned element is this case's window.
        const core::SettingsGroupPtr element = ParseXml(settings, c.xml);
        gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
        // An empty template group is passed, since none of these elements use templates.
        window->Load(*element, *core::CSettingsGroup::Empty());
        window->SetSize(c.width, c.height);
        if (c.measure) window->UpdateLayout();
        EXPECT_EQ(DescribeIds(*window, c.ids), c.expected);
    }
}

TEST(LayoutBox, MeasuringGivesTheWindowItsPreferredSize)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element =
        ParseXml(settings,
                 "<window><named_object name=\"insets\"><insets left=\"5\" right=\"7\" top=\"1\"/></named_object>"
                 "<test_widget id=\"A\" width=\"80\" height=\"3\"/><test_widget id=\"B\" flex=\"1\" width=\"50\"/>"
                 "<test_widget id=\"C\" flex=\"2\" width=\"60\" height=\"9\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
    window->Load(*element, *core::CSettingsGroup::Empty());
    const misc::Vector<float> preferred = window->GetLayoutBox()->GetPreferredSize();
    // The width is the insets plus 80 + 50 + 100 as in the measuring case. The height is the top
    // inset 1 plus the tallest item, 9.
    EXPECT_FLOAT_EQ(preferred.X, 5 + 7 + 230);
    EXPECT_FLOAT_EQ(preferred.Y, 1 + 9);
    window->UpdateLayout();
    // UpdateLayout gives the window exactly the preferred size measured above.
    EXPECT_FLOAT_EQ(window->GetSize().X, 5 + 7 + 230);
    EXPECT_FLOAT_EQ(window->GetSize().Y, 1 + 9);
}

TEST(LayoutBox, EverySetSizeLaysOutEvenWithAnUnchangedSize)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element =
        ParseXml(settings, "<window><test_widget id=\"A\" width=\"10\"/><test_widget id=\"B\" width=\"10\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
    window->Load(*element, *core::CSettingsGroup::Empty());
    window->SetSize(100, 10);
    const WidgetPtr a = window->GetWidget(L"A", false), b = window->GetWidget(L"B", false);
    a->SetOffset(50, 50);
    // The size is the same as before, yet laying out again puts A back at 0, 0 after it was moved
    // to 50, 50.
    window->SetSize(100, 10);
    EXPECT_EQ(Describe(*a), L"A 0.00 0.00 10.00 10.00");

    // A removed child's gap stays until the next layout; its item leaves every box.
    window->RemoveWidget(a);
    // Update removes A's item from the box. B keeps its old x of 10 until the offsets are laid out
    // again.
    window->Update();
    EXPECT_EQ(window->GetLayoutBox()->GetItems().size(), 1u);
    EXPECT_EQ(Describe(*b), L"B 10.00 0.00 10.00 10.00");
    window->UpdateLayoutOffsets();
    EXPECT_EQ(Describe(*b), L"B 0.00 0.00 10.00 10.00");
}

TEST(LayoutBox, RemovedChildLeavesNestedBoxes)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element =
        ParseXml(settings, "<window><hbox><vbox><test_widget id=\"A\"/></vbox><test_widget id=\"B\"/></hbox></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
    window->Load(*element, *core::CSettingsGroup::Empty());
    const auto& hbox = window->GetLayoutBox()->GetItems().at(0);
    ASSERT_EQ(hbox->GetItems().size(), 2u);
    ASSERT_EQ(hbox->GetItems()[0]->GetItems().size(), 1u);
    // Both removals are made before the one Update that prunes the nested boxes.
    window->RemoveWidget(window->GetWidget(L"A", false));
    window->RemoveWidget(window->GetWidget(L"B", false));
    window->Update();
    EXPECT_EQ(hbox->GetItems().size(), 1u);  // the vbox stays, empty
    EXPECT_TRUE(hbox->GetItems()[0]->GetItems().empty());
    EXPECT_TRUE(window->GetChildWidgets().empty());
}

TEST(LayoutBox, RemoveAllWidgetsDropsTheBox)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element = ParseXml(settings, "<window><test_widget id=\"A\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
    window->Load(*element, *core::CSettingsGroup::Empty());
    const auto box = window->GetLayoutBox();
    window->RemoveAllWidgets();
    // RemoveAllWidgets drops the window's box and clears the box's owner. The SetSize and
    // UpdateLayout that follow check only that both calls run with no box.
    EXPECT_EQ(window->GetLayoutBox(), nullptr);
    EXPECT_EQ(box->GetOwner(), nullptr);
    window->SetSize(10, 10);
    window->UpdateLayout();
}
