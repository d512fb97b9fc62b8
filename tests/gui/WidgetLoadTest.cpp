/*
 * Tests how a window loads its widget tree from parsed XML settings: the common keys, children,
 * layers, templates and insets, reloading, unknown elements, cycles, nesting limits, bad values
 * and the error lines each failure logs. Each test parses XML into a settings tree, loads it into
 * a CBaseWindow with a LogCapture active, then checks the result through small helpers. These
 * helpers print the tree as text, pick the GUI log lines of one level, and measure depth along
 * first children. The last test checks that AddWidget refuses to make a widget its own descendant.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/BadCast.h"
#include "core/SubSystemLogClient.h"
#include "gui/WidgetLoadPath.h"
#include "tests/gui/LoadFixtures.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;
using namespace vorn::gui::testing;

namespace {

// The shared empty group, passed where a load takes templates, for tests that load without any.
const core::CSettingsGroup& NoTemplates()
{
    return *core::CSettingsGroup::Empty();
}

// The widget tree as text: id(children...).
std::wstring Tree(const CBaseWidget& w)
{
    // A widget with no children prints as its bare id; otherwise its children follow in list order
    // inside parentheses. So a window "main" holding "outer", which holds "inner", prints
    // "main(outer(inner))".
    std::wstring out = w.GetId();
    if (w.GetChildWidgets().empty()) return out;
    out += L"(";
    // The separator is decided by comparing each child pointer with the list's last one. So two
    // distinct children that share an id still print as "A A".
    for (const WidgetPtr& c : w.GetChildWidgets()) out += Tree(*c) + (c == w.GetChildWidgets().back() ? L"" : L" ");
    return out + L")";
}

// Keeps only records on the GUI log's channel, matched by name, at exactly the given level, in the
// order they were captured.
std::vector<std::wstring> GuiLines(const LogCapture& log, int level)
{
    std::vector<std::wstring> lines;
    for (const LogRecord& r : log.Records())
        if (r.channel == core::GetGuiLog().GetName() && r.level == level) lines.push_back(r.text);
    return lines;
}

int Depth(const CBaseWidget& w)
{
    int depth = 1;
    // Follows only the first child at each level, counting the widget itself as 1. A window with
    // one chain of 63 nested widgets gives 64; a window with no children gives 1.
    for (const CBaseWidget* at = &w; !at->GetChildWidgets().empty(); at = at->GetChildWidgets().front().get()) ++depth;
    return depth;
}

}  // namespace

TEST(WidgetLoad, CommonKeysChildrenAndLayers)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element =
        ParseXml(settings,
                 "<window id=\"main\" x=\"3\" y=\"\" color=\"1 2 3 4\">"
                 "<test_widget id=\"outer\"><hbox><test_widget id=\"inner\" x=\"\" y=\"2.5\"/></hbox></test_widget>"
                 "<test_widget id=\"empty\" layer=\"\"/><test_widget id=\"top\" layer=\"-1\"/>"
                 "<test_widget id=\"seven\" layer=\"7\"/><test_widget id=\"plain\"/></window>");
    // The id given here is replaced by the element's id attribute, which the first check proves.
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"constructed"));
    window->Load(*element, NoTemplates());
    EXPECT_EQ(window->GetId(), L"main");
    // An empty y attribute leaves y at 0, while x takes 3.
    EXPECT_EQ(window->GetOffset(), misc::Vector<float>(3, 0));
    EXPECT_EQ(window->GetColor(), graphics::Color::FromString(L"1 2 3 4"));
    // A widget inside an hbox inside a widget is that widget's child.
    EXPECT_EQ(Tree(*window), L"main(top plain seven empty outer(inner))");
    const WidgetPtr inner = window->GetWidget(L"inner", true);
    EXPECT_EQ(inner->GetParentWidget(), window->GetWidget(L"outer", false).get());
    EXPECT_EQ(inner->GetOffset(), misc::Vector<float>(0, 2.5f));
    const auto& outerBox = window->GetWidget(L"outer", false)->GetLayoutBox();
    ASSERT_EQ(outerBox->GetItems().size(), 1u);
    // The hbox becomes an item of outer's layout box that no widget owns, and it holds inner's own
    // box. So the box nesting is kept even though the widget tree skips it.
    EXPECT_EQ(outerBox->GetItems()[0]->GetOwner(), nullptr);
    EXPECT_EQ(outerBox->GetItems()[0]->GetItems().at(0), inner->GetLayoutBox());
    // Layer "" is 0 and takes the frontmost normal layer; "-1" is always on top.
    EXPECT_EQ(window->GetWidget(L"empty", false)->GetLayer(), 1u);
    EXPECT_EQ(window->GetWidget(L"top", false)->GetLayer(), CWidget::LayerAlwaysOnTop);
    EXPECT_EQ(window->GetWidget(L"seven", false)->GetLayer(), 7u);
    // A widget without a layer key gets 7, the same layer as the widget loaded before it. In the
    // expected tree, the always-on-top child comes first, and among equal layers the later-loaded
    // child stands before the earlier one.
    EXPECT_EQ(window->GetWidget(L"plain", false)->GetLayer(), 7u);
}

TEST(WidgetLoad, TemplatesAreDirectChildrenFirstMatchElseEmpty)
{
    core::CSettings settings;
    const core::SettingsGroupPtr templates =
        ParseXml(settings,
                 "<templates><group><button_template id=\"deep\" n=\"nested\"/></group>"
                 "<button_template id=\"a\" n=\"first\"/><button_template id=\"a\" n=\"second\"/>"
                 "<label_template id=\"b\" n=\"label\"/></templates>");
    struct Case {
        const char* element;
        const wchar_t* expected;
    };
    // Only direct children of the templates group are searched, matched by element name and id,
    // and the first match wins. So "a" gives "first", while "deep" is nested too far and "b" has
    // the wrong element name. The element's label_template attribute is ignored when the key asked
    // for is button_template. A miss still yields a group, whose n reads empty.
    const Case cases[] = {
        {"<w button_template=\"a\"/>", L"first"}, {"<w button_template=\"deep\"/>", L""},
        {"<w button_template=\"b\"/>", L""},      {"<w button_template=\"none\"/>", L""},
        {"<w label_template=\"a\"/>", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        core::CSettings own;
        const core::SettingsGroupPtr element = ParseXml(own, c.element);
        const core::SettingsGroupPtr found = CBaseWidget::GetTemplate(*element, *templates, L"button_template");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetValue(L"n"), c.expected);
    }
    core::CSettings own;
    // A miss returns the shared empty group itself, compared here by pointer.
    EXPECT_EQ(CBaseWidget::GetTemplate(*ParseXml(own, "<w button_template=\"x\"/>"), *templates, L"button_template"),
              core::CSettingsGroup::Empty());
}

TEST(WidgetLoad, BoxInsetsOnlyFromAnInsetsChild)
{
    RegisterTestWidgets();
    core::CSettings settings;
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    window->SetInsets(gui::Insets<float>(1, 2, 3, 4));
    window->Load(*ParseXml(settings, "<window/>"), NoTemplates());
    // Loading an element without an insets child leaves insets set earlier untouched.
    EXPECT_EQ(window->GetInsets(), gui::Insets<float>(1, 2, 3, 4));
    core::CSettings other;
    window->Load(*ParseXml(other, "<window><named_object name=\"insets\"><i left=\"5\"/></named_object></window>"),
                 NoTemplates());
    // An insets child replaces all four sides: the sides it leaves out become 0. The window's
    // layout box gets the same insets.
    EXPECT_EQ(window->GetInsets(), gui::Insets<float>(5, 0, 0, 0));
    EXPECT_EQ(window->GetLayoutBox()->GetInsets(), gui::Insets<float>(5, 0, 0, 0));
}

TEST(WidgetLoad, LoadingTwiceKeepsTheFirstChildrenOutsideTheNewBox)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element = ParseXml(settings, "<window><test_widget id=\"A\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    window->Load(*element, NoTemplates());
    const auto first = window->GetLayoutBox();
    window->Load(*element, NoTemplates());
    // A second load adds the element's children again beside the first ones, so the tree shows A
    // twice.
    EXPECT_EQ(Tree(*window), L"w(A A)");
    EXPECT_NE(window->GetLayoutBox(), first);
    // The new box holds only the second A's item. The first box is left with no owner.
    EXPECT_EQ(window->GetLayoutBox()->GetItems().size(), 1u);
    EXPECT_EQ(first->GetOwner(), nullptr);
}

TEST(WidgetLoad, UnknownNamesAreSkippedWithTheirSubtree)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element = ParseXml(
        settings,
        "<window id=\"w\"><bogus_widget id=\"b\"><test_widget id=\"lost\"/></bogus_widget>"
        "<data><test_widget id=\"lost2\"/></data><named_object name=\"insets\"><insets left=\"1\"/></named_object>"
        "<test_widget id=\"next\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    LogCapture log;
    window->Load(*element, NoTemplates());
    // Neither the unknown element's child nor the child of the data element is loaded. The insets
    // named_object gives no widget either.
    EXPECT_EQ(Tree(*window), L"w(next)");
    // Only the unknown element gets a warning; the data and named_object elements are passed over
    // without a log line, and no error is logged.
    EXPECT_EQ(GuiLines(log, core::CLogClient::Warning),
              std::vector<std::wstring>{L"Unknown widget element \"bogus_widget\" skipped while loading widget \"w\""});
    EXPECT_TRUE(GuiLines(log, core::CLogClient::Error).empty());
}

TEST(WidgetLoad, TemplateCycleIsRefusedOnce)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr templates =
        ParseXml(settings,
                 "<templates><templated_template id=\"t\">"
                 "<templated_widget id=\"again\" templated_template=\"t\"/><test_widget id=\"sibling\"/>"
                 "</templated_template></templates>");
    core::CSettings own;
    const core::SettingsGroupPtr element =
        ParseXml(own,
                 "<window id=\"w\"><templated_widget id=\"top\" templated_template=\"t\"/>"
                 "<test_widget id=\"after\"/></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    LogCapture log;
    window->Load(*element, *templates);
    // The template "t" loads once under "top". Inside it, the nested request for the same template
    // is refused while "sibling" still loads. By Tree's format, "again()" means that "again" holds
    // one child whose id is empty.
    EXPECT_EQ(Tree(*window), L"w(after top(t(sibling again())))");
    EXPECT_EQ(
        GuiLines(log, core::CLogClient::Error),
        std::vector<std::wstring>{L"Element \"templated_template\" (id \"t\") skipped while loading widget \"t\": it is "
                                  L"already being loaded"});
}

TEST(WidgetLoad, SettingsCyclesAreRefused)
{
    RegisterTestWidgets();
    for (const wchar_t* name : {L"test_widget", L"hbox"}) {
        SCOPED_TRACE(name);
        auto root = std::make_shared<core::CSettingsGroup>(L"window");
        auto loop = std::make_shared<core::CSettingsGroup>(name);
        loop->AddAttribute(L"id", L"loop");
        auto leaf = std::make_shared<core::CSettingsGroup>(L"test_widget");
        leaf->AddAttribute(L"id", L"leaf");
        root->AddChild(loop, L"");
        // The group is made its own child, so walking the settings would never end without the
        // load's guard.
        loop->AddChild(loop, L"");
        loop->AddChild(leaf, L"");
        gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
        LogCapture log;
        window->Load(*root, NoTemplates());
        // The self-link is cut after loading, so the group no longer holds itself when the test
        // releases it.
        loop->RemoveChild(*loop);
        // A looping test_widget yields the widget "loop", whose repeated element is refused while
        // "leaf" still loads into it. A looping hbox makes no widget, so "leaf" lands directly in
        // the window.
        EXPECT_EQ(Tree(*window), std::wstring(name) == L"hbox" ? L"w(leaf)" : L"w(loop(leaf))");
        // Refused inside the widget "loop", or inside the window for a box.
        const std::wstring into = std::wstring(name) == L"hbox" ? L"w" : L"loop";
        EXPECT_EQ(GuiLines(log, core::CLogClient::Error),
                  std::vector<std::wstring>{L"Element \"" + std::wstring(name) +
                                            L"\" (id \"loop\") skipped while loading widget \"" + into +
                                            L"\": it is already being loaded"});
    }
}

TEST(WidgetLoad, DeepChainsStopAtTheDepthLimit)
{
    RegisterTestWidgets();
    for (const wchar_t* name : {L"test_widget", L"hbox"}) {
        SCOPED_TRACE(name);
        auto root = std::make_shared<core::CSettingsGroup>(L"window");
        std::vector<std::shared_ptr<core::CSettingsGroup>> chain{root};
        std::shared_ptr<core::CSettingsGroup> at = root;
        // Builds 5000 nested elements, keeping every group in chain so they can be released one by
        // one from the bottom.
        for (int i = 0; i < 5000; ++i) {
            auto next = std::make_shared<core::CSettingsGroup>(name);
            next->AddAttribute(L"id", std::to_wstring(i));
            at->AddChild(next, L"");
            at = next;
            chain.push_back(next);
        }
        auto leaf = std::make_shared<core::CSettingsGroup>(L"test_widget");
        at->AddChild(leaf, L"");
        gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
        LogCapture log;
        window->Load(*root, NoTemplates());
        window->SetSize(100, 100);
        // Sizing, layout and an update run over whatever part of the tree was loaded.
        window->UpdateLayout();
        window->Update();
        const std::vector<std::wstring> errors = GuiLines(log, core::CLogClient::Error);
        if (std::wstring(name) == L"test_widget") {
            // Ids 0 to 62 load as 63 nested widgets. With the window they make 64 levels, so
            // element "63" is refused while loading into "62", and the leaf is never reached.
            EXPECT_EQ(Depth(*window), gui::CWidgetLoadPath::kMaxWidgetDepth);
            EXPECT_EQ(errors, std::vector<std::wstring>{L"Element \"test_widget\" (id \"63\") skipped while loading "
                                                        L"widget \"62\": widgets nest deeper than 64 levels"});
        } else {
            // Boxes add no widgets, so the window keeps no children. Element "255" is refused
            // inside "w" after 255 boxes under the window reach 256 element levels.
            EXPECT_EQ(Depth(*window), 1);
            EXPECT_EQ(errors, std::vector<std::wstring>{L"Element \"hbox\" (id \"255\") skipped while loading widget "
                                                        L"\"w\": elements nest deeper than 256 levels"});
        }
        // Released from the leaf up, so the settings chain never unwinds in one recursion.
        for (size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->RemoveChild(*chain[i]);
    }
}

TEST(WidgetLoad, BadValuesGiveTheirResultOrOneConversionError)
{
    RegisterTestWidgets();
    struct Case {
        const char* key;
        const char* value;
        const wchar_t* expected;  // "bad cast" or the widget's offset, size, layer and flex
        // The warning that names the value, empty for none; for "bad cast",
        // what the error line says of the value.
        const wchar_t* line;
    };
    // Each case is printed as "x y WxH layer flex". Empty values keep the defaults silently. A NaN
    // position or size stays 0 with a warning, and magnitudes past 16777216 are clamped to it.
    // Flex must be a whole number and is clamped into 0 to 2147483647. A layer that is not a plain
    // whole number within int range throws instead of being clamped.
    const Case cases[] = {
        {"x", "abc", L"bad cast", L"\"x\" = \"abc\" is not a number"},
        {"x", "", L"0 0 0x0 1 0", L""},
        {"x", "nan", L"0 0 0x0 1 0", L"test_widget \"t\": \"x\" = \"nan\" is not a number; it stays 0"},
        {"x", "1e39", L"16777216 0 0x0 1 0",
         L"test_widget \"t\": \"x\" = \"1e39\" is above 16777216; 16777216 is used"},
        {"x", "-1e39", L"-16777216 0 0x0 1 0",
         L"test_widget \"t\": \"x\" = \"-1e39\" is below -16777216; -16777216 is used"},
        {"y", "abc", L"bad cast", L"\"y\" = \"abc\" is not a number"},
        {"y", "inf", L"0 16777216 0x0 1 0", L"test_widget \"t\": \"y\" = \"inf\" is infinite; 16777216 is used"},
        {"y", "-1e39", L"0 -16777216 0x0 1 0",
         L"test_widget \"t\": \"y\" = \"-1e39\" is below -16777216; -16777216 is used"},
        {"width", "abc", L"bad cast", L"\"width\" = \"abc\" is not a number"},
        {"width", "1e400", L"bad cast", L"\"width\" = \"1e400\" is above 1.79769e+308"},
        {"width", "", L"0 0 0x0 1 0", L""},
        {"width", "nan", L"0 0 0x0 1 0", L"test_widget \"t\": \"width\" = \"nan\" is not a number; it stays 0"},
        {"width", "1e39", L"0 0 16777216x0 1 0",
         L"test_widget \"t\": \"width\" = \"1e39\" is above 16777216; 16777216 is used"},
        {"height", "-1e39", L"0 0 0x0 1 0",
         L"test_widget \"t\": \"height\" = \"-1e39\" is below -16777216; -16777216 is used"},
        {"height", "nan", L"0 0 0x0 1 0", L"test_widget \"t\": \"height\" = \"nan\" is not a number; it stays 0"},
        {"flex", "abc", L"bad cast", L"\"flex\" = \"abc\" is not a number"},
        {"flex", "", L"0 0 0x0 1 0", L""},
        {"flex", "nan", L"bad cast", L"\"flex\" = \"nan\" is not a number"},
        {"flex", "1e39", L"bad cast", L"\"flex\" = \"1e39\" is not written as a whole number"},
        {"flex", "-1", L"0 0 0x0 1 0", L"test_widget \"t\": \"flex\" = \"-1\" is below 0; 0 is used"},
        {"flex", "4294967296", L"0 0 0x0 1 2147483647",
         L"test_widget \"t\": \"flex\" = \"4294967296\" is above 2147483647; 2147483647 is used"},
        {"layer", "abc", L"bad cast", L"\"layer\" = \"abc\" is not a number"},
        {"layer", "", L"0 0 0x0 1 0", L""},
        {"layer", "1.5", L"bad cast", L"\"layer\" = \"1.5\" is not written as a whole number"},
        {"layer", "nan", L"bad cast", L"\"layer\" = \"nan\" is not a number"},
        {"layer", "inf", L"bad cast", L"\"layer\" = \"inf\" is infinite"},
        {"layer", "1e300", L"bad cast", L"\"layer\" = \"1e300\" is above 2147483647"},
        {"layer", "4294967296", L"bad cast", L"\"layer\" = \"4294967296\" is above 2147483647"},
        {"layer", "-1e39", L"bad cast", L"\"layer\" = \"-1e39\" is below -2147483648"},
        {"layer", "1e3", L"bad cast", L"\"layer\" = \"1e3\" is not written as a whole number"},
        {"layer", " 7", L"bad cast", L"\"layer\" = \" 7\" is not written as a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        core::CSettings settings;
        const core::SettingsGroupPtr element =
            ParseXml(settings, std::string("<window id=\"w\"><hbox><test_widget id=\"t\" abs_pos=\"true\" ") + c.key +
                                   "=\"" + c.value + "\"/></hbox><test_widget id=\"next\"/></window>");
        gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
        LogCapture log;
        std::wstring result;
        try {
            window->Load(*element, NoTemplates());
            window->SetSize(10, 20);
            window->UpdateLayout();
            window->Update();
            const WidgetPtr t = window->GetWidget(L"t", true);
            const misc::Vector<float> o = t->GetOffset(), s = t->GetSize();
            const auto num = [](float v) {
                // NaN and infinity print by name; any other value is truncated to an integer.
                return std::isnan(v)   ? std::wstring(L"nan")
                       : std::isinf(v) ? std::wstring(L"inf")
                                       : std::to_wstring(misc::TruncateToInt(v));
            };
            result = num(o.X) + L" " + num(o.Y) + L" " + num(s.X) + L"x" + num(s.Y) + L" " +
                     std::to_wstring(t->GetLayer()) + L" " + std::to_wstring(t->GetLayoutBox()->GetFlex());
            // Called before the warnings are gathered, so any warning it logs must also match the
            // expected line.
            t->AdaptPos(misc::Vector<int>(1, 1));
            EXPECT_TRUE(GuiLines(log, core::CLogClient::Error).empty());
            std::vector<std::wstring> warnings;
            // Warnings are taken from every channel, while the error check above looks only at the
            // GUI channel.
            for (const LogRecord& r : log.Records())
                if (r.level == core::CLogClient::Warning) warnings.push_back(r.text);
            EXPECT_EQ(warnings, *c.line ? std::vector<std::wstring>{c.line} : std::vector<std::wstring>{});
        } catch (const core::BadCast& e) {
            result = L"bad cast";
            EXPECT_STREQ(e.what(), "bad cast");
            EXPECT_EQ(GuiLines(log, core::CLogClient::Error),
                      std::vector<std::wstring>{L"Element \"test_widget\" (id \"t\") loading into widget \"w\": " +
                                                std::wstring(c.line) + L" (bad cast)"});
        }
        EXPECT_EQ(result, c.expected);
    }
}

TEST(WidgetLoad, ConversionErrorOfABoxNamesTheWidgetBeingLoaded)
{
    RegisterTestWidgets();
    core::CSettings settings;
    const core::SettingsGroupPtr element = ParseXml(
        settings, "<window id=\"w\"><test_widget id=\"outer\"><vbox id=\"v\" width=\"wide\"/></test_widget></window>");
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    LogCapture log;
    EXPECT_THROW(window->Load(*element, NoTemplates()), core::BadCast);
    // The box has no widget of its own, so the line names "outer", the widget whose children were
    // being loaded.
    EXPECT_EQ(GuiLines(log, core::CLogClient::Error),
              std::vector<std::wstring>{
                  L"Element \"vbox\" (id \"v\") loading into widget \"outer\": \"width\" = \"wide\" is not a number "
                  L"(bad cast)"});
}

TEST(WidgetLoad, ConversionErrorOfAWidgetNamesTheParentItWasLoadedInto)
{
    RegisterTestWidgets();
    const struct Case {
        const char* xml;
        const wchar_t* line;
    } cases[] = {
        {"<window id=\"w\"><test_widget id=\"t\" x=\"left\"/></window>",
         L"Element \"test_widget\" (id \"t\") loading into widget \"w\": \"x\" = \"left\" is not a number (bad cast)"},
        {"<window id=\"w\"><test_widget id=\"outer\"><hbox><vbox><test_widget id=\"t\" layer=\"top\"/></vbox></hbox>"
         "</test_widget></window>",
         L"Element \"test_widget\" (id \"t\") loading into widget \"outer\": \"layer\" = \"top\" is not a number "
         L"(bad cast)"},
        {"<window id=\"w\"><test_widget id=\"outer\"/><test_widget id=\"second\"><test_widget id=\"t\" flex=\"x\"/>"
         "</test_widget></window>",
         L"Element \"test_widget\" (id \"t\") loading into widget \"second\": \"flex\" = \"x\" is not a number "
         L"(bad cast)"},
        // The top of the tree has no parent: it is named itself.
        {"<window id=\"w\" width=\"wide\"/>",
         L"Element \"window\" (id \"w\") loading into widget \"w\": \"width\" = \"wide\" is not a number (bad cast)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        core::CSettings settings;
        const core::SettingsGroupPtr element = ParseXml(settings, c.xml);
        gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
        LogCapture log;
        EXPECT_THROW(window->Load(*element, NoTemplates()), core::BadCast);
        EXPECT_EQ(GuiLines(log, core::CLogClient::Error), std::vector<std::wstring>{c.line});
    }
}

TEST(WidgetTree, AddWidgetRefusesTheWidgetItselfAndItsAncestors)
{
    WidgetPtr a(new TestWidget), b(new TestWidget), c(new TestWidget);
    a->AddWidget(b);
    b->AddWidget(c);
    LogCapture log;
    // Three refusals: "a" into itself, "a" into its grandchild "c", and "b" into its child "c".
    // Each logs one error, and no link changes.
    a->AddWidget(a);
    c->AddWidget(a);
    c->AddWidget(b);
    // The chain a, b, c stays as it was built: one child each for "a" and "b", and none for "c".
    EXPECT_TRUE(a->GetChildWidgets().size() == 1 && b->GetChildWidgets().size() == 1 && c->GetChildWidgets().empty());
    EXPECT_EQ(GuiLines(log, core::CLogClient::Error).size(), 3u);
    a->Update();
    a->RemoveAllWidgets();
    b->RemoveAllWidgets();
}
