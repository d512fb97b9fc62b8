// The clip editor's time line against its floor, in the demo's pictures and font.
// Frame: one move of a dragged thumb, an update and a draw of a time line of
// 50 bars of 100 key points each (200 s at 25 frames a second, 4 pixels a
// frame, 10 bars and 10 s in view, scrolled to the middle) against the same
// time line holding only the bars and key points in view, once on a device
// that drops the primitives and once on the software rasterizer.
// Each figure is the median of rounds that time the case and then its floor
// in this thread's processor time, the rasterizer drawing on this thread
// alone; the frame is also held against one 60 Hz frame. Last, the frame
// with the rasterizer drawing in bands on every processor the process may
// use is held against that frame: by wall clock (a shared machine's load
// weighs on it, so its engine's part is the frame less the waits of its
// threads for a processor that the system counted) and along its longest
// path in processor time (this thread's time, lengthened where a worker drew
// longer than this thread did).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "controls/TimeLineWidget.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/app/FrameworkPieces.h"
#include "graphics/Renderer.h"
#include "platform/graphics/SoftwareDevice.h"
#include "platform/system/Threads.h"

using namespace vorn;
using bench::Median;
using bench::ThreadMilliseconds;
using gui::CTimeLineWidget;
using gui::TimeLineWidgetPtr;

namespace {

const int kBars = bench::Size(50, 12);
const int kKeyPoints = bench::Size(100, 10);
constexpr int kVisibleBars = 10;
constexpr int kFramesPerSecond = 25;
constexpr int kSeconds = 200;
constexpr int kTotalFrames = kFramesPerSecond * kSeconds;
const int kKeyPointGap = kTotalFrames / kKeyPoints;
constexpr int kVisibleFrames = 250;
constexpr int kFirstFrame = kTotalFrames / 2;
const int kFrames = bench::Size(100, 2);
const int kRounds = bench::Size(11, 1);
constexpr double kFrameBudget = 1000.0 / 60;

volatile long g_Sink;

const char kTemplates[] = R"(<?xml version="1.0"?><templates>
  <scroll_template id="bench_v" vertical="true" thumb_image="gui_scroll_thumb" back_image="gui_scroll_track"
                   top_image="gui_scroll_up" bottom_image="gui_scroll_down"/>
  <scroll_template id="bench_h" vertical="false" thumb_image="gui_scroll_thumb" back_image="gui_scroll_track"
                   top_image="gui_scroll_up" bottom_image="gui_scroll_down"/>
  <button_template id="bench_close" image="gui_scroll_up"/>
</templates>)";

// 120 pixels of labels, 1000 of scale (250 frames), 30 of scale height and
// 10 bars of 20.
const char kTimeLineXml[] = R"(<?xml version="1.0"?>
<time_line_widget width="1136" height="246" font="white_font_16" frames_per_second="25" length="200" step_line="4"
                  keypoint_image="gui_scroll_thumb" anim_image_normal="gui_check_box" anim_image_assigned="gui_check_mark"
                  anim_bar_image="gui_list_back" back_image="gui_list_back" scale_bar_image="gui_scroll_track"
                  thumb_image="gui_check_mark">
  <button_widget id="button_close" button_template="bench_close" abs_pos="true"/>
  <image_widget id="panel_labels" abs_pos="true" x="0" y="0" width="120" height="10"/>
  <image_widget id="panel_main" abs_pos="true" x="120" y="0" width="10" height="10">
    <image_widget id="panel_scale" abs_pos="true" x="0" y="0" width="10" height="30"/>
    <image_widget id="panel_animations" abs_pos="true" x="0" y="0" width="10" height="10"/>
    <image_widget id="panel_animation_bar" abs_pos="true" x="0" y="0" width="10" height="20"/>
  </image_widget>
  <vertical_scroll scroll_template="bench_v"/>
  <horizontal_scroll scroll_template="bench_h"/>
</time_line_widget>)";

void PrintRatio(const char* label, double ours, double floor, double limit)
{
    const double ratio = ours / floor;
    std::printf("%-38s %8.3f ms / %8.3f ms = %5.2f  (target <= %.2f)  %s\n", label, ours, floor, ratio, limit,
                bench::Verdict(bench::Judge(ratio, limit, 1)));
}

