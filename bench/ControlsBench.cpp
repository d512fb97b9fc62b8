// The list control against its floors, in the demo's font with a scroll bar.
// Fill: 10,000 AddLine against constructing the same 10,000 labels, justified
// as the list does, into a vector.
// Scroll frame: one wheel notch, one mouse move and a draw of the list holding
// 10,000 lines against the same list holding only the lines that fit and one
// more (so that its bar shows and the wheel scrolls it), on a device that
// drops the primitives; on the software rasterizer, against the same frames'
// device calls made again on the device alone (the same pixels, checked).
// Table load: parsing a titled table of 10,000 rows of three label cells,
// 15 rows visible, then Load and FitCells, against the parsing alone.
// Table frame: one wheel notch, one mouse move and a draw of that table against
// the same table with 16 rows on the dropping device, and against its frames'
// device calls on the software rasterizer.
// Tree cases, in the demo's font with 16-pixel icons in a 300 x 400 tree
// holding a group of 5,000 leaves and 49 groups of 100, all expanded:
// adding the 10,000 nodes (and laying them out) against making them with one
// text measure each; a click on the big group's mark each way against one
// walk over the nodes; wheel, drag move near the lower edge and a draw at the
// bottom against a tree of the rows that fit (dropping device) and against its
// frames' device calls (software rasterizer); a Shift click over the 5,000
// leaves with a Lua handler against as many calls of it; 200 Lua widgets
// answering false to a move, Update and Draw against the same calls.
// Each figure is the median of rounds that time one case and then its floor
// in this thread's processor time, so load from other processes falls on both
// sides alike. A case that does not do what it should (a click that misses, a
// replay that draws other pixels) fails the benchmark and prints no figure.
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
using bench::PrintRatio;
using gui::CListWidget;
using gui::ListWidgetPtr;

namespace {

const int kLines = bench::Size(10000, 100);
constexpr int kFillRounds = 15;
const int kFrames = bench::Size(200, 4);
constexpr int kFrameRounds = 15;
constexpr int kListHeight = 12;

volatile long g_Sink;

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
    const ListWidgetPtr probe = app.NewList();
    const graphics::CFont* font = probe->GetFont();
    // The justification the list gives its lines, as SetJustifications takes it.
    probe->AddLine(LineText(0));
    int horizontal = 0, vertical = 0;
    for (int h = -1; h <= 1; ++h)
        for (int v = -1; v <= 1; ++v) {
            gui::CLabelWidget label;
            label.SetJustifications(h, v);
            if (label.GetJustificationFlags() != probe->GetLineWidget(0)->GetJustificationFlags()) continue;
            horizontal = h;
            vertical = v;
        }
    bench::Rounds rounds(kFillRounds);
    while (rounds.Next()) {
        // Each side runs alone, the other's widgets gone, so both take memory
        // alike; each goes first in every other round.
        const auto fill = [&] {
            ListWidgetPtr list = app.NewList();
            rounds.Time("AddLine", [&] {
                for (int i = 0; i < kLines; ++i) list->AddLine(LineText(i));
            });
            g_Sink = long(list->EnumLines());
        };
        const auto construct = [&] {
            std::vector<gui::LabelWidgetPtr> labels;
            rounds.Time("labels", [&] {
                for (int i = 0; i < kLines; ++i) {
                    labels.emplace_back(new gui::CLabelWidget(font, LineText(i), std::wstring(), 0, 0));
                    labels.back()->SetJustifications(horizontal, vertical);
                }
            });
            g_Sink = long(labels.size());
        };
        rounds.InTurn(fill, construct);
    }
    PrintRatio("fill: AddLine / labels", rounds.Median("AddLine"), rounds.Median("labels"), 3.0);
}

