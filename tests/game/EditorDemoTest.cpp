#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "controls/ScrollWidget.h"
#include "controls/TabWidget.h"
#include "controls/TimeLineWidget.h"
#include "core/FileWatcher.h"
#include "core/StringConversion.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "gui/Window.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tests/game/helpers/FailingReads.h"

using namespace vorn;

namespace {

using Point = std::pair<int, int>;
constexpr double kPi = 3.14159265358979323846;

// Lua the test runs in "main" while the editor is open.
const char* const kHelpers = R"(
EditorTest = {}
local M = vorn.misc
-- The screen point of the middle of the tree row showing the text, or -1.
function EditorTest.RowX(text) return EditorTest.Row(text, 'X') end
function EditorTest.IconX(text) return EditorTest.Row(text, 'I') end
function EditorTest.BelowMiddleY(text) return EditorTest.Row(text, 'B') end
function EditorTest.RowY(text) return EditorTest.Row(text, 'Y') end
function EditorTest.Row(text, axis)
    local tree = Editor.tree
    local at = tree.GetAbsPos(true)
    for y = 0, 400, 2 do
        for x = 20, 120, 10 do
            local rect = M.FloatRect(0, 0, 0, 0)
            local node = tree.FindNodeByPos(M.FloatVector(x, y), nil, rect)
            if node and tostring(node.GetText()) == text then
                if axis == 'X' then return at.X + rect.X + rect.Width - 4 end
                -- The icon follows the mark column, 16 wide.
                if axis == 'I' then return at.X + rect.X + 16 + 8 end
                if axis == 'B' then return at.Y + rect.Y + rect.Height * 3 / 4 end
                return at.Y + rect.Y + rect.Height / 2
            end
        end
    end
    return -1
end
function EditorTest.Scene() return Editor.quest.GetLevelById('L1').GetSceneById('study') end
function EditorTest.Object(id) return EditorTest.Scene().IsContentObject(id) end
function EditorTest.Selected(id) return EditorTest.Object(id).ReadFlag(hobe.CBaseSceneObject.FlagSelected) and 1 or 0 end
function EditorTest.NodeOf(id) return Editor.tree.FindNodeByUserData(hobe.TreeNodeToInt(EditorTest.Object(id))) end
function EditorTest.NodeSelected(id)
    return EditorTest.NodeOf(id).ReadFlag(vorn.gui.CTreeWidget.CNode.FlagSelected) and 1 or 0
end
function EditorTest.Order()
    local ids, cursor = {}, EditorTest.Scene().GetObjects()
    while not cursor.IsEnd() do ids[#ids + 1] = tostring(cursor.Get().GetId()) cursor.Next() end
    return table.concat(ids, ' ')
end
function EditorTest.ViewX(sceneX) return Editor.gizmo.GetAbsPos(true).X + sceneX end
function EditorTest.ViewY(sceneY) return Editor.gizmo.GetAbsPos(true).Y + sceneY end
-- An object of a scene of the open quest, a state of a group by its group's id and its own.
function EditorTest.In(level, scene, id, state)
    local object = Editor.quest.GetLevelById(level).GetSceneById(scene).IsContentObject(id)
    if not state then return object end
    local states = __cast(object, hobe.CSceneGroup).GetChilds()
    while not states.IsEnd() do
        if tostring(states.Get().GetId()) == state then return states.Get() end
        states.Next()
    end
end
function EditorTest.Place(object)
    local pos, size = object.GetPos(), object.GetSize()
    return string.format('%.1f %.1f %.1f %.1f %.3f', pos.X, pos.Y, size.X, size.Y, object.GetAngle())
end
-- The first node of the tree, depth first, showing the text.
function EditorTest.Node(text, node)
    node = node or Editor.tree.GetFirstNode()
    while node do
        if tostring(node.GetText()) == text then return node end
        local found = node.GetFirstChild() and EditorTest.Node(text, node.GetFirstChild())
        if found then return found end
        node = node.GetNextSibling()
    end
end
function EditorTest.State()
    return __cast(Editor.dialog.GetWidget('editor_state', true).get(), vorn.gui.CLabelWidget).GetText()
end
)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The demo started headless with "debug" 1; the menu's Editor opens "editor_dialog".
class EditorGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        test::StartDemo(app, fixture);
        ASSERT_NE(app.GetMainWindow(), nullptr);
        ASSERT_TRUE(Lua().Run(kHelpers));
        ASSERT_NE(app.GetMainWindow()->GetWidget(L"editor", true), nullptr) << "no Editor on the menu";
        clock.emplace(platform::MonotonicMs());
        app.onFrame = [this] { clock->Advance(40); };
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        EXPECT_EQ(fixture.CountContaining(L"gui/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    static lua::CLua& Lua() { return *lua::CLua::GetLua(L"main"); }
    static double Number(const std::string& expression)
    {
        EXPECT_TRUE(Lua().Run("function EditorTest.Value() return " + expression + " end"));
        return Lua().CallLuaFunction<double>("EditorTest.Value");
    }
    static std::string Text(const std::string& expression)
    {
        EXPECT_TRUE(Lua().Run("EditorTest.text = tostring(" + expression + ")"));
        EXPECT_TRUE(Lua().Run("function EditorTest.Value() return EditorTest.text end"));
        return Lua().CallLuaFunction<std::string>("EditorTest.Value");
    }
    static Point At(const std::string& x, const std::string& y) { return {int(Number(x)), int(Number(y))}; }

    void Queue(platform::UINT message, platform::WPARAM wParam, Point point)
    {
        platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam,
                              platform::MAKELPARAM(point.first, point.second));
    }
    void QueueClick(Point point)
    {
        Queue(platform::WM_MOUSEMOVE, 0, point);
        Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
        Queue(platform::WM_LBUTTONUP, 0, point);
    }
    static Point Centre(const gui::CBaseWidget& widget)
    {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return {int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    }
    Point MenuPoint(const wchar_t* id) const { return Centre(*app.GetMainWindow()->GetWidget(id, true)); }
    // The middle of a widget of the open editor.
    Point EditorPoint(const wchar_t* id) const
    {
        const gui::WidgetPtr widget = app.GetMainWindow()->GetChildWindow()->GetWidget(id, true);
        if (!widget) {
            ADD_FAILURE() << "the editor has no \"" << misc::ToNarrowUtf8(id) << "\"";
            return {0, 0};
        }
        return Centre(*widget);
    }

    // The editor's question whether to close with edits not saved, once it takes input.
    gui::BaseWindowPtr Question() const
    {
        const gui::BaseWindowPtr editor = app.GetMainWindow()->GetChildWindow();
        const gui::BaseWindowPtr question = editor ? editor->GetChildWindow() : nullptr;
        if (!question || question->GetId() != L"confirm_dialog" || question->HasFlags(gui::CBaseWidget::FlagDisabled))
            return nullptr;
        return question;
    }
    // Answers the question when it is there (else the step runs again); each question once.
    void Answer(bool yes)
    {
        const gui::BaseWindowPtr question = Question();
        if (!question || question == answered) {
            again = true;
            return;
        }
        answered = question;
        const gui::CBaseWidget& button = *question->GetWidget(yes ? L"confirm_yes" : L"confirm_no", true);
        const misc::Vector<float> pos = button.GetAbsPos(true);
        QueueClick({int(pos.X + button.GetSize().X / 2), int(pos.Y + button.GetSize().Y / 2)});
    }

    // Opens the editor and runs the steps one at a time inside its modal loop,
    // each once the input of the one before has been handled (a step that sets
    // "again" runs once more); the last closes it, answering Yes should it ask.
    void RunEditor(std::vector<std::function<void()>> steps)
    {
        size_t next = 0;
        int wait = 0;
        app.onUpdate = [&] {
            if (Number("Editor.dialog and 1 or 0") == 0) return;
            // The dialog grows in before it takes input; then each step gets a few updates.
            if (++wait < 30) return;
            wait = 25;
            if (next < steps.size()) {
                again = false;
                steps[next]();
                if (!again) ++next;
            } else if (next == steps.size()) {
                ++next;
                QueueClick(At("Editor.dialog.GetWidget('editor_close', true).get().GetAbsPos(true).X + 20",
                              "Editor.dialog.GetWidget('editor_close', true).get().GetAbsPos(true).Y + 20"));
            } else if (Question()) {
                Answer(true);
            }
        };
        QueueClick(MenuPoint(L"editor"));
        app.ArmWatchdog(2000);
        platform::MSG queued;
        while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&queued);
            platform::DispatchMessage(&queued);
        }
        app.ArmWatchdog(0);
        app.onUpdate = nullptr;
        EXPECT_EQ(next, steps.size() + 1) << "the editor closed before its steps ran";
    }

