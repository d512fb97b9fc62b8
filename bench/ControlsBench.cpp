// The list control against its floors, in the demo's font with a scroll bar.
// Fill: 10,000 AddLine against constructing the same 10,000 labels.
// Scroll frame: one wheel notch, one mouse move and a draw of the list holding
// 10,000 lines against the same list holding only the lines that fit, once on
// a device that drops the primitives and once on the software rasterizer.
// Table load: parsing a titled table of 10,000 rows of three label cells,
// 15 rows visible, then Load and FitCells, against the parsing alone.
// Table frame: one wheel notch, one mouse move and a draw of that table against
// the same table with 15 rows, on both devices.
// Tree cases, in the demo's font with 16-pixel icons in a 300 x 400 tree
// holding a group of 5,000 leaves and 49 groups of 100, all expanded:
// adding the 10,000 nodes (and laying them out) against making them with one
// text measure each; a click on the big group's mark each way against one
// walk over the nodes; wheel, drag move near the lower edge and a draw at the
// bottom against a tree of the rows that fit; a Shift click over the 5,000
// leaves with a Lua handler against as many calls of it; 200 Lua widgets
// answering false to a move, Update and Draw against the same calls.
// Each figure is the median of rounds that time one case and then its floor
// in this thread's processor time, so load from other processes falls on both
// sides alike.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "controls/ListWidget.h"
#include "controls/LuaWidget.h"
#include "controls/TableWidget.h"
#include "controls/TreeWidget.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetFactory.h"
#include "script/Lua.h"

using namespace vorn;
using bench::Median;
using bench::ThreadMilliseconds;
using gui::CListWidget;
using gui::ListWidgetPtr;

namespace {

constexpr int kLines = 10000;
constexpr int kFillRounds = 15;
constexpr int kFrames = 200;
constexpr int kFrameRounds = 15;
constexpr int kListHeight = 12;

volatile long g_Sink;

void PrintRatio(const char* label, double ours, double floor, double limit)
{
    const double ratio = ours / floor;
    std::printf("%-34s %8.3f ms / %8.3f ms = %5.2f  (target <= %.2f)  %s\n", label, ours, floor, ratio, limit,
                ratio <= limit ? "met" : "MISSED");
}

// A headless drawing renderer run in the demo's folder, with the demo's GUI
// and controls pictures and fonts loaded and its widget templates read.
class DemoApp : public bench::BenchApp {
public:
    DemoApp() : BenchApp("vorn-controls-bench-cache-")
    {
        Start(VORN_SOURCE_DIR "/demo", true);
        // The table's cells hold label widgets made by the factory.
        gui::RegisterWidgetCreators();
        m_Settings.LoadXml(L"properties/resources.xml");
        m_Settings.LoadXml(L"properties/fonts.xml");
        m_Settings.LoadXml(L"properties/guitemplates.xml");
        const core::SettingsGroupPtr resources = m_Settings.GetChild(L"Resources");
        for (const wchar_t* group : {L"gui", L"controls", L"font images"})
            m_ResourceManager->LoadResources(resources->GetChildByAttribute(L"group", L"id", group, true));
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Fonts"));
        m_Element = m_Parsed.ParseXml(kListXml, sizeof kListXml - 1) ? m_Parsed.GetFirstChild() : nullptr;
    }

