#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "controls/ComboBoxWidget.h"
#include "controls/ListWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/TimeLineWidget.h"
#include "controls/TransformationWidget.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/StringConversion.h"
#include "game/App.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

using test::WatchedApp;
using Point = std::pair<int, int>;
using TimeLine = gui::CTimeLineWidget;

// Stands in for the editor dialog: a window whose "clip_panel" hosts the
// Clip tab and whose actions go to the tab first.
const char* const kHost = R"(<?xml version="1.0" encoding="UTF-8"?>
<Layouts>
  <window id="editor_dialog" x="0" y="0" moveable="false" lua="main" on_action_script="ClipEditorTestAction">
    <image_widget id="clip_panel" x="100" y="100" width="760" height="520" abs_pos="true" />
  </window>
</Layouts>)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The demo started headless with the Clip tab in a host window as the main
// window, showing the clip "lantern": its first object's keys lie every
// 250 ms, five frames apart at 20 frames a second.
class ClipEditorGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        ASSERT_NE(app.GetMainWindow(), nullptr);
        clock.emplace(platform::MonotonicMs());
        app.onFrame = [this] { clock->Advance(40); };

        ASSERT_TRUE(layouts.ParseXml(kHost, std::char_traits<char>::length(kHost)));
        host = new gui::CWindow;
        host->Load(*layouts.GetChild(L"Layouts")->GetChildByAttribute(L"window", L"id", L"editor_dialog"),
                   *app.GetSettings().GetChild(L"GUITemplates"));
        host->SetSize(1024, 768);
        app.SetMainWindow(host);
        Tick(2);
        ASSERT_TRUE(RunLua("function ClipEditorTestAction(window, action, sender)"
                           " EditorClip.OnAction(window, action, sender) end"
                           " local host = vorn.core.g_Application.GetMainWindow()"
                           " EditorClip.Build(host.GetWidget('clip_panel', true).get(), host)"
                           " assert(EditorClip.Open('lantern'))"));
        Tick(2);
        timeLine = dynamic_cast<TimeLine*>(host->GetWidget(L"clip_time_line", true).get());
        gizmo = dynamic_cast<gui::CTransformationWidget*>(host->GetWidget(L"clip_gizmo", true).get());
        ASSERT_NE(timeLine, nullptr);
        ASSERT_NE(gizmo, nullptr);
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    bool RunLua(const std::string& chunk) { return lua::CLua::GetLua(L"main")->Run(chunk); }
    std::string Global(const char* name)
    {
        RunLua(std::string("function ClipEditorTestGet() return ") + name + " end");
        return lua::CLua::GetLua(L"main")->CallLuaFunction<std::string>("ClipEditorTestGet");
    }
    void Tick(int frames)
    {
        for (int i = 0; i < frames; ++i) app.Tick();
    }
    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    void Deliver()
    {
        app.ArmWatchdog(200);
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        app.ArmWatchdog(0);
        Tick(2);
    }
    // A press at one point, moves in steps to another, and the release there.
    void QueueDrag(Point from, Point to, int steps = 5, platform::WPARAM keys = 0)
    {
        Queue(platform::WM_MOUSEMOVE, keys, from);
        Queue(platform::WM_LBUTTONDOWN, keys | platform::MK_LBUTTON, from);
        for (int step = 1; step <= steps; ++step)
            Queue(platform::WM_MOUSEMOVE, keys | platform::MK_LBUTTON,
                  {from.first + (to.first - from.first) * step / steps,
                   from.second + (to.second - from.second) * step / steps});
        Queue(platform::WM_LBUTTONUP, keys, to);
    }
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    const TimeLine::Bars& Bars() const { return *const_cast<const TimeLine*>(timeLine)->GetAnimationBars().GetContainer(); }
    // The key point of the first bar at the frame.
    TimeLine::CKeyPointWidget* KeyPoint(int frame) const
    {
        const TimeLine::Bars& bars = Bars();
        return bars.empty() ? nullptr : bars.front().first->GetKeyPointByFrame(frame);
    }
    // The times of the first object's keys, "t,t,...".
    std::string KeyTimes()
    {
        RunLua("local out, keys = {}, EditorClip.objects[1].GetKeyStates()"
               " while not keys.IsEnd() do out[#out + 1] = keys.Get().Time keys.Next() end"
               " clipEditorTestResult = table.concat(out, ',')");
        return Global("clipEditorTestResult");
    }
    // "time|x y|angle|interpolate" of the first object's third key.
    std::string ThirdKey()
    {
        RunLua("local keys = EditorClip.objects[1].GetKeyStates() keys.Next() keys.Next()"
               " local k = keys.Get()"
               " clipEditorTestResult = string.format('%d|%.3f %.3f|%.3f|%s', k.Time, k.State.Pos.X, k.State.Pos.Y,"
               " k.State.Angle, tostring(k.Interpolate))");
        return Global("clipEditorTestResult");
    }

    test::AppFixture fixture{""};
    WatchedApp app;
    std::optional<platform::ManualClock> clock;
    core::CSettings layouts;
    gui::BaseWindowPtr host;
    TimeLine* timeLine = nullptr;
    gui::CTransformationWidget* gizmo = nullptr;
};