    test::AppFixture fixture{""};
    std::optional<platform::ManualClock> clock;
    test::WatchedApp app;
    bool again = false;
    gui::BaseWindowPtr answered;
};

}  // namespace

// Drags from one point to another in small steps.
void Drag(std::function<void(platform::UINT, platform::WPARAM, Point)> queue, Point from,
                    Point to)
{
    queue(platform::WM_MOUSEMOVE, 0, from);
    queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, from);
    for (int i = 1; i <= 8; ++i)
        queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON,
              {from.first + (to.first - from.first) * i / 8, from.second + (to.second - from.second) * i / 8});
    queue(platform::WM_LBUTTONUP, 0, to);
}

TEST_F(EditorGame, SelectionFollowsBothWaysAndObjectsMoveWithinTheirSceneOnly)
{
    const auto queue = [this](platform::UINT message, platform::WPARAM wParam, Point point) {
        Queue(message, wParam, point);
    };
    std::string order, orderAfterRefusal, bookParent, hint;
    double candleSelected = -1, bookNode = -1, candleNode = -1, quillHidden = -1, quillShown = -1;
    RunEditor({
        [&] { QueueClick(At("EditorTest.RowX('candle')", "EditorTest.RowY('candle')")); },
        [&] {
            candleSelected = Number("EditorTest.Selected('candle')");
            // The book's middle in the scene view.
            QueueClick(At("EditorTest.ViewX(250)", "EditorTest.ViewY(196)"));
        },
        [&] {
            bookNode = Number("EditorTest.NodeSelected('book')");
            candleNode = Number("EditorTest.NodeSelected('candle')");
            // The candle dropped on the lower half of the book's row goes after it.
            Drag(queue, At("EditorTest.RowX('candle')", "EditorTest.RowY('candle')"),
                           At("EditorTest.RowX('book')", "EditorTest.BelowMiddleY('book')"));
        },
        [&] {
            order = Text("EditorTest.Order()");
            // The book dropped among the drawer's objects stays where it is.
            Drag(queue, At("EditorTest.RowX('book')", "EditorTest.RowY('book')"),
                           At("EditorTest.RowX('floor')", "EditorTest.BelowMiddleY('floor')"));
        },
        [&] {
            orderAfterRefusal = Text("EditorTest.Order()");
            bookParent = Text("EditorTest.NodeOf('book').GetParent().GetText()");
            QueueClick(At("EditorTest.IconX('quill')", "EditorTest.RowY('quill')"));
        },
        [&] {
            quillHidden = Number("EditorTest.Object('quill').ReadFlag(hobe.CBaseSceneObject.FlagInvisible) and 1 or 0");
            QueueClick(At("EditorTest.IconX('quill')", "EditorTest.RowY('quill')"));
        },
        [&] {
            quillShown = Number("EditorTest.Object('quill').ReadFlag(hobe.CBaseSceneObject.FlagInvisible) and 0 or 1");
            const Point lantern = At("EditorTest.RowX('lantern')", "EditorTest.RowY('lantern')");
            Queue(platform::WM_MOUSEMOVE, 0, lantern);
            Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, lantern);
            Queue(platform::WM_LBUTTONUP, 0, lantern);
            Queue(platform::WM_LBUTTONDBLCLK, platform::MK_LBUTTON, lantern);
            Queue(platform::WM_LBUTTONUP, 0, lantern);
        },
        [&] { hint = Text("__cast(Editor.dialog.GetWidget('editor_hint', true).get(), vorn.gui.CLabelWidget).GetText()"); },
    });
    EXPECT_EQ(candleSelected, 1);
    EXPECT_EQ(bookNode, 1);
    EXPECT_EQ(candleNode, 0);
    EXPECT_EQ(order, "lantern book candle quill chest door backdrop");
    EXPECT_EQ(orderAfterRefusal, order);
    EXPECT_EQ(bookParent, "study");
    EXPECT_EQ(quillHidden, 1);
    EXPECT_EQ(quillShown, 1);
    EXPECT_EQ(hint, "Lantern");
    EXPECT_EQ(fixture.Count(L"lua/10: editor.lua: editor opened"), 1);
    EXPECT_EQ(fixture.Count(L"lua/10: editor.lua: candle moved"), 1);
}