    // The demo's sound-test list, 12 lines high, empty.
    ListWidgetPtr NewList() const
    {
        ListWidgetPtr list(new CListWidget(graphics::CImage(), nullptr, nullptr, L"", 0, 0));
        list->Load(*m_Element, *m_Settings.GetChild(L"GUITemplates"));
        list->SetOffset(100, 100);
        return list;
    }

private:
    static constexpr char kListXml[] =
        "<?xml version=\"1.0\"?><list_widget list_template=\"sounds\" list_height=\"12\" selected=\"-1\"/>";
    core::CSettings m_Parsed;
    core::SettingsGroupPtr m_Element;
};

std::wstring LineText(int i)
{
    return L"chime number " + std::to_wstring(i);
}

void FillCase(const DemoApp& app)
{
    const graphics::CFont* font = app.NewList()->GetFont();
    std::vector<double> ours, floor;
    for (int round = -2; round < kFillRounds; ++round) {
        // Each side runs alone, the other's widgets gone, so both take memory alike.
        double filled = 0, constructed = 0;
        {
            ListWidgetPtr list = app.NewList();
            const double start = ThreadMilliseconds();
            for (int i = 0; i < kLines; ++i) list->AddLine(LineText(i));
            filled = ThreadMilliseconds() - start;
            g_Sink = long(list->EnumLines());
        }
        {
            std::vector<gui::LabelWidgetPtr> labels;
            labels.reserve(kLines);
            const double start = ThreadMilliseconds();
            for (int i = 0; i < kLines; ++i) labels.emplace_back(new gui::CLabelWidget(font, LineText(i), L"", 0, 0));
            constructed = ThreadMilliseconds() - start;
            g_Sink = long(labels.size());
        }
        if (round < 0) continue;
        ours.push_back(filled);
        floor.push_back(constructed);
    }
    PrintRatio("fill: AddLine / labels", Median(ours), Median(floor), 3.0);
}

// kFrames frames of one notch (alternately down and up), one move and a draw.
double Frames(DemoApp& app, CListWidget& list)
{
    graphics::CRenderer& renderer = app.Renderer();
    const double start = ThreadMilliseconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        const misc::Vector<int> point(20, 20 + (frame % 7) * 9);
        list.OnMouseWheel(point, frame % 2 == 0 ? -1 : 1, 0, false);
        list.OnMouseMove(point, 0, false);
        if (renderer.BeginScene()) {
            list.Draw(renderer);
            renderer.EndScene();
        }
    }
    return ThreadMilliseconds() - start;
}

void ScrollCase(DemoApp& app, bool drop, const char* label)
{
    ListWidgetPtr full = app.NewList();
    for (int i = 0; i < kLines; ++i) full->AddLine(LineText(i));
    full->GetScroll()->SetValue(kLines / 2);
    ListWidgetPtr fitting = app.NewList();
    for (int i = 0; i < kListHeight; ++i) fitting->AddLine(LineText(i));
    app.Device().drop = drop;
    std::vector<double> ours, floor;
    for (int round = -2; round < kFrameRounds; ++round) {
        const double big = Frames(app, *full);
        const double small = Frames(app, *fitting);
        if (round < 0) continue;
        ours.push_back(big);
        floor.push_back(small);
    }
    app.Device().drop = false;
    PrintRatio(label, Median(ours), Median(floor), 2.0);
}

constexpr int kTableRows = 10000;
constexpr int kTableVisible = 15;
constexpr int kTableLoadRounds = 7;

const char kTableTemplates[] = R"(<?xml version="1.0"?><templates>
  <scroll_template id="bench_scroll" vertical="true" thumb_image="gui_scroll_thumb" back_image="gui_scroll_track"
                   top_image="gui_scroll_up" bottom_image="gui_scroll_down"/>
  <table_template id="bench" scroll_template="bench_scroll" lines_image="gui_list_back"
                  default_back_image="gui_list_back" default_selection_back="gui_scroll_track"/>
  <label_template id="cell_text" font="white_font_16"/>
</templates>)";

std::string TableXml(int rows)
{
    std::string xml =
        "<?xml version=\"1.0\"?><table_widget table_template=\"bench\" has_title=\"true\" "
        "table_height=\"" +
        std::to_string(kTableVisible) + "\" enable_selection=\"true\"><rows>";
    for (int r = 0; r < rows; ++r) {
        xml += "<row>";
        for (int c = 0; c < 3; ++c)
            xml += "<cell flex=\"1\"><label_widget label_template=\"cell_text\" text=\"row " + std::to_string(r) +
                   " column " + std::to_string(c) + "\"/></cell>";
        xml += "</row>";
    }
    return xml + "</rows></table_widget>";
}

// The parsed tree is the caller's: freeing it is no part of the load, as it is
// no part of the parse floor.
gui::TableWidgetPtr LoadTable(const core::CSettingsGroup& templates, const std::string& xml, core::CSettings& parsed)
{
    if (!parsed.ParseXml(xml.data(), xml.size())) return nullptr;
    gui::TableWidgetPtr table(new gui::CTableWidget(L"", 0, 0));
    table->Load(*parsed.GetFirstChild(), templates);
    table->FitCells();
    table->SetOffset(100, 100);
    return table;
}