// A bar per object of the clip, a key point per key state at its frame.
TEST_F(ClipEditorGame, TheTimeLineShowsABarPerObjectAndAKeyPointPerKey)
{
    EXPECT_EQ(timeLine->EnumAnimationBars(), 2u);
    for (int frame = 0; frame <= 40; frame += 5) EXPECT_NE(KeyPoint(frame), nullptr) << frame;
    EXPECT_EQ(ThirdKey(), "500|80.000 14.000|0.000|true");
    EXPECT_TRUE(gizmo->HasFlags(gui::CBaseWidget::FlagHidden));
}

// A key point selected fits the gizmo round its key's contour; dragging the
// gizmo's body by (30, 20) moves the key by as much once the drag ends.
TEST_F(ClipEditorGame, TheGizmoMovesTheSelectedKey)
{
    TimeLine::CKeyPointWidget* third = KeyPoint(10);
    ASSERT_NE(third, nullptr);
    const Point at = Centre(*third);
    QueueDrag(at, at, 1);
    Deliver();
    EXPECT_EQ(timeLine->GetCurrentFrame(), 10);
    ASSERT_FALSE(gizmo->HasFlags(gui::CBaseWidget::FlagHidden));
    // The key's contour, from the view's origin at (100, 100) on the screen.
    const misc::Poly<4> shown = gizmo->GetLocation().GetPoly();
    EXPECT_NEAR(shown.Point(0).X, 48, 1e-3);
    EXPECT_NEAR(shown.Point(0).Y, 7, 1e-3);
    EXPECT_NEAR(shown.Point(2).X, 112, 1e-3);
    EXPECT_NEAR(shown.Point(2).Y, 103, 1e-3);

    // A point of the body clear of the handles and of the pivot in its middle.
    QueueDrag({100 + 64, 100 + 70}, {100 + 94, 100 + 90});
    Deliver();
    EXPECT_EQ(ThirdKey(), "500|110.000 34.000|0.000|true");
}

// A dragged key point moves its key in time, between its neighbours.
TEST_F(ClipEditorGame, ADraggedKeyPointMovesItsKey)
{
    TimeLine::CKeyPointWidget* third = KeyPoint(10);
    ASSERT_NE(third, nullptr);
    const Point at = Centre(*third);
    const int frameWidth = int(timeLine->GetPosByFrame(1) - timeLine->GetPosByFrame(0));
    QueueDrag(at, {at.first - 2 * frameWidth, at.second});
    Deliver();
    EXPECT_EQ(third->GetFrame(), 8);
    EXPECT_EQ(ThirdKey(), "400|80.000 14.000|0.000|true");
}