TEST_F(EditorGame, TwoObjectsTurnAboutTheirCentreThroughTheGizmo)
{
    struct Placed {
        double x, y, angle;
    };
    auto place = [](const char* id) {
        const std::string o = std::string("EditorTest.Object('") + id + "')";
        return Placed{Number(o + ".GetPos().X"), Number(o + ".GetPos().Y"), Number(o + ".GetAngle()")};
    };
    Placed candle{}, book{}, candleAfter{}, bookAfter{};
    double pivotX = 0, pivotY = 0;
    RunEditor({
        [&] { QueueClick(At("EditorTest.ViewX(250)", "EditorTest.ViewY(196)")); },
        [&] {
            candle = place("candle");
            book = place("book");
            ASSERT_TRUE(Lua().Run("EditorTest.Object('candle').RaiseFlag(hobe.CBaseSceneObject.FlagSelected) "
                                  "Editor.FitGizmo()"));
            // A quarter turn from the rotate area outside the first corner, about the pivot.
            const std::string corner = "Editor.gizmo.GetLocation().GetPoly().Point(0)";
            const double x0 = Number("EditorTest.ViewX(" + corner + ".X)") - 6;
            const double y0 = Number("EditorTest.ViewY(" + corner + ".Y)") - 6;
            pivotX = Number("Editor.gizmo.GetPivot().X");
            pivotY = Number("Editor.gizmo.GetPivot().Y");
            const double px = Number("EditorTest.ViewX(Editor.gizmo.GetPivot().X)");
            const double py = Number("EditorTest.ViewY(Editor.gizmo.GetPivot().Y)");
            const double radius = std::hypot(x0 - px, y0 - py), start = std::atan2(y0 - py, x0 - px);
            Queue(platform::WM_MOUSEMOVE, 0, {int(x0), int(y0)});
            Queue(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, {int(x0), int(y0)});
            for (int i = 1; i <= 45; ++i) {
                const double a = start + kPi / 2 * i / 45;
                Queue(platform::WM_MOUSEMOVE, platform::MK_LBUTTON,
                      {int(std::lround(px + radius * std::cos(a))), int(std::lround(py + radius * std::sin(a)))});
            }
            const double end = start + kPi / 2;
            Queue(platform::WM_LBUTTONUP, 0,
                  {int(std::lround(px + radius * std::cos(end))), int(std::lround(py + radius * std::sin(end)))});
        },
        [&] {
            candleAfter = place("candle");
            bookAfter = place("book");
        },
    });
    // Both turned by about a quarter about the middle of the box round them (the study lies at 0, 0).
    EXPECT_NEAR(std::fabs(candleAfter.angle - candle.angle), kPi / 2, 0.1);
    EXPECT_NEAR(bookAfter.angle - book.angle, candleAfter.angle - candle.angle, 1e-3);
    const double turn = candleAfter.angle - candle.angle;
    for (const auto& [before, after] : {std::make_pair(candle, candleAfter), std::make_pair(book, bookAfter)}) {
        const double dx = before.x - pivotX, dy = before.y - pivotY;
        EXPECT_NEAR(after.x, pivotX + dx * std::cos(turn) - dy * std::sin(turn), 2.0);
        EXPECT_NEAR(after.y, pivotY + dx * std::sin(turn) + dy * std::cos(turn), 2.0);
    }
}