// The machine's speed, measured before and after the frames: the budget is
// one 60 Hz frame on the machine the target was set on.
bench::Calibration g_Calibration;

void PrintBudget(const char* label, double frame, double machineWaits = 0)
{
    g_Calibration.PrintLimit(label, frame, kFrameBudget, "ms", machineWaits);
}

// A headless drawing renderer run in the demo's folder, with the demo's GUI
// and controls pictures and fonts loaded.
class DemoApp : public bench::BenchApp {
public:
    DemoApp() : BenchApp("vorn-editor-bench-cache-")
    {
        Start(VORN_SOURCE_DIR "/demo", true);
        core::RegisterFrameworkWidgetCreators();
        m_Settings.LoadXml(L"properties/resources.xml");
        m_Settings.LoadXml(L"properties/fonts.xml");
        const core::SettingsGroupPtr resources = m_Settings.GetChild(L"Resources");
        for (const wchar_t* group : {L"gui", L"controls", L"font images"})
            m_ResourceManager->LoadResources(resources->GetChildByAttribute(L"group", L"id", group, true));
        m_ResourceManager->LoadResources(m_Settings.GetChild(L"Fonts"));
        m_Templates.ParseXml(kTemplates, sizeof kTemplates - 1);
        m_Element.ParseXml(kTimeLineXml, sizeof kTimeLineXml - 1);
    }

    // The time line with bars whose key points sit every 40 frames (shifted
    // a little per bar), those from the first frame on only when the range
    // is given: the ones in view and one on each side.
    TimeLineWidgetPtr NewTimeLine(int bars, int firstFrame, int lastFrame) const
    {
        TimeLineWidgetPtr timeLine(new CTimeLineWidget(L"", 0, 10, 5));
        timeLine->Load(*m_Element.GetFirstChild(), *m_Templates.GetFirstChild());
        timeLine->SetOffset(20, 20);
        for (int b = 0; b < bars; ++b) {
            CTimeLineWidget::CAnimationBarWidget* bar = timeLine->AddAnimationBar(L"object " + std::to_wstring(b), b);
            if (!bar) return timeLine;
            for (int k = 0; k < kKeyPoints; ++k) {
                const int frame = k * kKeyPointGap + (b * 7) % kKeyPointGap;
                if (frame + kKeyPointGap < firstFrame || frame - kKeyPointGap > lastFrame) continue;
                bar->InsertKeyPoint(frame, k % 2 == 0, k);
            }
        }
        return timeLine;
    }

private:
    core::CSettings m_Templates;
    core::CSettings m_Element;
};

// Grabs the thumb at the current frame and scrolls so that the frame is the
// first in view.
void Prepare(CTimeLineWidget& timeLine, int firstFrame)
{
    timeLine.SetScrollValue(false, float(firstFrame));
    timeLine.SetCurrentFrame(firstFrame + 10, false);
    timeLine.Update();
    timeLine.Update();
    const misc::Vector<float> thumb = timeLine.GetScaleBar()->GetThumb()->GetAbsPos(false);
    const misc::Vector<float> origin = timeLine.GetAbsPos(false);
    timeLine.OnMouseDown({int(thumb.X - origin.X) + 2, 5}, gui::CBaseWidget::LeftButton, 0, false);
}

platform::gfx::SoftwareDevice& Device(DemoApp& app)
{
    return dynamic_cast<platform::gfx::SoftwareDevice&>(*app.Renderer().GetGraphicsDevice());
}

double WallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One frame of a thumb move, an update and a draw.
void Frame(DemoApp& app, CTimeLineWidget& timeLine, int frame)
{
    graphics::CRenderer& renderer = app.Renderer();
    const misc::Vector<int> point(130 + (frame % 50) * 19, 10);
    timeLine.OnMouseMove(point, 0, false);
    timeLine.OnMouseMove(point, 0, true);
    timeLine.Update();
    if (renderer.BeginScene()) {
        timeLine.Draw(renderer);
        renderer.EndScene();
    }
}

// kFrames frames of a thumb move across the view and back.
double Frames(DemoApp& app, CTimeLineWidget& timeLine)
{
    const double start = ThreadMilliseconds();
    for (int frame = 0; frame < kFrames; ++frame) Frame(app, timeLine, frame);
    g_Sink = timeLine.GetCurrentFrame();
    return ThreadMilliseconds() - start;
}