// With Ctrl the later key points follow the dragged one, and so do their keys.
TEST_F(ClipEditorGame, ACtrlDragMovesTheLaterKeysAlong)
{
    TimeLine::CKeyPointWidget* third = KeyPoint(10);
    ASSERT_NE(third, nullptr);
    const Point at = Centre(*third);
    const int frameWidth = int(timeLine->GetPosByFrame(1) - timeLine->GetPosByFrame(0));
    QueueDrag(at, {at.first + 2 * frameWidth, at.second}, 5, platform::MK_CONTROL);
    Deliver();
    EXPECT_EQ(third->GetFrame(), 12);
    EXPECT_EQ(KeyTimes(), "0,250,600,850,1100,1350,1600,1850,2100");
}

// A press on the scale shows every object at that frame; the combo box
// opens the clip chosen in it.
TEST_F(ClipEditorGame, TheScaleScrubsAndTheComboOpensAClip)
{
    const TimeLine::ScaleBarPtr& scale = timeLine->GetScaleBar();
    ASSERT_NE(scale, nullptr);
    const misc::Vector<float> scaleAt = scale->GetAbsPos(true);
    ASSERT_NE(KeyPoint(20), nullptr);
    // Above the key point of frame 20.
    const Point frame20 = {Centre(*KeyPoint(20)).first, int(scaleAt.Y + scale->GetSize().Y / 2)};
    QueueDrag(frame20, frame20, 1);
    Deliver();
    EXPECT_EQ(timeLine->GetCurrentFrame(), 20);
    EXPECT_EQ(Global("string.format('%.3f', EditorClip.objects[1].GetAngle())"), "0.350");

    ASSERT_TRUE(RunLua("for i, id in ipairs(EditorClip.ids) do"
                       " if id == 'demo_scene' then EditorClip.combo.SelectLine(i - 1, true) end end"));
    Tick(2);
    EXPECT_EQ(Global("EditorClip.clip.id"), "demo_scene");
    EXPECT_EQ(timeLine->EnumAnimationBars(), 4u);
}

// The combo box's open list lies over Save: a click on a line there picks
// the clip, and Save is not pressed.
TEST_F(ClipEditorGame, TheOpenClipListLiesOverSave)
{
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(host->GetWidget(L"clip_combo", true).get());
    const gui::WidgetPtr save = host->GetWidget(L"clip_save", true);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(save, nullptr);
    QueueDrag(Centre(*combo->GetButton()), Centre(*combo->GetButton()), 1);
    Deliver();
    ASSERT_TRUE(combo->IsListOpen());
    // The first line of the list that Save covers.
    const gui::CListWidget& list = *combo->GetList();
    const float top = list.GetAbsPos(true).Y, height = list.GetLineHeight();
    const float saveTop = save->GetAbsPos(true).Y;
    ASSERT_GT(height, 0);
    int line = int((saveTop - top) / height) + 1;
    ASSERT_LT(float(line) * height, list.GetSize().Y);
    ASSERT_LT(line, int(combo->EnumLines()));
    const Point at = {Centre(*save).first, int(top + height * (float(line) + 0.5f))};
    ASSERT_GT(at.second, int(saveTop));
    QueueDrag(at, at, 1);
    Deliver();
    const std::string picked = "EditorClip.ids[" + std::to_string(line + 1) + "]";
    EXPECT_EQ(Global("EditorClip.clip.id"), Global(picked.c_str()));
    EXPECT_EQ(fixture.CountContaining(L"editor_clip.lua: saved "), 0);
}