// kFrames frames of the widget: the frame's input, then a draw in a scene,
// recorded at the device if asked.
template <class Input>
void Frames(DemoApp& app, gui::CBaseWidget& widget, const Input& input, bool record = false)
{
    for (int frame = 0; frame < kFrames; ++frame) {
        input(widget, frame);
        app.DrawFrame([&widget](graphics::CRenderer& renderer) { widget.Draw(renderer); }, record);
    }
}

// On a device that drops the primitives, the frames of the big widget against
// those of the small one; on the software rasterizer, against the device
// calls of the big one's frames made again on the device alone, whose last
// picture must be the frames' own. The ratios are held against the limit, and
// with a budget each frame against it too.
template <class Input>
void FrameCases(DemoApp& app, const std::string& name, gui::CBaseWidget& big, gui::CBaseWidget& small,
                const Input& input, double limit, double budget = 0)
{
    bench::DroppingDevice& device = app.Device();
    bench::Rounds dropped(kFrameRounds);
    device.drop = true;
    while (dropped.Next()) {
        dropped.Time("ours", [&] { Frames(app, big, input); });
        dropped.Time("floor", [&] { Frames(app, small, input); });
    }
    device.drop = false;

    bench::Rounds rasterized(kFrameRounds);
    bool compared = false;
    while (rasterized.Next()) {
        rasterized.Time("ours", [&] { Frames(app, big, input); });
        // Each pass ends where it began, so these are the same frames again.
        device.ClearRecord();
        Frames(app, big, input, true);
        const platform::gfx::Image drawn = compared ? platform::gfx::Image() : bench::Capture(app.Renderer());
        rasterized.Time("replay", [&] {
            for (size_t frame = 0; frame < device.RecordedFrames(); ++frame) app.ReplayFrame(frame);
        });
        if (compared) continue;
        compared = true;
        const size_t differing = bench::DifferingPixels(drawn, bench::Capture(app.Renderer()), 0);
        if (!bench::Check(differing == 0, "ControlsBench: " + name + ": the replayed frame differs in " +
                                              std::to_string(differing) + " pixels"))
            return;
    }

    PrintRatio((name + ", dropping device").c_str(), dropped.Median("ours"), dropped.Median("floor"), limit);
    PrintRatio((name + ", rasterizer / replay").c_str(), rasterized.Median("ours"), rasterized.Median("replay"), limit);
    if (budget <= 0) return;
    bench::PrintLimit("  one frame, dropping device", dropped.Median("ours") / kFrames, budget, "ms");
    bench::PrintLimit("  one frame, software rasterizer", rasterized.Median("ours") / kFrames, budget, "ms");
}

// One notch (alternately down and up) and one move, at a point of the frame.
struct WheelAndMove {
    int x, y;
    void operator()(gui::CBaseWidget& widget, int frame) const
    {
        const misc::Vector<int> point(x, y + (frame % 7) * 9);
        widget.OnMouseWheel(point, frame % 2 == 0 ? -1 : 1, 0, false);
        widget.OnMouseMove(point, 0, false);
    }
};

void ScrollCases(DemoApp& app)
{
    ListWidgetPtr full = app.NewList();
    for (int i = 0; i < kLines; ++i) full->AddLine(LineText(i));
    full->GetScroll()->SetValue(float(kLines / 2));
    ListWidgetPtr fitting = app.NewList();
    for (int i = 0; i <= kListHeight; ++i) fitting->AddLine(LineText(i));
    FrameCases(app, "scroll frame", *full, *fitting, WheelAndMove{20, 20}, 2.0);
}

const int kTableRows = bench::Size(10000, 100);
constexpr int kTableVisible = 15;
constexpr int kTableLoadRounds = 15;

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
    bench::Rounds rounds(kTableLoadRounds, 1);
    while (rounds.Next()) {
        {
            core::CSettings parsed;
            gui::TableWidgetPtr table;
            rounds.Time("load", [&] { table = LoadTable(templates, xml, parsed); });
            if (!bench::Check(table && int(table->GetCellsCount().Y) >= kTableRows,
                              "ControlsBench: the table did not load whole"))
                return;
        }
        core::CSettings parsed;
        rounds.Time("parse", [&] { g_Sink = long(parsed.ParseXml(xml.data(), xml.size())); });
    }
    PrintRatio("table load / parse", rounds.Median("load"), rounds.Median("parse"), 10.0);
}