void TableLoadCase(const core::CSettingsGroup& templates)
{
    const std::string xml = TableXml(kTableRows);
    std::vector<double> ours, floor;
    for (int round = -1; round < kTableLoadRounds; ++round) {
        double loaded = 0, parsedOnly = 0;
        {
            core::CSettings parsed;
            const double start = ThreadMilliseconds();
            gui::TableWidgetPtr table = LoadTable(templates, xml, parsed);
            loaded = ThreadMilliseconds() - start;
            g_Sink = table ? long(table->GetCellsCount().Y) : 0;
        }
        {
            const double start = ThreadMilliseconds();
            core::CSettings parsed;
            g_Sink = long(parsed.ParseXml(xml.data(), xml.size()));
            parsedOnly = ThreadMilliseconds() - start;
        }
        if (round < 0) continue;
        ours.push_back(loaded);
        floor.push_back(parsedOnly);
    }
    PrintRatio("table load / parse", Median(ours), Median(floor), 10.0);
}

double TableFrames(DemoApp& app, gui::CTableWidget& table)
{
    graphics::CRenderer& renderer = app.Renderer();
    const double start = ThreadMilliseconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        const misc::Vector<int> point(20, 40 + (frame % 7) * 9);
        table.OnMouseWheel(point, frame % 2 == 0 ? -1 : 1, 0, false);
        table.OnMouseMove(point, 0, false);
        if (renderer.BeginScene()) {
            table.Draw(renderer);
            renderer.EndScene();
        }
    }
    return ThreadMilliseconds() - start;
}

void TableFrameCase(DemoApp& app, const core::CSettingsGroup& templates, bool drop, const char* label)
{
    core::CSettings fullParsed, fittingParsed;
    gui::TableWidgetPtr full = LoadTable(templates, TableXml(kTableRows), fullParsed);
    full->GetScroll()->SetValue(full->GetScroll()->GetMaxValue() / 2);
    gui::TableWidgetPtr fitting = LoadTable(templates, TableXml(kTableVisible), fittingParsed);
    app.Device().drop = drop;
    std::vector<double> ours, floor;
    for (int round = -2; round < kFrameRounds; ++round) {
        const double big = TableFrames(app, *full);
        const double small = TableFrames(app, *fitting);
        if (round < 0) continue;
        ours.push_back(big);
        floor.push_back(small);
    }
    app.Device().drop = false;
    PrintRatio(label, Median(ours), Median(floor), 3.0);
}

// Tree cases.

using gui::CTreeWidget;
using TreeNode = CTreeWidget::CNode;

constexpr int kBigGroup = 5000;
constexpr int kSmallGroups = 49;
constexpr int kSmallGroup = 100;
constexpr int kTreeRounds = 15;

const char kTreeTemplates[] = R"(<?xml version="1.0"?><templates>
  <scroll_template id="bench_scroll" vertical="true" thumb_image="gui_scroll_thumb" back_image="gui_scroll_track"
                   top_image="gui_scroll_up" bottom_image="gui_scroll_down"/>
  <tree_template id="bench_tree" font="white_font_16" offset="16" drag_line_length="60" check_texture="bench_marks"
                 color_text_normal="#255 255 255 255" color_text_selected="#255 0 0 0"
                 color_selection="#255 200 200 200" color_drag_target="#255 255 0 0">
    <vertical_scroll scroll_template="bench_scroll"/>
    <horizontal_scroll scroll_template="bench_scroll"/>
  </tree_template>
</templates>)";

const char kTreeResources[] = R"(<?xml version="1.0"?><Resources>
  <image id="bench_marks" file="images/gui_check_box.png" cols="2"/>
  <image id="bench_icon" file="images/gui_scroll_up.png" cols="4"/>
</Resources>)";

class TreeBench {
public:
    TreeBench()
    {
        m_Templates.ParseXml(kTreeTemplates, sizeof kTreeTemplates - 1);
        m_Resources.ParseXml(kTreeResources, sizeof kTreeResources - 1);
        core::GetApplication()->GetResourceManager()->LoadResources(m_Resources.GetFirstChild());
        m_Element.ParseXml(kElement, sizeof kElement - 1);
        m_Icon = graphics::CImage(L"bench_icon");
    }

