// The list control against its floors, in the demo's font with a scroll bar.
// Fill: 10,000 AddLine against constructing the same 10,000 labels.
// Scroll frame: one wheel notch, one mouse move and a draw of the list holding
// 10,000 lines against the same list holding only the lines that fit, once on
// a device that drops the primitives and once on the software rasterizer.
// Table load: parsing a titled table of 10,000 rows of three label cells,
// 15 rows visible, then Load and FitCells, against the parsing alone.
// Table frame: one wheel notch, one mouse move and a draw of that table against
// the same table with 15 rows, on both devices.
// Each figure is the median of rounds that time one case and then its floor
// in this thread's processor time, so load from other processes falls on both
// sides alike.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "controls/ListWidget.h"
#include "controls/TableWidget.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/Renderer.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetFactory.h"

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

gui::TableWidgetPtr LoadTable(const core::CSettingsGroup& templates, const std::string& xml)
{
    core::CSettings parsed;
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
            const double start = ThreadMilliseconds();
            gui::TableWidgetPtr table = LoadTable(templates, xml);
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
    gui::TableWidgetPtr full = LoadTable(templates, TableXml(kTableRows));
    full->GetScroll()->SetValue(full->GetScroll()->GetMaxValue() / 2);
    gui::TableWidgetPtr fitting = LoadTable(templates, TableXml(kTableVisible));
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
    return 0;
}