void TableFrameCases(DemoApp& app, const core::CSettingsGroup& templates)
{
    core::CSettings fullParsed, fittingParsed;
    gui::TableWidgetPtr full = LoadTable(templates, TableXml(kTableRows), fullParsed);
    gui::TableWidgetPtr fitting = LoadTable(templates, TableXml(kTableVisible + 1), fittingParsed);
    if (!bench::Check(full && fitting, "ControlsBench: the tables did not load")) return;
    full->GetScroll()->SetValue(full->GetScroll()->GetMaxValue() / 2);
    FrameCases(app, "table frame", *full, *fitting, WheelAndMove{20, 40}, 3.0);
}

// Tree cases.

using gui::CTreeWidget;
using TreeNode = CTreeWidget::CNode;

const int kBigGroup = bench::Size(5000, 50);
const int kSmallGroups = bench::Size(49, 2);
const int kSmallGroup = bench::Size(100, 10);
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
    void Fill(CTreeWidget& tree) const { Fill(tree, kBigGroup + kSmallGroups * kSmallGroup); }
    void Fill(CTreeWidget& tree, int leaves) const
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
    bench::Rounds rounds(kTreeRounds);
    const int nodes = kBigGroup + kSmallGroups * (kSmallGroup + 1) + 1;
    while (rounds.Next()) {
        {
            gui::TreeWidgetPtr tree = bench.NewTree();
            rounds.Time("AddNode", [&] {
                bench.Fill(*tree);
                g_Sink = long(tree->EnumRows());
            });
        }
        gui::TreeWidgetPtr tree = bench.NewTree();
        const graphics::CFont* font = tree->GetFont();
        std::vector<CTreeWidget::NodePtr> made;
        made.reserve(size_t(nodes));
        rounds.Time("make", [&] {
            long width = 0;
            for (int i = 0; i < nodes; ++i) {
                made.emplace_back(new TreeNode(bench.Icon(), TreeBench::NodeText(i), 0, 0, 0));
                width += font->GetStringWidth(made.back()->GetText());
            }
            g_Sink = width;
        });
    }
    PrintRatio("tree fill: AddNode / make nodes", rounds.Median("AddNode"), rounds.Median("make"), 3.0);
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
    // The big group is the first row; its mark is centred in the first column.
    const misc::Vector<int> mark(8, 8);
    const size_t expanded = tree->EnumRows();
    tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
    const size_t collapsed = tree->EnumRows();
    tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
    if (!bench::Check(collapsed == expanded - size_t(kBigGroup) && tree->EnumRows() == expanded,
                      "ControlsBench: the click on the big group's mark missed"))
        return;
    bench::Rounds rounds(kTreeRounds);
    while (rounds.Next()) {
        double slower = 0;
        for (int way = 0; way < 2; ++way)
            slower = std::max(slower, rounds.Time(way == 0 ? "collapse" : "expand", [&] {
                tree->OnMouseDown(mark, gui::CBaseWidget::LeftButton, 0, false);
                tree->OnMouseUp(mark, gui::CBaseWidget::LeftButton, 0, false);
                g_Sink = long(tree->EnumRows());
            }));
        rounds.Add("slower way", slower);
        rounds.Time("walk", [&] { g_Sink = WalkNodes(*tree); });
    }
    PrintRatio("tree mark click / walk", (rounds.Median("collapse") + rounds.Median("expand")) / 2,
               rounds.Median("walk"), 3.0);
    bench::PrintLimit("tree mark click, slower way", rounds.Median("slower way"), 16.7, "ms");
}

