// Two costs of the widget tree against their floors.
// Loading: a generated window of 300 widgets in 30 rows of boxes is parsed,
// loaded and laid out, against parsing the same file into settings alone;
// once with plain widgets and once with labels and buttons of the demo's
// templates, fonts and pictures (a button makes four picture widgets and a
// label), in a window of the demo's panel.
// Routing: mouse moves through a deep widget tree, both passes as the GUI root
// makes them, against a depth-first walk that visits every widget once with
// the same geometry (IsHit and AdaptPos) and nothing else: no virtual calls,
// no snapshots, no masks.
// Each figure is the median of rounds that time one case and then its floor
// in this thread's processor time, so load from other processes falls on both
// sides alike.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Settings.h"
#include "gui/BaseWindow.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"
#include "gui/Window.h"

using namespace vorn;
using bench::Median;
using bench::PrintRatio;
using bench::ThreadMilliseconds;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;

namespace {

const int kMoves = bench::Size(10000, 100);
const int kRounds = bench::Size(31, 1);
const int kLoadRounds = bench::Size(101, 1);
constexpr int kRows = 30, kWidgetsPerRow = 10;
constexpr float kRootWidth = 800, kRootHeight = 600;

// Sink for the results, so that no side is optimised away.
volatile long g_Sink;

// --- Loading ---

// The widget the generated window is made of, under a name of its own.
class BenchWidget : public CWidget {
public:
    BenchWidget() : CWidget(L"", 0, 0) {}
};

// One element of the generated window: its row and place in the row.
using ElementXml = std::string (*)(int row, int item);

std::string PlainWidget(int row, int i)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "<bench_widget id=\"row%d_item%d\" color=\"#255 %d %d %d\" width=\"%d\" height=\"%d\" flex=\"%d\"/>",
                  row, i, (row * 8) % 256, (i * 25) % 256, 128, 20 + i * 3, 12 + row % 5, i % 3);
    return line;
}

// Labels and buttons in turn, styled by the demo's templates.
std::string DemoWidget(int row, int i)
{
    char line[256];
    if (i % 2 == 0)
        std::snprintf(line, sizeof line,
                      "<label_widget id=\"row%d_item%d\" label_template=\"text\" text=\"Label %d\" flex=\"%d\"/>", row,
                      i, row * kWidgetsPerRow + i, i % 3);
    else
        std::snprintf(line, sizeof line,
                      "<button_widget id=\"row%d_item%d\" button_template=\"wooden\" text=\"Button %d\"/>", row, i,
                      row * kWidgetsPerRow + i);
    return line;
}