    gui::TreeWidgetPtr NewTree() const
    {
        gui::TreeWidgetPtr tree(new CTreeWidget);
        tree->Load(*m_Element.GetFirstChild(), *m_Templates.GetFirstChild());
        tree->SetSize(300, 400);
        tree->SetOffset(100, 100);
        return tree;
    }

    static std::wstring NodeText(int i) { return L"object number " + std::to_wstring(i); }

    // The big group first, then the small ones; every group expanded.
    void Fill(CTreeWidget& tree, int leaves = kBigGroup + kSmallGroups * kSmallGroup) const
    {
        int made = 0;
        TreeNode* big = tree.AddNode(m_Icon, L"big group", 0, 0);
        big->RaiseFlag(TreeNode::FlagGroup | TreeNode::FlagExpanded);
        for (int i = 0; i < kBigGroup && made < leaves; ++i, ++made) tree.AddNode(m_Icon, NodeText(made), big, 0, 0);
        for (int g = 0; g < kSmallGroups && made < leaves; ++g) {
            TreeNode* group = tree.AddNode(m_Icon, L"group", 0, 0);
            group->RaiseFlag(TreeNode::FlagGroup | TreeNode::FlagExpanded);
            for (int i = 0; i < kSmallGroup && made < leaves; ++i, ++made)
                tree.AddNode(m_Icon, NodeText(made), group, 0, 0);
        }
    }

    const graphics::CImage& Icon() const { return m_Icon; }

private:
    static constexpr char kElement[] = "<?xml version=\"1.0\"?><tree_widget tree_template=\"bench_tree\"/>";
    core::CSettings m_Templates, m_Resources, m_Element;
    graphics::CImage m_Icon;
};

void TreeFillCase(const TreeBench& bench)
{
    std::vector<double> ours, floor;
    for (int round = -2; round < kTreeRounds; ++round) {
        double added = 0, made = 0;
        {
            gui::TreeWidgetPtr tree = bench.NewTree();
            const double start = ThreadMilliseconds();
            bench.Fill(*tree);
            g_Sink = long(tree->EnumRows());
            added = ThreadMilliseconds() - start;
        }
        {
            gui::TreeWidgetPtr tree = bench.NewTree();
            const graphics::CFont* font = tree->GetFont();
            std::vector<CTreeWidget::NodePtr> nodes;
            nodes.reserve(kBigGroup + kSmallGroups * (kSmallGroup + 1) + 1);
            const double start = ThreadMilliseconds();
            long width = 0;
            for (int i = 0; i < kBigGroup + kSmallGroups * (kSmallGroup + 1) + 1; ++i) {
                nodes.emplace_back(new TreeNode(bench.Icon(), TreeBench::NodeText(i), 0, 0, 0));
                width += font->GetStringWidth(nodes.back()->GetText());
            }
            made = ThreadMilliseconds() - start;
            g_Sink = width;
        }
        if (round < 0) continue;
        ours.push_back(added);
        floor.push_back(made);
    }
    PrintRatio("tree fill: AddNode / make nodes", Median(ours), Median(floor), 3.0);
}

long WalkNodes(const CTreeWidget& tree)
{
    long count = 0;
    const TreeNode* root = tree.GetFirstNode()->GetParent();
    const TreeNode* node = tree.GetFirstNode();
    while (node) {
        ++count;
        if (node->GetFirstChild()) {
            node = node->GetFirstChild();
            continue;
        }
        while (node && node != root && !node->GetNextSibling()) node = node->GetParent();
        node = node && node != root ? node->GetNextSibling() : nullptr;
    }
    return count;
}