// The Clip tab inside the editor dialog as the menu opens it: the time line's
// parts answer presses and drags, and none of them moves the dialog. Its
// corner, where the time line's own close button would be, does nothing.
TEST_F(EditorGame, TheClipTabsTimeLineAnswersTheMouseInsideTheDialog)
{
    using TimeLine = gui::CTimeLineWidget;
    const auto queue = [this](platform::UINT message, platform::WPARAM wParam, Point point) {
        Queue(message, wParam, point);
    };
    const auto centre = [](const gui::CBaseWidget& widget) {
        const misc::Vector<float> pos = widget.GetAbsPos(true);
        return Point{int(pos.X + widget.GetSize().X / 2), int(pos.Y + widget.GetSize().Y / 2)};
    };
    const auto dialog = [this] { return app.GetMainWindow()->GetChildWindow(); };
    TimeLine* timeLine = nullptr;
    gui::CTabWidget* tabs = nullptr;
    misc::Vector<float> dialogAt;
    int thumbFrame = -1, keyFrame = -1, scaleFrame = -1, tabAfterCorner = -1;
    float scrolledRight = -1, scrolledBack = -1;
    misc::Vector<float> afterThumb, afterKey;
    RunEditor({
        [&] {
            tabs = dynamic_cast<gui::CTabWidget*>(dialog()->GetWidget(L"editor_tabs", true).get());
            ASSERT_NE(tabs, nullptr);
            QueueClick(centre(*tabs->GetTabButton(1)));
        },
        [&] {
            timeLine = dynamic_cast<TimeLine*>(dialog()->GetWidget(L"clip_time_line", true).get());
            ASSERT_NE(timeLine, nullptr);
            ASSERT_EQ(timeLine->GetCurrentFrame(), 0);
            dialogAt = dialog()->GetAbsPos(true);
            // The thumb stands at frame 0: dragged to the place of frame 30.
            const Point thumb = centre(*timeLine->GetScaleBar()->GetThumb());
            const int to = int(timeLine->GetScaleBar()->GetAbsPos(true).X + timeLine->GetPosByFrame(30));
            Drag(queue, thumb, {to, thumb.second});
        },
        [&] {
            thumbFrame = timeLine->GetCurrentFrame();
            afterThumb = dialog()->GetAbsPos(true);
            // The first object's third key, at frame 10, dragged two frames earlier.
            TimeLine::CKeyPointWidget* key = timeLine->GetAnimationBars().GetContainer()->front().first->GetKeyPointByFrame(10);
            ASSERT_NE(key, nullptr);
            const Point at = centre(*key);
            const int frameWidth = int(timeLine->GetPosByFrame(1) - timeLine->GetPosByFrame(0));
            Drag(queue, at, {at.first - 2 * frameWidth, at.second});
        },
        [&] {
            const TimeLine::Bars& bars = *timeLine->GetAnimationBars().GetContainer();
            keyFrame = bars.front().first->GetKeyPointByFrame(8) ? 8 : -1;
            afterKey = dialog()->GetAbsPos(true);
            // The ruler pressed above frame 20.
            const TimeLine::ScaleBarPtr& scale = timeLine->GetScaleBar();
            const int x = int(scale->GetAbsPos(true).X + timeLine->GetPosByFrame(20));
            QueueClick({x, int(scale->GetAbsPos(true).Y + scale->GetSize().Y / 2)});
        },
        [&] {
            scaleFrame = timeLine->GetCurrentFrame();
            QueueClick(centre(*timeLine->GetScroll(false)->GetBottomButton()));
        },
        [&] {
            scrolledRight = timeLine->GetScrollValue(false);
            QueueClick(centre(*timeLine->GetScroll(false)->GetTopButton()));
        },
        [&] {
            scrolledBack = timeLine->GetScrollValue(false);
            QueueClick(centre(*timeLine->GetWidget(L"button_close", false)));
        },
        [&] { tabAfterCorner = tabs->GetSelectedPanel(); },
    });
    EXPECT_NEAR(thumbFrame, 30, 1);
    EXPECT_EQ(afterThumb.X, dialogAt.X);
    EXPECT_EQ(afterThumb.Y, dialogAt.Y);
    EXPECT_EQ(keyFrame, 8);
    EXPECT_EQ(afterKey.X, dialogAt.X);
    EXPECT_EQ(afterKey.Y, dialogAt.Y);
    EXPECT_EQ(scaleFrame, 20);
    EXPECT_GT(scrolledRight, 0);
    EXPECT_LT(scrolledBack, scrolledRight);
    EXPECT_EQ(tabAfterCorner, 1);
}