// A vertical window with insets (a named child, as in GUI files) holding 30
// rows; each row an "hbox" with its own align, pack and insets, holding 10
// elements and a spacer after every fourth.
std::string WindowXml(ElementXml element, const char* windowKeys)
{
    static const char* const aligns[] = {"stretch", "start", "center", "end"};
    static const char* const packs[] = {"start", "center", "end"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<window id=\"bench\" orient=\"vertical\" ";
    xml += windowKeys;
    xml +=
        ">\n  <named_object name=\"insets\"><insets left=\"8\" right=\"8\" top=\"6\" bottom=\"6\"/></named_object>\n";
    char line[256];
    for (int row = 0; row < kRows; ++row) {
        std::snprintf(line, sizeof line, "  <hbox align=\"%s\" pack=\"%s\" flex=\"1\" height=\"20\">\n",
                      aligns[row % 4], packs[row % 3]);
        xml += line;
        xml +=
            "    <named_object name=\"insets\"><insets left=\"2\" right=\"2\" top=\"1\" "
            "bottom=\"1\"/></named_object>\n";
        for (int i = 0; i < kWidgetsPerRow; ++i) {
            xml += "    " + element(row, i) + "\n";
            if (i % 4 == 3) xml += "    <spacer flex=\"1\"/>\n";
        }
        xml += "  </hbox>\n";
    }
    return xml + "</window>\n";
}

// The generated window in a file of a fresh folder, removed at the end.
class WindowFile {
public:
    explicit WindowFile(const std::string& xml)
    {
        char folder[] = "/tmp/vorn-gui-bench-XXXXXX";
        if (mkdtemp(folder)) m_Folder = folder;
        m_Path = m_Folder + "/window.xml";
        std::ofstream(m_Path, std::ios::binary).write(xml.data(), std::streamsize(xml.size()));
    }
    ~WindowFile()
    {
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }
    std::wstring Path() const { return std::wstring(m_Path.begin(), m_Path.end()); }

private:
    std::string m_Folder;
    std::string m_Path;
};

size_t CountWidgets(const CBaseWidget& widget)
{
    size_t count = widget.GetChildWidgets().size();
    for (const WidgetPtr& child : widget.GetChildWidgets()) count += CountWidgets(*child);
    return count;
}

// A headless renderer and a resource manager reached through the process's
// application, run in the demo's folder, with the demo's GUI pictures and
// fonts loaded and its widget templates read.
class DemoApp : public bench::BenchApp {
public:
    DemoApp() : BenchApp("vorn-gui-bench-cache-")
    {
        Start(VORN_SOURCE_DIR "/demo", false);
        m_Settings.LoadXml(L"properties/resources.xml");
        m_Settings.LoadXml(L"properties/fonts.xml");
        m_Settings.LoadXml(L"properties/guitemplates.xml");
        const core::SettingsGroupPtr resources = m_Settings.GetChild(L"Resources");
        for (const wchar_t* group : {L"gui", L"font images"})
            m_ResourceManager->LoadResources(resources->GetChildByAttribute(L"group", L"id", group, true));
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Fonts"));
    }

    core::SettingsGroupPtr Templates() const { return m_Settings.GetChild(L"GUITemplates"); }
};

template <class MakeWindow>
void LoadCase(const char* label, const std::string& xml, const core::CSettingsGroup& templates, size_t expectedWidgets,
              double limit, const MakeWindow& makeWindow)
{
    const WindowFile file(xml);
    std::vector<double> loaded, parsed;
    size_t widgets = 0;
    for (int round = -bench::Size(5, 0); round < kLoadRounds; ++round) {
        auto settings = std::make_unique<core::CSettings>();
        gui::BaseWindowPtr window = makeWindow();
        const double start = ThreadMilliseconds();
        if (settings->LoadXml(file.Path())) window->Load(*settings->GetFirstChild(), templates);
        window->UpdateLayout();
        const double end = ThreadMilliseconds();
        widgets = CountWidgets(*window);
        settings.reset();
        window.reset();

        auto floor = std::make_unique<core::CSettings>();
        const double floorStart = ThreadMilliseconds();
        g_Sink = floor->LoadXml(file.Path());
        const double floorEnd = ThreadMilliseconds();
        floor.reset();
        if (round < 0) continue;
        loaded.push_back(end - start);
        parsed.push_back(floorEnd - floorStart);
    }
    std::printf("%s: window of %d elements in %d rows, %zu widgets; medians of %d rounds, thread time\n", label,
                kRows * kWidgetsPerRow, kRows, widgets, kLoadRounds);
    if (widgets != expectedWidgets)
        std::printf("the window did not load whole (%zu widgets expected)\n", expectedWidgets);
    PrintRatio("parse + Load + UpdateLayout", Median(loaded), Median(parsed), limit);
}

void PlainLoadCase()
{
    gui::WidgetFactory::Instance().Register(L"bench_widget", [] { return static_cast<CWidget*>(new BenchWidget); });
    const core::CSettingsGroup templates;
    LoadCase("plain widgets", WindowXml(&PlainWidget, "width=\"1024\" height=\"768\""), templates,
             size_t(kRows * kWidgetsPerRow), 3.0, [] { return gui::BaseWindowPtr(new gui::CBaseWindow(L"")); });
}

// Half labels, half buttons: a button is itself, four pictures and a label;
// the panel's background picture is a child of the window too.
void DemoLoadCase()
{
    gui::RegisterWidgetCreators();
    const DemoApp app;
    const size_t labels = size_t(kRows * kWidgetsPerRow / 2), buttons = labels;
    LoadCase("demo labels and buttons", WindowXml(&DemoWidget, "window_template=\"panel\""), *app.Templates(),
             labels + buttons * 6 + 1, 10.0, [] { return gui::BaseWindowPtr(new gui::CWindow); });
}
// --- Routing ---

// Asks for every mouse move, as buttons do, and passes it on to its children.
class MoveWatcher : public CWidget {
public:
    MoveWatcher() : CWidget(L"watcher", 0, BroadcastOnMouseMove) {}
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        ++moves;
        last = pos;
        return CWidget::OnMouseMove(pos, modifiers, broadcast);
    }
    long moves = 0;
    misc::Vector<int> last;
};