// A drag started on a row near the bottom, the view at its end.
void StartBottomDrag(CTreeWidget& tree)
{
    gui::CScrollWidget* bar = tree.GetVerticalScroll();
    bar->SetValue(bar->GetMaxValue());
    const misc::Vector<int> row(60, 340);
    tree.OnMouseDown(row, gui::CBaseWidget::LeftButton, 0, false);
}

// One notch (alternately down and up) and a move of the drag near the lower edge.
void DragNearTheBottom(gui::CBaseWidget& tree, int frame)
{
    const misc::Vector<int> point(60, 370 + (frame % 3));
    tree.OnMouseWheel(point, frame % 2 == 0 ? -1 : 1, 0, false);
    tree.OnMouseMove(point, 0, false);
}

void TreeFrameCases(DemoApp& app, const TreeBench& bench)
{
    gui::TreeWidgetPtr full = bench.NewTree();
    bench.Fill(*full);
    StartBottomDrag(*full);
    // The rows that fit and one more, so that the view scrolls as the big one's.
    gui::TreeWidgetPtr fitting = bench.NewTree();
    bench.Fill(*fitting, 25);
    StartBottomDrag(*fitting);
    FrameCases(app, "tree frame", *full, *fitting, DragNearTheBottom, 2.0, 16.7);
}

const char kTreeScript[] = R"(
function OnTreeEvent(tree, event, node, second) return true end
calls = 0
function TakeCalls() local made = calls calls = 0 return made end
T = {}
function T.__CreateInstance() return "" end
function T.OnMouseMove(widget, point, modifiers, broadcast) calls = calls + 1 return false end
function T.DoUpdate(widget) calls = calls + 1 return false end
function T.DoDraw(widget, renderer) calls = calls + 1 return false end
)";

// A point of the tree's view on the node's row, the view scrolled to it.
misc::Vector<int> PointOn(CTreeWidget& tree, TreeNode* node)
{
    tree.ScrollToNode(node);
    misc::Rect<float> rect;
    for (int y = 1; y < int(tree.GetSize().Y); y += 4)
        if (tree.FindNodeByPos(misc::Vector<float>(60, float(y)), rect) == node) return {60, y};
    return {-1, -1};
}

void TreeShiftCase(const TreeBench& bench, lua::CLua& lua)
{
    bench::Rounds rounds(kTreeRounds);
    while (rounds.Next()) {
        gui::TreeWidgetPtr tree = bench.NewTree();
        bench.Fill(*tree, kBigGroup);
        tree->SetEventHandler(&lua, "OnTreeEvent");
        TreeNode* first = const_cast<TreeNode*>(tree->GetFirstNode()->GetFirstChild());
        TreeNode* last = first;
        while (last->GetNextSibling()) last = last->GetNextSibling();
        const misc::Vector<int> onFirst = PointOn(*tree, first);
        tree->OnMouseDown(onFirst, gui::CBaseWidget::LeftButton, 0, false);
        tree->OnMouseUp(onFirst, gui::CBaseWidget::LeftButton, 0, false);
        const misc::Vector<int> onLast = PointOn(*tree, last);
        // Each side starts with the garbage of the other collected.
        lua_gc(lua.GetLuaState(), LUA_GCCOLLECT, 0);
        rounds.Time("Shift click", [&] {
            tree->OnMouseDown(onLast, gui::CBaseWidget::LeftButton, gui::CBaseWidget::ShiftPressed, false);
        });
        CTreeWidget::SelectedNodesT selected;
        tree->GetSelectedNodes(selected);
        if (!bench::Check(selected.size() == size_t(kBigGroup), "ControlsBench: the Shift click selected " +
                                                                    std::to_string(selected.size()) + " of " +
                                                                    std::to_string(kBigGroup) + " leaves"))
            return;
        lua_gc(lua.GetLuaState(), LUA_GCCOLLECT, 0);
        rounds.Time("Lua calls", [&] {
            bool all = true;
            for (TreeNode* node = first; node; node = node->GetNextSibling())
                all = lua.CallLuaFunction<bool>("OnTreeEvent", tree.get(), int(CTreeWidget::EventOnNodeSelection),
                                                quillet::impl::Counted(node), nullptr) &&
                      all;
            g_Sink = all;
        });
    }
    PrintRatio("tree shift click / Lua calls", rounds.Median("Shift click"), rounds.Median("Lua calls"), 1.5);
}