void TreeMarkCase(const TreeBench& bench)
{
    gui::TreeWidgetPtr tree = bench.NewTree();
    bench.Fill(*tree);
    g_Sink = long(tree->EnumRows());
    // The big group is the first row; its mark is centred in the first column.
    const misc::Vector<int> mark(8, 8);
    const size_t expanded = tree->EnumRows();
    tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
    if (tree->EnumRows() != expanded - kBigGroup) std::fprintf(stderr, "ControlsBench: the mark click missed\n");
    tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
    std::vector<double> ours, floor, slowest;
    for (int round = -2; round < kTreeRounds; ++round) {
        double both = 0, worst = 0;
        for (int way = 0; way < 2; ++way) {
            const double start = ThreadMilliseconds();
            tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
            tree->OnMouseUp(mark, gui::CBaseWidget::LeftButton, 0, false);
            g_Sink = long(tree->EnumRows());
            const double took = ThreadMilliseconds() - start;
            both += took;
            worst = std::max(worst, took);
        }
        const double start = ThreadMilliseconds();
        g_Sink = WalkNodes(*tree);
        const double walked = ThreadMilliseconds() - start;
        if (round < 0) continue;
        ours.push_back(both / 2);
        floor.push_back(walked);
        slowest.push_back(worst);
    }
    PrintRatio("tree mark click / walk", Median(ours), Median(floor), 3.0);
    std::printf("%-34s %8.3f ms (target <= 16.7 ms)  %s\n", "tree mark click, slower way", Median(slowest),
                Median(slowest) <= 16.7 ? "met" : "MISSED");
}

double TreeFrames(DemoApp& app, CTreeWidget& tree)
{
    graphics::CRenderer& renderer = app.Renderer();
    const double start = ThreadMilliseconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        const misc::Vector<int> point(60, 370 + (frame % 3));
        tree.OnMouseWheel(point, frame % 2 == 0 ? -1 : 1, 0, false);
        tree.OnMouseMove(point, 0, false);
        if (renderer.BeginScene()) {
            tree.Draw(renderer);
            renderer.EndScene();
        }
    }
    return ThreadMilliseconds() - start;
}

// A drag started on a row near the bottom, the view at its end.
void StartBottomDrag(CTreeWidget& tree)
{
    gui::CScrollWidget* bar = tree.GetVerticalScroll();
    bar->SetValue(bar->GetMaxValue());
    const misc::Vector<int> row(60, 340);
    tree.OnMouseDown(row, gui::CBaseWidget::LeftButton, 0, false);
}

void TreeFrameCase(DemoApp& app, const TreeBench& bench, bool drop, const char* label)
{
    gui::TreeWidgetPtr full = bench.NewTree();
    bench.Fill(*full);
    StartBottomDrag(*full);
    gui::TreeWidgetPtr fitting = bench.NewTree();
    bench.Fill(*fitting, 24);
    StartBottomDrag(*fitting);
    app.Device().drop = drop;
    std::vector<double> ours, floor;
    for (int round = -2; round < kFrameRounds; ++round) {
        const double big = TreeFrames(app, *full);
        const double small = TreeFrames(app, *fitting);
        if (round < 0) continue;
        ours.push_back(big);
        floor.push_back(small);
    }
    app.Device().drop = false;
    PrintRatio(label, Median(ours), Median(floor), 2.0);
    std::printf("%-34s %8.3f ms (target <= 16.7 ms)  %s\n", "  one frame", Median(ours) / kFrames,
                Median(ours) / kFrames <= 16.7 ? "met" : "MISSED");
}

const char kTreeScript[] = R"(
function OnTreeEvent(tree, event, node, second) return true end
calls = 0
T = {}
function T.OnMouseMove(widget, point, modifiers, broadcast) return false end
function T.DoUpdate(widget) return false end
function T.DoDraw(widget, renderer) return false end
)";