WidgetPtr Child(CWidget* widget, float x, float y, float width, float height)
{
    widget->SetOffset(x, y);
    widget->SetSize(width, height);
    return WidgetPtr(widget);
}

// A chain of the given depth below a window: every level holds the widget
// that continues the chain (inset by 3 and 2 on each side), a move watcher
// and two plain widgets, the last three in the top margin, away from the
// chain. Returns the deepest widget.
CBaseWidget* BuildChain(CBaseWidget& root, int depth)
{
    CBaseWidget* level = &root;
    for (int i = 0; i < depth; ++i) {
        const misc::Vector<float> size = level->GetSize();
        const WidgetPtr chain = Child(new CWidget(L"chain", 0, 0), 3, 2, size.X - 6, size.Y - 4);
        level->AddWidget(chain);
        level->AddWidget(Child(new MoveWatcher, 0, 0, 10, 1));
        level->AddWidget(Child(new CWidget(L"plain", 0, 0), 12, 0, 10, 1));
        level->AddWidget(Child(new CWidget(L"plain", 0, 0), 24, 0, 10, 1));
        level = chain.get();
    }
    return level;
}

// Points in the root's coordinates spread over the inside of the deepest
// widget, away from its edges.
std::vector<misc::Vector<int>> MovesInside(const CBaseWidget& deepest, int depth)
{
    const int left = 3 * depth, top = 2 * depth;
    const int width = int(deepest.GetSize().X), height = int(deepest.GetSize().Y);
    std::vector<misc::Vector<int>> moves;
    for (int i = 0; i < kMoves; ++i)
        moves.emplace_back(left + 1 + (i * 37) % (width - 2), top + 1 + (i * 53) % (height - 2));
    return moves;
}

bool TakesInput(const CBaseWidget& root)
{
    return !root.HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead);
}

// What the GUI root does with a move once it has the point in GUI
// coordinates: the hit pass and then the broadcast pass, each with the
// root-local point computed anew.
long RouteMoves(CBaseWidget& root, const std::vector<misc::Vector<int>>& moves)
{
    long consumed = 0;
    for (const misc::Vector<int>& move : moves)
        for (bool broadcast : {false, true})
            if (TakesInput(root)) consumed += root.OnMouseMove(root.AdaptPos(move), 0, broadcast);
    return consumed;
}

long Walk(const CBaseWidget& widget, const misc::Vector<int>& pos)
{
    long hits = 0;
    for (const WidgetPtr& child : widget.GetChildWidgets()) {
        hits += child->IsHit(pos);
        hits += Walk(*child, child->AdaptPos(pos));
    }
    return hits;
}

long WalkMoves(const CBaseWidget& root, const std::vector<misc::Vector<int>>& moves)
{
    long hits = 0;
    for (const misc::Vector<int>& move : moves)
        if (TakesInput(root)) hits += Walk(root, root.AdaptPos(move));
    return hits;
}

void RoutingCase(int depth)
{
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    root->SetSize(kRootWidth, kRootHeight);
    const CBaseWidget* deepest = BuildChain(*root, depth);
    const std::vector<misc::Vector<int>> moves = MovesInside(*deepest, depth);
    std::vector<double> routed, walked;
    // The first rounds only warm the caches.
    for (int round = -bench::Size(3, 0); round < kRounds; ++round) {
        const double start = ThreadMilliseconds();
        g_Sink = RouteMoves(*root, moves);
        const double middle = ThreadMilliseconds();
        g_Sink = WalkMoves(*root, moves);
        const double end = ThreadMilliseconds();
        if (round < 0) continue;
        routed.push_back(middle - start);
        walked.push_back(end - middle);
    }
    char label[64];
    std::snprintf(label, sizeof label, "routing, depth %d", depth);
    PrintRatio(label, Median(routed), Median(walked), 2.0);
}

}  // namespace

int main()
{
    PlainLoadCase();
    DemoLoadCase();
    std::printf("%d mouse moves inside the deepest widget, 4 children a level; medians of %d rounds, thread time\n",
                kMoves, kRounds);
    RoutingCase(60);
    RoutingCase(15);
    return bench::ExitCode();
}