// The Level tab's view draws its scene inside its own box: the study's
// lantern swings above the scene's top edge and must not reach the dialog.
TEST_F(EditorGame, TheLevelViewDrawsItsSceneInsideItsBox)
{
    int outside = -1, inside = -1;
    RunEditor({
        [&] {
            const gui::BaseWindowPtr dialog = app.GetMainWindow()->GetChildWindow();
            ASSERT_NE(dialog, nullptr);
            const gui::WidgetPtr view = dialog->GetWidget(L"editor_view", true);
            ASSERT_NE(view, nullptr);
            const misc::Vector<float> at = view->GetAbsPos(true), size = view->GetSize();
            const misc::Vector<float> dialogAt = dialog->GetAbsPos(true), dialogSize = dialog->GetSize();
            const platform::gfx::Image shown = test::Frame(app);
            ASSERT_TRUE(Lua().Run("EditorTest.scene = Editor.scene Editor.scene = nil"));
            const platform::gfx::Image empty = test::Frame(app);
            ASSERT_TRUE(Lua().Run("Editor.scene = EditorTest.scene"));
            outside = inside = 0;
            for (int y = int(dialogAt.Y); y < int(dialogAt.Y + dialogSize.Y); ++y)
                for (int x = int(dialogAt.X); x < int(dialogAt.X + dialogSize.X); ++x) {
                    // The scene's frame line on its far edges lies on the box's edge.
                    const bool inView = x >= at.X && x <= at.X + size.X && y >= at.Y && y <= at.Y + size.Y;
                    if (shown.At(x, y) != empty.At(x, y)) ++(inView ? inside : outside);
                }
        },
    });
    EXPECT_GT(inside, 1000) << "the scene is not drawn in the view";
    EXPECT_EQ(outside, 0);
}