void TreeShiftCase(const TreeBench& bench, lua::CLua& lua)
{
    std::vector<double> ours, floor;
    for (int round = -2; round < kTreeRounds; ++round) {
        gui::TreeWidgetPtr tree = bench.NewTree();
        bench.Fill(*tree, kBigGroup);
        tree->SetEventHandler(&lua, "OnTreeEvent");
        const TreeNode* big = tree->GetFirstNode();
        TreeNode* first = const_cast<TreeNode*>(big->GetFirstChild());
        TreeNode* last = first;
        while (last->GetNextSibling()) last = last->GetNextSibling();
        tree->ScrollToNode(first);
        tree->OnMouseDown({60, 3 * 16 + 8}, gui::CBaseWidget::LeftButton, 0, false);
        tree->OnMouseUp({60, 3 * 16 + 8}, gui::CBaseWidget::LeftButton, 0, false);
        tree->ScrollToNode(last);
        const double start = ThreadMilliseconds();
        tree->OnMouseDown({60, 3 * 16 + 8}, gui::CBaseWidget::LeftButton, gui::CBaseWidget::ShiftPressed, false);
        const double shifted = ThreadMilliseconds() - start;
        CTreeWidget::SelectedNodesT selected;
        tree->GetSelectedNodes(selected);
        if (selected.size() != size_t(kBigGroup)) std::fprintf(stderr, "ControlsBench: the Shift click missed\n");
        const double callsStart = ThreadMilliseconds();
        bool all = true;
        for (TreeNode* node = first; node; node = node->GetNextSibling())
            all = lua.CallLuaFunction<bool>("OnTreeEvent", tree.get(), int(CTreeWidget::EventOnNodeSelection),
                                            quillet::impl::Counted(node), nullptr) &&
                  all;
        const double called = ThreadMilliseconds() - callsStart;
        g_Sink = all;
        if (round < 0) continue;
        ours.push_back(shifted);
        floor.push_back(called);
    }
    PrintRatio("tree shift click / Lua calls", Median(ours), Median(floor), 1.5);
}

void LuaWidgetCase(DemoApp& app, lua::CLua& lua)
{
    constexpr int kWidgets = 200;
    std::vector<gui::LuaWidgetPtr> widgets;
    for (int i = 0; i < kWidgets; ++i) {
        widgets.emplace_back(new gui::CLuaWidget(L"", 0, 0));
        widgets.back()->SetLua(lua.GetId());
        widgets.back()->SetOverloadTable("T");
    }
    graphics::CRenderer& renderer = app.Renderer();
    const misc::Vector<int> point(5, 5);
    std::vector<double> ours, floor;
    for (int round = -2; round < kFrameRounds; ++round) {
        double start = ThreadMilliseconds();
        if (renderer.BeginScene()) {
            for (const gui::LuaWidgetPtr& widget : widgets) {
                widget->OnMouseMove(point, 0, false);
                widget->Update();
                widget->Draw(renderer);
            }
            renderer.EndScene();
        }
        const double hooked = ThreadMilliseconds() - start;
        start = ThreadMilliseconds();
        if (renderer.BeginScene()) {
            for (const gui::LuaWidgetPtr& widget : widgets) {
                gui::CLuaWidget* w = widget.get();
                g_Sink = lua.CallLuaFunction<bool>("T.OnMouseMove", w, point, 0, false);
                g_Sink = lua.CallLuaFunction<bool>("T.DoUpdate", w);
                g_Sink = lua.CallLuaFunction<bool>("T.DoDraw", w, &renderer);
            }
            renderer.EndScene();
        }
        const double called = ThreadMilliseconds() - start;
        if (round < 0) continue;
        ours.push_back(hooked);
        floor.push_back(called);
    }
    PrintRatio("200 Lua widgets / Lua calls", Median(ours), Median(floor), 1.3);
}

void TreeCases(DemoApp& app)
{
    const TreeBench bench;
    TreeFillCase(bench);
    TreeMarkCase(bench);
    TreeFrameCase(app, bench, true, "tree frame, dropping device");
    TreeFrameCase(app, bench, false, "tree frame, software rasterizer");
    lua::CLua lua(L"controls_bench", false);
    lua::RegisterFrameworkForLua(lua);
    lua.Run(std::string(kTreeScript));
    TreeShiftCase(bench, lua);
    LuaWidgetCase(app, lua);
}

}  // namespace

int main()
{
    DemoApp app;
    if (!app.NewList()->GetFont()) {
        std::fprintf(stderr, "ControlsBench: the demo's list has no font\n");
        return 1;
    }
    FillCase(app);
    ScrollCase(app, true, "scroll frame, dropping device");
    ScrollCase(app, false, "scroll frame, software rasterizer");
    core::CSettings tableTemplates;
    if (!tableTemplates.ParseXml(kTableTemplates, sizeof kTableTemplates - 1)) return 1;
    TableLoadCase(*tableTemplates.GetFirstChild());
    TableFrameCase(app, *tableTemplates.GetFirstChild(), true, "table frame, dropping device");
    TableFrameCase(app, *tableTemplates.GetFirstChild(), false, "table frame, software rasterizer");
    TreeCases(app);
    return 0;
}