// Save writes the clip into the data folder's "editor" folder; opened again
// and saved once more it gives the same file, with the edit in it.
TEST_F(ClipEditorGame, SaveAndReloadGiveTheSameClip)
{
    TimeLine::CKeyPointWidget* third = KeyPoint(10);
    ASSERT_NE(third, nullptr);
    const Point at = Centre(*third);
    const int frameWidth = int(timeLine->GetPosByFrame(1) - timeLine->GetPosByFrame(0));
    QueueDrag(at, {at.first - 2 * frameWidth, at.second});
    Deliver();
    ASSERT_EQ(ThirdKey(), "400|80.000 14.000|0.000|true");
    EXPECT_EQ(Global("tostring(EditorClip.changed)"), "true");

    const gui::WidgetPtr save = host->GetWidget(L"clip_save", true);
    ASSERT_NE(save, nullptr);
    QueueDrag(Centre(*save), Centre(*save), 1);
    Deliver();
    ASSERT_FALSE(app.GetAppDataFolder().empty());
    const std::string path = misc::ToNarrowUtf8(app.GetAppDataFolder()) + "/editor/lantern.xml";
    EXPECT_EQ(Global("Editor.SaveFolder() .. '/lantern.xml'"), path);
    const std::string saved = ReadFile(path);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("<Clip id=\"lantern\" x=\"0\" y=\"0\" w=\"160\" h=\"112\""), std::string::npos);
    EXPECT_NE(saved.find("<kp t=\"400\""), std::string::npos);
    // The glow keeps its key at 500 ms.
    EXPECT_GT(saved.find("<kp t=\"500\""), saved.find("<image id=\"glow\""));
    EXPECT_EQ(ReadFile(fixture.Game().File("clips/lantern.xml")).find("<kp t=\"400\""), std::string::npos);
    EXPECT_EQ(Global("tostring(EditorClip.changed)"), "false");

    ASSERT_TRUE(RunLua("assert(EditorClip.OpenFile(Editor.SaveFolder() .. '/lantern.xml'))"
                       " os.remove(Editor.SaveFolder() .. '/lantern.xml')"
                       " assert(EditorClip.Save())"));
    EXPECT_EQ(timeLine->EnumAnimationBars(), 2u);
    EXPECT_EQ(ThirdKey(), "400|80.000 14.000|0.000|true");
    EXPECT_EQ(ReadFile(path), saved);
}

// A clip whose objects follow paths is edited but not saved: the objects
// read on their own would write a file without the paths. The line under
// Save says so, not only the log.
TEST_F(ClipEditorGame, AClipWithPathsIsNotSaved)
{
    ASSERT_TRUE(RunLua("assert(EditorClip.Open('flight')) clipEditorTestResult = tostring(EditorClip.Save())"));
    EXPECT_EQ(Global("clipEditorTestResult"), "nil");
    EXPECT_EQ(timeLine->EnumAnimationBars(), 1u);
    EXPECT_TRUE(ReadFile(misc::ToNarrowUtf8(app.GetAppDataFolder()) + "/editor/flight.xml").empty());
    EXPECT_EQ(
        fixture.Count(L"lua/20: editor_clip.lua: the clip \"flight\" moves along paths, which are not saved"), 1);
    EXPECT_EQ(Global("tostring(__cast(EditorClip.content.GetWidget('clip_state', true).get(), "
                     "vorn.gui.CLabelWidget).GetText())"),
              "Not saved: the clip \"flight\" moves along paths, which are not saved");
}

// A click on a span switches its left key's interpolation. The time line's
// own close button, which has nothing to close here, is not shown.
TEST_F(ClipEditorGame, ASpanClickTogglesInterpolation)
{
    const TimeLine::Bars& bars = Bars();
    ASSERT_FALSE(bars.empty());
    TimeLine::CAnimationWidget* span = nullptr;
    for (const TimeLine::AnimationPtr& each : bars.front().first->GetAnimationList())
        if (each->GetLeft()->GetFrame() == 10) span = each.get();
    ASSERT_NE(span, nullptr);
    QueueDrag(Centre(*span), Centre(*span), 1);
    Deliver();
    EXPECT_EQ(ThirdKey(), "500|80.000 14.000|0.000|false");
    EXPECT_FALSE(KeyPoint(10)->IsInterpolate());
    EXPECT_EQ(Global("tostring(EditorClip.changed)"), "true");

    const gui::WidgetPtr close = timeLine->GetWidget(L"button_close", false);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->HasFlags(gui::CBaseWidget::FlagHidden));
}