// Save writes the quest into the data folder's "editor" folder and says
// where; the game's own quest file stays as it is, and the editor opens the
// save again: the moved candle and the shrunk door are where they were put,
// and saved once more the file is the same. Once saved, Close asks nothing.
TEST_F(EditorGame, ALevelSavedInTheEditorOpensAgainWithItsEdits)
{
    const auto queue = [this](platform::UINT message, platform::WPARAM wParam, Point point) {
        Queue(message, wParam, point);
    };
    const std::string gameQuest = ReadFile(fixture.Game().File("properties/quest.xml"));
    ASSERT_FALSE(gameQuest.empty());
    const std::string candle = "EditorTest.Place(EditorTest.In('L1', 'study', 'candle'))";
    const std::string door = "EditorTest.Place(EditorTest.In('L1', 'study', 'door', 'closed'))";
    std::string candleMoved, doorShrunk, saved, candleOpened, doorOpened, opened;
    RunEditor({
        // The candle (24 x 56 at 70, 186) selected, then dragged by (40, -20) from below its pivot.
        [&] { QueueClick(At("EditorTest.ViewX(70)", "EditorTest.ViewY(196)")); },
        [&] { Drag(queue, At("EditorTest.ViewX(70)", "EditorTest.ViewY(196)"), At("EditorTest.ViewX(110)", "EditorTest.ViewY(176)")); },
        // The door (96 x 176 at 400, 168): its lower right corner dragged in by (-24, -44).
        [&] {
            candleMoved = Text(candle);
            QueueClick(At("EditorTest.ViewX(400)", "EditorTest.ViewY(168)"));
        },
        [&] { Drag(queue, At("EditorTest.ViewX(448)", "EditorTest.ViewY(256)"), At("EditorTest.ViewX(424)", "EditorTest.ViewY(212)")); },
        [&] {
            doorShrunk = Text(door);
            QueueClick(EditorPoint(L"editor_save"));
        },
        [&] { saved = Text("EditorTest.State()"); },
    });
    EXPECT_EQ(candleMoved, "110.0 166.0 24.0 56.0 0.000");
    EXPECT_EQ(doorShrunk, "388.0 146.0 72.0 132.0 0.000");
    ASSERT_FALSE(app.GetAppDataFolder().empty());
    const std::string path = misc::ToNarrowUtf8(app.GetAppDataFolder()) + "/editor/quest.xml";
    EXPECT_EQ(saved, "Saved as quest.xml in the data folder's \"editor\" folder: " + path);
    EXPECT_NE(ReadFile(path).find("id=\"candle\""), std::string::npos);
    EXPECT_EQ(ReadFile(fixture.Game().File("properties/quest.xml")), gameQuest);
    EXPECT_EQ(fixture.Count(L"lua/10: editor.lua: saved " + misc::FromUtf8(path)), 1);
    EXPECT_EQ(fixture.CountContaining(L"menu_support.lua: asked"), 0);

    const std::string first = ReadFile(path);
    RunEditor({
        [&] {
            candleOpened = Text(candle);
            doorOpened = Text(door);
            opened = Text("EditorTest.State()");
            ASSERT_TRUE(std::remove(path.c_str()) == 0);
            QueueClick(EditorPoint(L"editor_save"));
        },
    });
    EXPECT_EQ(ReadFile(path), first);
    EXPECT_EQ(candleOpened, candleMoved);
    EXPECT_EQ(doorOpened, doorShrunk);
    EXPECT_EQ(opened, "Opened the quest saved as " + path);
    EXPECT_EQ(ReadFile(fixture.Game().File("properties/quest.xml")), gameQuest);
    EXPECT_EQ(fixture.CountContaining(L"menu_support.lua: asked"), 0);
}

