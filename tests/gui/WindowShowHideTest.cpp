/*
 * Tests a window's Show and Hide, its moveable attribute, and dragging it within the 400 x 300
 * design resolution. The fixture registers two effect names with the effect factory and parses
 * three templates: one with known effects, one with effects the factory doesn't know, and one with
 * neither, each with or without the sounds "open" and "close". Window loads a window and places it
 * 100 x 80 at (50, 50). Down sends a left press first as a hit and then as a broadcast, and
 * returns the hit's result. Sound starts, the log and frames come from test::WidgetTest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/EffectFactory.h"
#include "gui/Window.h"
#include "tests/gui/WidgetFixture.h"

namespace vorn {
namespace {

using gui::CBaseWidget;
using gui::CEffect;
using gui::CWindow;
using gui::WindowPtr;

CEffect* MakeWindowEffect()
{
    // Both registered names use this maker, so only the number of effects on the window tells a
    // show effect from a hide effect.
    return new CEffect;
}

// Windows loaded with the sounds "open" and "close" and effects the factory
// knows or does not know, on a 400 x 300 design resolution; mouse points are
// in window coordinates.
class WindowShowHide : public test::WidgetTest {
protected:
    WindowShowHide()
    {
        app.Renderer().SetSourceResolution(400, 300);
        AddSound("open");
        AddSound("close");
        gui::EffectFactory::Instance().Register(L"test_window_show", &MakeWindowEffect);
        gui::EffectFactory::Instance().Register(L"test_window_hide", &MakeWindowEffect);
        templates = Parse(R"(<GUITemplates>
  <window_template id="known" open_sound="open" close_sound="close" show_effect="test_window_show"
                   hide_effect="test_window_hide" />
  <window_template id="unknown" open_sound="open" close_sound="close" show_effect="test_no_such_show"
                   hide_effect="test_no_such_hide" />
  <window_template id="silent" />
</GUITemplates>)");
    }

    // A window of the element's XML text, 100 x 80 at (50, 50).
    WindowPtr Window(const std::string& xml)
    {
        WindowPtr window(new CWindow);
        window->Load(*Parse(xml), *templates);
        window->SetSize(100, 80);
        window->SetOffset(50, 50);
        return window;
    }

    bool Down(CWindow& window, int x, int y)
    {
        const bool hit = window.OnMouseDown({x, y}, CBaseWidget::LeftButton, 0, false);
        window.OnMouseDown({x, y}, CBaseWidget::LeftButton, 0, true);
        return hit;
    }

    core::SettingsGroupPtr templates;
};

TEST_F(WindowShowHide, SoundsPlayAtEveryShowAndHide)
{
    const WindowPtr window = Window(R"(<w id="w" window_template="known" />)");
    for (int round = 0; round < 3; ++round) {
        window->Show();
        // A frame has to pass before the started sound shows up.
        Frame(10);
        EXPECT_EQ(TakeStarted(), std::vector<std::string>{"open"}) << round;
        EXPECT_TRUE(window->Hide());
        Frame(10);
        EXPECT_EQ(TakeStarted(), std::vector<std::string>{"close"}) << round;
    }
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(WindowShowHide, EffectsRunAtTheFirstShowAndHideOnly)
{
    const WindowPtr window = Window(R"(<w id="w" window_template="known" />)");
    window->Show();
    // The first show adds one effect and clears the show effect's name, so later shows add none;
    // the hide works the same way.
    EXPECT_EQ(window->GetEffects().size(), 1u);
    EXPECT_TRUE(window->GetShowEffect().empty());
    window->Hide();
    EXPECT_EQ(window->GetEffects().size(), 2u);
    EXPECT_TRUE(window->GetHideEffect().empty());
    window->Show();
    window->Hide();
    EXPECT_EQ(window->GetEffects().size(), 2u);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(WindowShowHide, UnknownEffectsWarnShowClearsItsNameHideKeepsIt)
{
    const WindowPtr window = Window(R"(<w id="dialog" window_template="unknown" />)");
    // An unknown show effect warns and has its name cleared, so the second show doesn't warn
    // again.
    window->Show();
    EXPECT_TRUE(window->GetEffects().empty());
    EXPECT_TRUE(window->GetShowEffect().empty());
    EXPECT_EQ(TakeLog(), std::vector<std::wstring>{
                             L"gui/20: Window \"dialog\": unknown show effect \"test_no_such_show\"; none runs"});
    EXPECT_TRUE(window->Hide());
    EXPECT_TRUE(window->GetEffects().empty());
    // The hide effect's name is kept after its warning.
    EXPECT_EQ(window->GetHideEffect(), L"test_no_such_hide");
    EXPECT_EQ(TakeLog(), std::vector<std::wstring>{
                             L"gui/20: Window \"dialog\": unknown hide effect \"test_no_such_hide\"; none runs"});
    window->Show();
    EXPECT_TRUE(TakeLog().empty());
    Frame(10);
    // The sounds still play at each call, all started within the single frame.
    EXPECT_EQ(TakeStarted(), (std::vector<std::string>{"open", "close", "open"}));
}

TEST_F(WindowShowHide, WithoutSoundsOrEffectsShowAndHideDoNothingElse)
{
    const WindowPtr window = Window(R"(<w id="w" window_template="silent" />)");
    window->Show();
    EXPECT_TRUE(window->Hide());
    Frame(10);
    EXPECT_TRUE(TakeStarted().empty());
    EXPECT_TRUE(window->GetEffects().empty());
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(WindowShowHide, MoveableOnlyTrueKeepsDraggingOn)
{
    const struct {
        const char* attribute;
        bool drags;
    } cases[] = {
        {"", true}, {R"(moveable="true")", true}, {R"(moveable="false")", false}, {R"(moveable="yes")", false}};
    for (const auto& c : cases) {
        const WindowPtr window = Window(std::string("<w id=\"w\" ") + c.attribute + " />");
        EXPECT_EQ(window->IsCanDrag(), c.drags) << c.attribute;
        // Down reports a hit exactly when the press starts a drag.
        EXPECT_EQ(Down(*window, 10, 10), c.drags) << c.attribute;
        EXPECT_EQ(window->IsDragging(), c.drags) << c.attribute;
    }
}

TEST_F(WindowShowHide, DragStartsInsideIncludingLeftAndTopEdgesOnly)
{
    const struct {
        int x, y;
        bool drags;
    } cases[] = {{0, 0, true}, {99, 79, true}, {100, 10, false}, {10, 80, false}, {-1, 10, false}, {10, -1, false}};
    for (const auto& c : cases) {
        const WindowPtr window = Window(R"(<w id="w" />)");
        EXPECT_EQ(Down(*window, c.x, c.y), c.drags) << c.x << "," << c.y;
        EXPECT_EQ(window->IsDragging(), c.drags) << c.x << "," << c.y;
    }
}

TEST_F(WindowShowHide, DragMovesTheWindowUntilReleased)
{
    const WindowPtr window = Window(R"(<w id="w" />)");
    ASSERT_TRUE(Down(*window, 10, 10));
    EXPECT_TRUE(window->OnMouseMove({30, 25}, 0, false));
    // Grabbing at (10, 10) and moving to (30, 25) shifts the window by (20, 15), from (50, 50) to
    // (70, 65).
    EXPECT_EQ(window->GetOffset(), misc::Vector<float>(70, 65));
    window->OnMouseUp({30, 25}, CBaseWidget::LeftButton, 0, false);
    EXPECT_FALSE(window->IsDragging());
    // After the release, moves no longer shift the window.
    window->OnMouseMove({60, 60}, 0, false);
    EXPECT_EQ(window->GetOffset(), misc::Vector<float>(70, 65));
}

TEST_F(WindowShowHide, DragStopsTheWindowAtEachScreenEdge)
{
    ASSERT_EQ(app.Renderer().GetSourceResolution(), (std::pair<unsigned, unsigned>(400, 300)));
    const struct {
        float width, height, x, y;  // the window
        int moveX, moveY;           // from the grabbed point
        float endX, endY;
    } cases[] = {
        {100, 80, 50, 50, -100, 0, 0, 50},            // left
        {100, 80, 50, 50, 300, 0, 300, 50},           // right
        {100, 80, 50, 50, 0, -100, 50, 0},            // top
        {100, 80, 50, 50, 0, 300, 50, 220},           // bottom
        {100.9f, 80.9f, 50, 50, 300, 300, 300, 220},  // the size truncated
        // Larger than the screen: it may only move so far as to keep covering it.
        {500, 400, -50, -50, 200, 200, 0, 0},
        {500, 400, -50, -50, -200, -200, -100, -100},
    };
    for (const auto& c : cases) {
        const WindowPtr window = Window(R"(<w id="w" />)");
        window->SetSize(c.width, c.height);
        window->SetOffset(c.x, c.y);
        ASSERT_TRUE(Down(*window, 10, 10));
        EXPECT_TRUE(window->OnMouseMove({10 + c.moveX, 10 + c.moveY}, 0, false));
        EXPECT_EQ(window->GetOffset(), misc::Vector<float>(c.endX, c.endY)) << c.moveX << "," << c.moveY;
    }
}

}  // namespace
}  // namespace vorn