// Every key has a key point of its own, side by side with its neighbours'
// however close their times: keys 20 ms apart (less than a frame) take
// frames of their own. A click on each picks its key; a key's time changes
// only when its own key point moves.
TEST_F(ClipEditorGame, EveryKeyHasAKeyPointOfItsOwn)
{
    const std::string path = misc::ToNarrowUtf8(app.GetAppDataFolder()) + "/editor/close_keys.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Clip id=\"close_keys\" x=\"0\" y=\"0\" w=\"160\" h=\"112\">\n"
               "<image id=\"box\" vis=\"true\" p=\"80 50\" py=\"-20 -20 20 -20 20 20 -20 20\" a=\"0\" c=\"#255 255 255 255\""
               " add_b=\"false\" flip=\"0\" uflags=\"0\" at=\"0\" ad=\"0\" i_id=\"lantern\">\n";
        const int times[] = {0, 20, 60, 250};
        for (int i = 0; i < 4; ++i)
            out << "<kp t=\"" << times[i] << "\" itpl=\"true\" p=\"" << 80 + 10 * i
                << " 50\" py=\"-20 -20 20 -20 20 20 -20 20\" a=\"0\" c=\"#255 255 255 255\" fl=\"0\" />\n";
        out << "</image>\n</Clip>\n";
    }
    ASSERT_TRUE(RunLua("assert(EditorClip.OpenFile('" + path + "'))"));
    Tick(2);
    ASSERT_EQ(timeLine->EnumAnimationBars(), 1u);
    const TimeLine::AnimationBarPtr& bar = Bars().front().first;
    ASSERT_EQ(bar->EnumKeyPoints(), 4u);
    const int frames[] = {0, 1, 2, 5};
    float right = -1e9f;
    for (int i = 0; i < 4; ++i) {
        TimeLine::CKeyPointWidget* point = bar->GetKeyPointByFrame(frames[i]);
        ASSERT_NE(point, nullptr) << frames[i];
        const float left = point->GetAbsPos(true).X;
        EXPECT_GE(left, right) << "the key point of frame " << frames[i] << " covers the one before it";
        right = left + point->GetSize().X;
        QueueDrag(Centre(*point), Centre(*point), 1);
        Deliver();
        EXPECT_EQ(Global("tostring(EditorClip.editedKey and EditorClip.editedKey.index)"), std::to_string(i + 1));
        EXPECT_NEAR(gizmo->GetLocation().Pos.X, 80 + 10 * i, 1e-3) << "key " << i + 1;
    }
    EXPECT_EQ(Global("tostring(EditorClip.changed)"), "false");

    const Point last = Centre(*bar->GetKeyPointByFrame(5));
    const int frameWidth = int(timeLine->GetPosByFrame(1) - timeLine->GetPosByFrame(0));
    QueueDrag(last, {last.first + 2 * frameWidth, last.second});
    Deliver();
    EXPECT_EQ(KeyTimes(), "0,20,60,350");
    EXPECT_EQ(Global("tostring(EditorClip.changed)"), "true");
}

// A clip opens at the start of the time line, however far the time line was
// scrolled for the clip before.
TEST_F(ClipEditorGame, AClipOpensAtTheStartOfTheTimeLine)
{
    ASSERT_NE(KeyPoint(0), nullptr);
    const int startX = Centre(*KeyPoint(0)).first;
    const auto& scroll = timeLine->GetScroll(false);
    ASSERT_NE(scroll, nullptr);
    const Point right = Centre(*scroll->GetBottomButton());
    for (int i = 0; i < 3; ++i) QueueDrag(right, right, 1);
    Deliver();
    ASSERT_GT(timeLine->GetScrollValue(false), 0);
    ASSERT_LT(Centre(*KeyPoint(0)).first, startX);

    ASSERT_TRUE(RunLua("for i, id in ipairs(EditorClip.ids) do"
                       " if id == 'demo_scene' then EditorClip.combo.SelectLine(i - 1, true) end end"));
    Tick(2);
    ASSERT_EQ(Global("EditorClip.clip.id"), "demo_scene");
    EXPECT_EQ(timeLine->GetScrollValue(false), 0);
    // The caption's key of frame 0 stands where the lantern's stood unscrolled.
    const TimeLine::CKeyPointWidget* first = nullptr;
    for (const TimeLine::BarPair& bar : Bars())
        if (!first) first = bar.first->GetKeyPointByFrame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Centre(*first).first, startX);
}

}  // namespace