// A quest the editor saved that cannot be read (a file of another user, here
// for root too) goes to the settings reader all the same: its line names the
// file, and the editor's next save keeps the file under its kept name before
// it writes the quest shown in its place.
TEST_F(EditorGame, AQuestSavedBeforeThatCannotBeReadIsKeptBeforeTheNextSaveReplacesIt)
{
    ASSERT_FALSE(app.GetAppDataFolder().empty());
    const std::string path = misc::ToNarrowUtf8(app.GetAppDataFolder()) + "/editor/quest.xml";
    const std::wstring widePath = misc::FromUtf8(path);
    const std::string before = ReadFile(fixture.Game().File("properties/quest.xml"));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << before;
    std::string state;
    {
        const test::FailingReads failing(path, EACCES, 0);
        RunEditor({
            [&] { QueueClick(EditorPoint(L"editor_save")); },
            [&] { state = Text("EditorTest.State()"); },
        });
    }
    EXPECT_EQ(fixture.Count(L"core/30: CSettings::LoadXml: file " + widePath +
                            L" cannot be read at offset 0 (Permission denied)"),
              1);
    EXPECT_EQ(
        fixture.Count(L"misc/10: File \"" + widePath + L"\", found damaged, is kept as \"" + widePath + L".bad\""), 1);
    EXPECT_EQ(state, "Saved as quest.xml in the data folder's \"editor\" folder: " + path);
    EXPECT_EQ(ReadFile(path + ".bad"), before);
    EXPECT_NE(ReadFile(path).find("<Quest"), std::string::npos);
}

// With an edit not saved, Close and Escape ask first; No keeps the editor
// open, and once saved it closes without asking.
TEST_F(EditorGame, CloseAndEscapeAskWhileAnEditIsNotSaved)
{
    double openAfterClose = -1, openAfterEscape = -1;
    RunEditor({
        [&] { QueueClick(At("EditorTest.IconX('quill')", "EditorTest.RowY('quill')")); },
        [&] { QueueClick(EditorPoint(L"editor_close")); },
        [&] { Answer(false); },
        [&] {
            openAfterClose = Number("Editor.dialog and 1 or 0");
            Queue(platform::WM_KEYDOWN, platform::VK_ESCAPE, {0, 0});
        },
        [&] { Answer(false); },
        [&] {
            openAfterEscape = Number("Editor.dialog and 1 or 0");
            QueueClick(EditorPoint(L"editor_save"));
        },
    });
    EXPECT_EQ(openAfterClose, 1);
    EXPECT_EQ(openAfterEscape, 1);
    EXPECT_EQ(fixture.Count(L"lua/10: menu_support.lua: asked \"Close the editor? The changes not saved are lost.\": no"), 2);
    EXPECT_EQ(fixture.CountContaining(L"menu_support.lua: asked"), 2);
}