void FrameCase(DemoApp& app, bool drop, const char* label, const char* budgetLabel)
{
    TimeLineWidgetPtr full = app.NewTimeLine(kBars, 0, kTotalFrames);
    Prepare(*full, kFirstFrame);
    TimeLineWidgetPtr visible = app.NewTimeLine(kVisibleBars, kFirstFrame, kFirstFrame + kVisibleFrames);
    Prepare(*visible, kFirstFrame);
    app.Device().drop = drop;
    std::vector<double> ours, floor;
    for (int round = -bench::Size(2, 0); round < kRounds; ++round) {
        const double big = Frames(app, *full);
        const double small = Frames(app, *visible);
        if (round < 0) continue;
        ours.push_back(big / kFrames);
        floor.push_back(small / kFrames);
    }
    app.Device().drop = false;
    PrintRatio(label, Median(ours), Median(floor), 2.0);
    // The rasterizer's frame is held to one 60 Hz frame in bands, below.
    if (drop) PrintBudget(budgetLabel, Median(ours));
    else std::printf("%-38s %8.3f ms a frame on one thread\n", budgetLabel, Median(ours));
}

// The full time line's frames in bands: each frame's wall-clock time, the
// machine's waits in it and its longest path, medians of kRounds rounds of
// kFrames frames.
void BandsCase(DemoApp& app)
{
    TimeLineWidgetPtr full = app.NewTimeLine(kBars, 0, kTotalFrames);
    Prepare(*full, kFirstFrame);
    platform::gfx::SoftwareDevice& device = Device(app);
    device.SetThreadLimit(0);
    std::vector<double> walls, waits, paths;
    bench::ThreadWaits machine;
    uint32_t bands = 0;
    for (int round = -2; round < kRounds; ++round) {
        for (int frame = 0; frame < kFrames; ++frame) {
            machine.Start();
            const double wall = WallMilliseconds(), cpu = ThreadMilliseconds();
            Frame(app, *full, frame);
            const double spent = ThreadMilliseconds() - cpu, elapsed = WallMilliseconds() - wall;
            const platform::gfx::BandPool::Times times = device.LastBandTimes();
            const double waited = std::max(0.0, std::min(machine.Since(), elapsed - times.LongestPath(spent)));
            bands = device.LastBands();
            if (round < 0) continue;
            walls.push_back(elapsed);
            waits.push_back(waited);
            // The machine's speed over the same stretch, the waits of its load included.
            if (frame % 10 == 0) g_Calibration.Measure(1);
            paths.push_back(times.LongestPath(spent));
        }
    }
    device.SetThreadLimit(1);
    std::printf("time line frame in %u bands on %u processors\n", bands, platform::AllowedProcessorCount());
    g_Calibration.Print();
    // The machine's waits for processors are told from the engine's own
    // waits by the system's count: the frame less them is the engine's part.
    // Each frame's own part is taken first, so that a frame's waits weigh on
    // that frame alone.
    std::vector<double> own;
    for (size_t i = 0; i < walls.size(); ++i) own.push_back(walls[i] - waits[i]);
    const double wall = Median(walls), waited = std::max(0.0, wall - Median(own));
    std::printf("%-38s %8.3f ms a frame (%s)\n", "  the machine's waits for processors", waited,
                bench::ThreadWaits::Counted() ? "counted by the system" : "not counted here: none taken off");
    PrintBudget("time line frame in bands (wall)", wall, waited);
    PrintBudget("time line frame in bands (longest path)", Median(paths));
}

}  // namespace

int main()
{
    DemoApp app;
    TimeLineWidgetPtr probe = app.NewTimeLine(1, 0, 0);
    if (probe->EnumAnimationBars() != 1) {
        std::fprintf(stderr, "EditorBench: the time line did not load its layout\n");
        return 1;
    }
    g_Calibration.Measure();
    FrameCase(app, true, "time line frame, dropping device", "time line frame, dropping device");
    FrameCase(app, false, "time line frame, software rasterizer", "time line frame, software rasterizer");
    g_Calibration.Measure();
    BandsCase(app);
    return bench::ExitCode();
}