// Each side makes its calls this many times a round: one pass alone takes
// a fraction of a millisecond, too short to time steadily.
const int kLuaWidgetPasses = bench::Size(10, 1);
constexpr int kLuaWidgetRounds = 21;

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
    // Both sides make the same calls, counted by the script; each starts
    // with the garbage of the other collected.
    const auto calls = [&lua] {
        const int made = lua.CallLuaFunction<int>("TakeCalls");
        lua_gc(lua.GetLuaState(), LUA_GCCOLLECT, 0);
        return made;
    };
    bench::Rounds rounds(kLuaWidgetRounds);
    while (rounds.Next()) {
        if (!renderer.BeginScene()) continue;
        calls();
        int hooked = 0, called = 0;
        const auto hooks = [&] {
            rounds.Time("widgets", [&] {
                for (int pass = 0; pass < kLuaWidgetPasses; ++pass)
                    for (const gui::LuaWidgetPtr& widget : widgets) {
                        widget->OnMouseMove(point, 0, false);
                        widget->Update();
                        widget->Draw(renderer);
                    }
            });
            hooked = calls();
        };
        const auto floor = [&] {
            rounds.Time("Lua calls", [&] {
                for (int pass = 0; pass < kLuaWidgetPasses; ++pass)
                    for (const gui::LuaWidgetPtr& widget : widgets) {
                        gui::CLuaWidget* w = widget.get();
                        g_Sink = lua.CallLuaFunction<bool>("T.OnMouseMove", w, point, 0, false);
                        g_Sink = lua.CallLuaFunction<bool>("T.DoUpdate", w);
                        g_Sink = lua.CallLuaFunction<bool>("T.DoDraw", w, &renderer);
                    }
            });
            called = calls();
        };
        rounds.InTurn(hooks, floor);
        renderer.EndScene();
        if (!bench::Check(hooked == called, "ControlsBench: the Lua widgets made " + std::to_string(hooked) +
                                                " calls, the floor " + std::to_string(called)))
            return;
    }
    // The widgets' side makes its calls through the engine's hooks, with
    // garbage of its own that the collector's steps take in that side: work
    // that others' work in the caches slows more than the plain calls. A busy
    // machine's part shows in the rounds its load slowed least.
    PrintRatio("200 Lua widgets / Lua calls", rounds, "widgets", "Lua calls", 1.3);
}

void TreeCases(DemoApp& app)
{
    const TreeBench bench;
    TreeFillCase(bench);
    TreeMarkCase(bench);
    TreeFrameCases(app, bench);
    lua::CLua lua(L"controls_bench", false);
    bench::WithoutApplication([&lua] { lua::RegisterFrameworkForLua(lua); });
    int errors = 0;
    lua::CLua::SetErrorSink([&errors](const std::string& text) {
        if (errors++ == 0) std::fprintf(stderr, "%s\n", text.c_str());
    });
    lua.Run(std::string(kTreeScript));
    TreeShiftCase(bench, lua);
    LuaWidgetCase(app, lua);
    lua::CLua::SetErrorSink(nullptr);
    bench::Check(errors == 0, "ControlsBench: a Lua error");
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
    ScrollCases(app);
    core::CSettings tableTemplates;
    if (!tableTemplates.ParseXml(kTableTemplates, sizeof kTableTemplates - 1)) return 1;
    TableLoadCase(*tableTemplates.GetFirstChild());
    TableFrameCases(app, *tableTemplates.GetFirstChild());
    TreeCases(app);
    return bench::ExitCode();
}