// The handles leave the middle of a 24 x 24 coin free: a drag from its
// middle moves it, from its centre (where the pivot is) as from beside it.
TEST_F(EditorGame, ADragInsideASmallObjectMovesIt)
{
    const auto queue = [this](platform::UINT message, platform::WPARAM wParam, Point point) {
        Queue(message, wParam, point);
    };
    const std::string coin = "EditorTest.Place(EditorTest.In('L2', 'vault', 'coin1'))";
    std::string fromCentre, fromBeside;
    RunEditor({
        [&] { QueueClick(At("EditorTest.RowX('coin1')", "EditorTest.RowY('coin1')")); },
        [&] { Drag(queue, At("EditorTest.ViewX(60)", "EditorTest.ViewY(250)"), At("EditorTest.ViewX(90)", "EditorTest.ViewY(230)")); },
        [&] {
            fromCentre = Text(coin);
            Drag(queue, At("EditorTest.ViewX(94)", "EditorTest.ViewY(234)"), At("EditorTest.ViewX(104)", "EditorTest.ViewY(244)"));
        },
        [&] { fromBeside = Text(coin); },
    });
    EXPECT_EQ(fromCentre, "90.0 230.0 24.0 24.0 0.000");
    EXPECT_EQ(fromBeside, "100.0 240.0 24.0 24.0 0.000");
}

// An object hidden with its icon shows a faded icon in the tree, and its
// icon is as before once shown again. A click on a scene's node selects it
// and shows that scene; a click in the view takes the selection over.
TEST_F(EditorGame, TheTreeShowsWhatIsHiddenAndAClickedSceneIsShown)
{
    // The brightness of the icon of a row in a frame.
    const auto icon = [this](const platform::gfx::Image& frame, const Point& at) {
        long sum = 0;
        for (int y = at.second - 6; y <= at.second + 6; ++y)
            for (int x = at.first - 6; x <= at.first + 6; ++x) {
                const uint32_t pixel = frame.At(x, y);
                sum += long((pixel >> 16) & 0xFF) + long((pixel >> 8) & 0xFF) + long(pixel & 0xFF);
            }
        return sum;
    };
    // A click, the pointer then taken off the tree, so that frames show the rows alone.
    const auto click = [this](Point at) {
        QueueClick(at);
        Queue(platform::WM_MOUSEMOVE, 0, {4, 760});
    };
    Point quill, candle;
    long quillShown = 0, quillHidden = 0, quillShownAgain = 0, candleShown = 0, candleThen = 0;
    std::string scene, sceneNode, afterViewClick;
    RunEditor({
        [&] { Queue(platform::WM_MOUSEMOVE, 0, {4, 760}); },
        [&] {
            quill = At("EditorTest.IconX('quill')", "EditorTest.RowY('quill')");
            candle = At("EditorTest.IconX('candle')", "EditorTest.RowY('candle')");
            const platform::gfx::Image frame = test::Frame(app);
            quillShown = icon(frame, quill);
            candleShown = icon(frame, candle);
            click(quill);
        },
        [&] {
            const platform::gfx::Image frame = test::Frame(app);
            quillHidden = icon(frame, quill);
            candleThen = icon(frame, candle);
            click(quill);
        },
        [&] {
            quillShownAgain = icon(test::Frame(app), quill);
            QueueClick(At("EditorTest.RowX('drawer')", "EditorTest.RowY('drawer')"));
        },
        [&] {
            scene = Text("Editor.scene.GetId()");
            sceneNode = Text("EditorTest.Node('drawer').ReadFlag(vorn.gui.CTreeWidget.CNode.FlagSelected)");
            // The drawer's floor (the scene lies at 120, 80), clear of the key on it.
            QueueClick(At("EditorTest.ViewX(150)", "EditorTest.ViewY(110)"));
        },
        [&] {
            afterViewClick = Text("tostring(EditorTest.Node('drawer').ReadFlag(vorn.gui.CTreeWidget.CNode.FlagSelected)) .. ' ' .. "
                                  "tostring(EditorTest.In('L1', 'drawer', 'floor').ReadFlag(hobe.CBaseSceneObject.FlagSelected))");
        },
    });
    EXPECT_LT(quillHidden * 2, quillShown) << "the hidden quill's icon is not faded";
    EXPECT_EQ(quillShownAgain, quillShown);
    EXPECT_EQ(candleThen, candleShown);
    EXPECT_EQ(scene, "drawer");
    EXPECT_EQ(sceneNode, "true");
    EXPECT_EQ(afterViewClick, "false true");
}

