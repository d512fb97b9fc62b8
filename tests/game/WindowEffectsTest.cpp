// The game's window effects on a manual clock: colour fades, removal, the
// show and hide scaling, the shadows and the grow-from-a-point effect, each
// with the numbers of "gui_effect" elements parsed into the application's
// settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogClient.h"
#include "core/app/FrameworkPieces.h"
#include "core/app/MiscLuaRegistration.h"
#include "game/ColorChangeEffect.h"
#include "game/DrawWindowWidget.h"
#include "game/GameLuaRegistration.h"
#include "game/RemoveWidgetEffect.h"
#include "game/SimpleSceneEffect.h"
#include "game/WindowChangeShadowEffect.h"
#include "game/WindowHideEffect.h"
#include "game/WindowShadowEffect.h"
#include "game/WindowShowEffect.h"
#include "gui/GuiLuaRegistration.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "script/Lua.h"
#include "script/LuaRegistration.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using graphics::Color;
using gui::CBaseWidget;
using misc::Vector;

// Adds to QuestTest helpers that load "gui_effect" elements into the app's settings and step the
// manual clock. Effects read the time through the app's time manager.
class WindowEffectsTest : public QuestTest {
protected:
    void Effects(const std::string& elements)
    {
        // The elements are wrapped in an Effects root so ParseXml sees one document. A failed
        // ASSERT here returns only from this helper, so the calling test goes on.
        const std::string xml = "<?xml version=\"1.0\"?>\n<Effects>" + elements + "</Effects>";
        ASSERT_TRUE(app.GetSettings().ParseXml(xml.data(), xml.size()));
    }
    // Steps the clock to that many milliseconds after the test's start.
    void At(double ms)
    {
        // The clock moves by the difference from the last time given, so callers pass absolute
        // times: At(49) then At(83) advances it by 34 ms.
        clock.Advance(ms - m_Now);
        m_Now = ms;
        // Without this update the time manager would still report the old time to the effects on
        // the widget's next Update.
        app.GetTimeManager().Update();
    }
    static gui::WidgetPtr Widget()
    {
        // The result is a 200 x 100 widget at (300, 300), so its untransformed centre is (400,
        // 350). The grow tests use that centre as the end point.
        gui::WidgetPtr widget(new gui::CWidget(L"w", 0, 0));
        widget->SetOffset(300, 300);
        widget->SetSize(200, 100);
        return widget;
    }
    static std::string Text(const Color& c)
    {
        // The text is red, green, blue, alpha, so a failed comparison prints all four channels.
        return std::to_string(c.Red) + " " + std::to_string(c.Green) + " " + std::to_string(c.Blue) + " " +
               std::to_string(c.Alpha);
    }
    template <class T>
    static int Count(const CBaseWidget& widget)
    {
        int count = 0;
        // Counts only live effects of type T. Finished effects that are still in the widget's list
        // are not counted.
        for (const gui::EffectPtr& effect : widget.GetEffects())
            count += dynamic_cast<T*>(effect.get()) && !effect->IsDead();
        return count;
    }
    // The widget's centre in its parent's coordinates.
    static Vector<float> Centre(const CBaseWidget& widget)
    {
        const misc::Matrix<float>& m = widget.GetRotation();
        const Vector<float> half(widget.GetSize().X / 2, widget.GetSize().Y / 2);
        // The half-size is mapped through the widget's matrix as a row vector, including its
        // translation (m20, m21), and the offset is added. With the identity matrix and the widget
        // above: (100, 50) + (300, 300) = (400, 350).
        return Vector<float>(half.X * m.m00 + half.Y * m.m10 + m.m20, half.X * m.m01 + half.Y * m.m11 + m.m21) +
               widget.GetOffset();
    }

    // Milliseconds since the test's start that the clock was last set to.
    double m_Now = 0;
};

TEST_F(WindowEffectsTest, ColorChangeFadesAfterItsDelayAndEndsOnTheTarget)
{
    struct Case {
        double at;
        const char* color;
        bool dead;
    };
    // The effect has target clear black, time 100 and delay 50, and the colour starts white. At 83
    // it is 33 ms into the fade, 255 x 0.67 = 170.85, read as 170. At 149 it is 255 x 0.01 = 2.55,
    // read as 2. At 150 it lands on the target and the effect dies.
    const Case cases[] = {{0, "255 255 255 255", false},
                          {49, "255 255 255 255", false},
                          {83, "170 170 170 170", false},
                          {149, "2 2 2 2", false},
                          {150, "0 0 0 0", true}};
    const gui::WidgetPtr widget = Widget();
    const gui::EffectPtr effect(new tesk::CColorChangeEffect(Color(0, 0, 0, 0), 100, 50));
    widget->AddEffect(effect);
    for (const Case& c : cases) {
        At(c.at);
        widget->Update();
        EXPECT_EQ(Text(widget->GetColor()), c.color) << c.at;
        EXPECT_EQ(effect->IsDead(), c.dead) << c.at;
    }
}

TEST_F(WindowEffectsTest, ColorChangeOfTimeZeroJumpsToItsTargetAfterTheDelay)
{
    const gui::WidgetPtr widget = Widget();
    // A time of 0 means no fade: the colour stays white until the 50 ms delay ends, then takes the
    // target in one step.
    widget->AddEffect(new tesk::CColorChangeEffect(Color(10, 20, 30, 40), 0, 50));
    At(49);
    widget->Update();
    EXPECT_EQ(Text(widget->GetColor()), "255 255 255 255");
    At(50);
    widget->Update();
    EXPECT_EQ(Text(widget->GetColor()), "10 20 30 40");
}

TEST_F(WindowEffectsTest, RemovalMarksTheWidgetDeadAfterItsDelay)
{
    const gui::WidgetPtr widget = Widget();
    // 100 is the delay: the widget is marked dead at 100 ms, not at 99, and the effect ends with
    // it.
    const gui::EffectPtr effect(new tesk::CRemoveWidgetEffect(100));
    widget->AddEffect(effect);
    At(99);
    widget->Update();
    EXPECT_FALSE(widget->HasFlags(CBaseWidget::FlagDead));
    At(100);
    widget->Update();
    EXPECT_TRUE(widget->HasFlags(CBaseWidget::FlagDead));
    EXPECT_TRUE(effect->IsDead());
}

// A time that does not convert reads as 0, with a line naming the effect,
// the attribute, its text and what is wrong with it.
TEST_F(WindowEffectsTest, ATimeThatDoesNotConvertIsLoggedWithItsTextAndReadsAsZero)
{
    Effects(R"(<gui_effect id="show_window_effect" time="soon" shift_time="1e99"/>)");
    std::vector<std::wstring> lines;
    // The observer is installed around AddEffect because the attributes are read when the effect
    // is attached.
    core::CLogClient::Instance().SetObserver(
        [&](const std::wstring&, int, const std::wstring& text) { lines.push_back(text); });
    const gui::WidgetPtr widget = Widget();
    const gui::EffectPtr effect(new tesk::CWindowShowHideBaseEffect(L"show_window_effect"));
    widget->AddEffect(effect);
    // Removed before lines goes out of scope, so no later log call reaches the lambda's dangling
    // capture.
    core::CLogClient::Instance().SetObserver(nullptr);
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"gui_effect \"show_window_effect\": \"time\" = \"soon\" is not a number; 0 is used",
                         L"gui_effect \"show_window_effect\": \"shift_time\" = \"1e99\" is above 3.40282e+38; 0 is used"}));
    At(1);
    widget->Update();
    EXPECT_TRUE(effect->IsDead()) << "an effect of no time ends at once";
}

// "begin_scale" "0.5" reads as (0.5, 0); the offset keeps the centre in place.
TEST_F(WindowEffectsTest, ShowHideScalingRunsFromBeginToEndScaleAboutTheCentre)
{
    Effects(R"(<gui_effect id="show_window_effect" begin_scale="0.5" end_scale="1 1" time="100" shift_time="50"/>)");
    struct Case {
        double at;
        float sx, sy;
        float x, y;
        bool disabled, dead;
    };
    // shift_time 50 is the delay: the scale stays at 1 until then, jumps to the begin scale (0.5,
    // 0) at 50 and reaches the end scale (1, 1) at 150. The offset keeps the centre at (400, 350).
    // At 100 the half-size (100, 50) scaled by (0.75, 0.5) is (75, 25), so the offset is (325,
    // 325). The widget stays disabled until the effect ends.
    const Case cases[] = {{0, 1, 1, 300, 300, true, false},
                          {50, 0.5f, 0, 350, 350, true, false},
                          {100, 0.75f, 0.5f, 325, 325, true, false},
                          {150, 1, 1, 300, 300, false, true}};
    const gui::WidgetPtr widget = Widget();
    const gui::EffectPtr effect(new tesk::CWindowShowHideBaseEffect(L"show_window_effect"));
    widget->AddEffect(effect);
    for (const Case& c : cases) {
        At(c.at);
        widget->Update();
        EXPECT_FLOAT_EQ(widget->GetRotation().m00, c.sx) << c.at;
        EXPECT_FLOAT_EQ(widget->GetRotation().m11, c.sy) << c.at;
        EXPECT_FLOAT_EQ(widget->GetOffset().X, c.x) << c.at;
        EXPECT_FLOAT_EQ(widget->GetOffset().Y, c.y) << c.at;
        EXPECT_EQ(widget->HasFlags(CBaseWidget::FlagDisabled), c.disabled) << c.at;
        EXPECT_EQ(effect->IsDead(), c.dead) << c.at;
    }
}

TEST_F(WindowEffectsTest, ShowHideScalingWithoutItsElementEndsAtOnce)
{
    // With no element parsed, the effect dies on its first update and leaves the scale, offset and
    // flags untouched.
    const gui::WidgetPtr widget = Widget();
    const gui::EffectPtr effect(new tesk::CWindowShowHideBaseEffect(L"show_window_effect"));
    widget->AddEffect(effect);
    widget->Update();
    EXPECT_TRUE(effect->IsDead());
    EXPECT_FLOAT_EQ(widget->GetRotation().m00, 1);
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 300);
    EXPECT_FALSE(widget->HasFlags(CBaseWidget::FlagDisabled));
}

// Colours are written alpha first, as the show test shows: "#0 255 255 255" reads back as "255 255
// 255 0". This shadow is therefore black at alpha 128.
const char kShadow[] =
    R"(<gui_effect id="shadow_window_effect" shadow_color="#128 0 0 0" no_shadow_color="#0 0 0 0"/>)";

// A child window, as a dialog is.
struct Dialog {
    // A 200 x 100 window at (100, 50) inside a 1024 x 768 parent, so effects that need a parent
    // have one.
    Dialog()
    {
        parent->SetSize(1024, 768);
        window->SetOffset(100, 50);
        window->SetSize(200, 100);
        parent->AddChildWindow(window);
    }
    boost::intrusive_ptr<gui::CWindow> parent{new gui::CWindow};
    boost::intrusive_ptr<gui::CWindow> window{new gui::CWindow};
};

TEST_F(WindowEffectsTest, ShowFadesTheColourInOverAChangingShadowThatStays)
{
    Effects(
        std::string(kShadow) +
        R"(<gui_effect id="show_window_effect" begin_scale="0 0" time="100" shift_time="0" begin_color="#0 255 255 255"/>)");
    // Attaching the show effect at once sets the begin colour, adds one changing shadow and one
    // colour change, and disables the window.
    Dialog dialog;
    dialog.window->SetColor(Color(200, 200, 200, 255));
    dialog.window->AddEffect(new tesk::CWindowShowEffect);
    EXPECT_EQ(Text(dialog.window->GetColor()), "255 255 255 0");
    EXPECT_EQ(Count<tesk::CWindowChangeShadowEffect>(*dialog.window), 1);
    EXPECT_EQ(Count<tesk::CColorChangeEffect>(*dialog.window), 1);
    EXPECT_TRUE(dialog.window->HasFlags(CBaseWidget::FlagDisabled));
    At(50);
    dialog.parent->Update();
    // At 50, halfway from the begin colour (255, 255, 255, 0) to the window's own (200, 200, 200,
    // 255): 227.5 reads as 227 and 127.5 as 127. The scale is halfway from 0 to 1.
    EXPECT_EQ(Text(dialog.window->GetColor()), "227 227 227 127");
    EXPECT_FLOAT_EQ(dialog.window->GetRotation().m00, 0.5f);
    At(100);
    dialog.parent->Update();
    dialog.parent->Update();
    EXPECT_EQ(Text(dialog.window->GetColor()), "200 200 200 255");
    EXPECT_EQ(Count<tesk::CWindowChangeShadowEffect>(*dialog.window), 0);
    // Once the show has ended, the changing shadow has given way to a steady shadow that stays.
    EXPECT_EQ(Count<tesk::CWindowShadowEffect>(*dialog.window), 1);
    EXPECT_FALSE(dialog.window->HasFlags(CBaseWidget::FlagDisabled));
    EXPECT_FLOAT_EQ(dialog.window->GetRotation().m00, 1);
}

TEST_F(WindowEffectsTest, ShowWithoutBeginColorFadesFromClearBlack)
{
    Effects(std::string(kShadow) + R"(<gui_effect id="show_window_effect" time="100"/>)");
    Dialog dialog;
    dialog.window->AddEffect(new tesk::CWindowShowEffect);
    EXPECT_EQ(Text(dialog.window->GetColor()), "0 0 0 0");
    At(50);
    dialog.parent->Update();
    // The fade starts from clear black and goes toward the window's default white, so halfway each
    // channel is 127.5, read as 127.
    EXPECT_EQ(Text(dialog.window->GetColor()), "127 127 127 127");
}

TEST_F(WindowEffectsTest, ShowWithoutShadowElementOnlyScales)
{
    Effects(R"(<gui_effect id="show_window_effect" begin_scale="0 0" time="100" begin_color="#0 0 0 0"/>)");
    Dialog dialog;
    dialog.window->AddEffect(new tesk::CWindowShowEffect);
    // Without a shadow element only the scaling effect is attached: begin_color is not applied and
    // no colour fade is added.
    EXPECT_EQ(dialog.window->GetEffects().size(), 1u);
    EXPECT_EQ(Text(dialog.window->GetColor()), "255 255 255 255");
    At(50);
    dialog.parent->Update();
    EXPECT_FLOAT_EQ(dialog.window->GetRotation().m00, 0.5f);
}

// The GUI root neither updates nor draws a disabled root window.
TEST_F(WindowEffectsTest, ShowOnAWindowWithoutParentLeavesItEnabled)
{
    Effects(std::string(kShadow) + R"(<gui_effect id="show_window_effect" begin_scale="0 0" time="100"/>)");
    const boost::intrusive_ptr<gui::CWindow> root(new gui::CWindow);
    root->AddEffect(new tesk::CWindowShowEffect);
    // With no parent, the window is not disabled at any point during the show.
    EXPECT_FALSE(root->HasFlags(CBaseWidget::FlagDisabled));
    At(100);
    root->Update();
    EXPECT_FALSE(root->HasFlags(CBaseWidget::FlagDisabled));
}

TEST_F(WindowEffectsTest, GrowFromAPointCarriesTheCentreFromThePointToItsPlace)
{
    struct Case {
        double at;
        float x, y;
    };
    // The centre moves in a straight line from (200, 100) at 0 to its place (400, 350) at 1000,
    // passing (300, 225) at the halfway point.
    const Case cases[] = {{0, 200, 100}, {500, 300, 225}, {1000, 400, 350}};
    const gui::WidgetPtr widget = Widget();
    const gui::EffectPtr effect(
        new tesk::CSimpleSceneEffect(1000, Vector<float>(-1000, -1000), Vector<float>(0, 0), Vector<float>(1, 1)));
    widget->AddEffect(effect);
    EXPECT_TRUE(widget->HasFlags(CBaseWidget::FlagDisabled));
    for (const Case& c : cases) {
        At(c.at);
        widget->Update();
        const Vector<float> centre = Centre(*widget);
        EXPECT_NEAR(centre.X, c.x, 1e-3) << c.at;
        EXPECT_NEAR(centre.Y, c.y, 1e-3) << c.at;
    }
    EXPECT_TRUE(effect->IsDead());
    // When the effect ends, the widget is enabled again and its offset is back at 300.
    EXPECT_FALSE(widget->HasFlags(CBaseWidget::FlagDisabled));
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 300);
}

// The window shrinks from scale 1 to 0 and fades to alpha 0 over 100 ms, after a 20 ms delay.
const char kHide[] =
    R"(<gui_effect id="hide_window_effect" begin_scale="1 1" end_scale="0 0" time="100" shift_time="20" end_color="#0 255 255 255"/>)";

TEST_F(WindowEffectsTest, HiddenChildWindowLeavesADrawingWidgetThatShrinksAndGoes)
{
    Effects(std::string(kShadow) + kHide);
    Dialog dialog;
    const gui::EffectPtr shadow(new tesk::CWindowShadowEffect(L"window_shadow_effect"));
    dialog.window->AddEffect(shadow);
    dialog.window->AddEffect(new tesk::CWindowHideEffect);
    // Attaching the hide effect ends the shadow effect already on the window.
    EXPECT_TRUE(shadow->IsDead());
    ASSERT_EQ(dialog.parent->GetChildWidgets().size(), 1u);
    auto* drawer = dynamic_cast<tesk::CDrawWindowWidget*>(dialog.parent->GetChildWidgets().front().get());
    ASSERT_NE(drawer, nullptr);
    // Holds a reference so the drawing widget stays alive however the parent's list changes during
    // the updates below.
    const gui::WidgetPtr keep = drawer;
    EXPECT_EQ(drawer->GetWindow(), dialog.window.get());
    EXPECT_FLOAT_EQ(drawer->GetOffset().X, 100);
    EXPECT_FLOAT_EQ(drawer->GetSize().X, 200);
    // The drawing widget takes over the window's place (offset 100, width 200), and the window
    // itself is moved to offset 0.
    EXPECT_FLOAT_EQ(dialog.window->GetOffset().X, 0);
    dialog.parent->RemoveChildWindow();
    EXPECT_EQ(dialog.parent->GetChildWindow(), nullptr);

    At(70);
    dialog.parent->Update();
    // At 70 the effect is 50 ms into its 100 ms, after the 20 ms delay: scale 0.5 and alpha 127.
    EXPECT_FLOAT_EQ(drawer->GetRotation().m00, 0.5f);
    EXPECT_EQ(drawer->GetColor().Alpha, 127);
    At(119);
    dialog.parent->Update();
    EXPECT_FALSE(drawer->HasFlags(CBaseWidget::FlagDead));
    At(120);
    dialog.parent->Update();
    // The drawing widget dies at 20 + 100 = 120 ms, not at 119, and the parent drops it on its
    // next update.
    EXPECT_TRUE(drawer->HasFlags(CBaseWidget::FlagDead));
    dialog.parent->Update();
    EXPECT_TRUE(dialog.parent->GetChildWidgets().empty());
}

// The window comes back whole: the hide effect's own update puts back the
// matrix, offset and flags it found.
TEST_F(WindowEffectsTest, WindowShownAgainAfterItsHideComesBackWhole)
{
    Effects(std::string(kShadow) + kHide);
    Dialog dialog;
    dialog.window->AddEffect(new tesk::CWindowHideEffect);
    dialog.parent->RemoveChildWindow();
    // Well past the hide's end. The two updates let the effect finish before the window is added
    // back.
    At(200);
    dialog.parent->Update();
    dialog.parent->Update();
    dialog.parent->AddChildWindow(dialog.window);
    dialog.parent->Update();
    EXPECT_FLOAT_EQ(dialog.window->GetOffset().X, 100);
    EXPECT_FLOAT_EQ(dialog.window->GetOffset().Y, 50);
    EXPECT_FLOAT_EQ(dialog.window->GetRotation().m00, 1);
    EXPECT_FLOAT_EQ(dialog.window->GetRotation().m11, 1);
    EXPECT_FALSE(dialog.window->HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead));
}

TEST_F(WindowEffectsTest, HideOfAWindowWithoutParentMakesNoDrawingWidget)
{
    Effects(std::string(kShadow) + kHide);
    const boost::intrusive_ptr<gui::CWindow> root(new gui::CWindow);
    root->SetOffset(10, 20);
    root->AddEffect(new tesk::CWindowHideEffect);
    // The offset is unchanged right after attaching, unlike a child window's, which moves to 0.
    EXPECT_FLOAT_EQ(root->GetOffset().X, 10);
    root->Update();
    EXPECT_FLOAT_EQ(root->GetOffset().X, 10);
    EXPECT_FLOAT_EQ(root->GetRotation().m00, 1);
    EXPECT_TRUE(root->GetEffects().empty() || root->GetEffects().front()->IsDead());
}

// The shadow's polygons, in device coordinates, whatever the widget's transform.
class ShadowDrawTest : public WindowEffectsTest {
protected:
    void SetUp() override
    {
        Effects(kShadow);
        // A 320 x 200 design on the 320 x 240 window: 20 of letterbox above and below.
        app.Renderer().SetSourceResolution(320, 200);
    }
    // The bounds of what the draw sent to the device, as "x0,y0 x1,y1", or "nothing" if nothing
    // was drawn.
    std::string Drawn(const gui::WidgetPtr& widget)
    {
        return DrawnBounds([&](graphics::CRenderer& renderer) { widget->Draw(renderer); });
    }
    uint32_t LastDiffuse()
    {
        const auto draws = app.Device().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive);
        // The diffuse colour of the first vertex of the last DrawPrimitive call, or 0 when no such
        // call or vertex was recorded.
        return draws.empty() || draws.back().vertices.empty() ? 0 : draws.back().vertices.front().diffuse;
    }
};

TEST_F(ShadowDrawTest, ShadowCoversTheDesignAreaUnderAnyTransform)
{
    // Identity, a rotation with uneven scale, and a zero scale that collapses the widget to a
    // point.
    const misc::Matrix<float> transforms[] = {
        misc::MatrixIdentity(), misc::MatrixRotation(0.7f) * misc::MatrixScale(0.3f, 2.0f), misc::MatrixScale(0, 0)};
    for (const misc::Matrix<float>& transform : transforms) {
        const gui::WidgetPtr widget = Widget();
        widget->SetOffset(37, 41);
        widget->SetRotation(transform);
        widget->AddEffect(new tesk::CWindowShadowEffect(L"window_shadow_effect"));
        // The 320 x 200 design sits between y = 20 and y = 220 of the 240-high window. The shadow
        // covers exactly that area whatever the transform, in colour 0x80000000, black at alpha
        // 128.
        EXPECT_EQ(Drawn(widget), "0,20 320,220");
        EXPECT_EQ(LastDiffuse(), 0x80000000u);
    }
}

TEST_F(ShadowDrawTest, ChangingShadowIsNotDrawnBeforeItsStart)
{
    const gui::WidgetPtr widget = Widget();
    // From clear to alpha 200 over 100 ms after a 50 ms delay. Drawing reads the clock itself, so
    // no Update runs between At and Drawn.
    widget->AddEffect(new tesk::CWindowChangeShadowEffect(Color(0, 0, 0, 0), Color(0, 0, 0, 200), 100, 50, false));
    At(49);
    EXPECT_EQ(Drawn(widget), "nothing");
    At(100);
    EXPECT_EQ(Drawn(widget), "0,20 320,220");
    // At 100 the effect is halfway: 200 x 0.5 = 100 = 0x64 in the alpha byte.
    EXPECT_EQ(LastDiffuse(), 0x64000000u);
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

TEST_F(WindowEffectsTest, ScriptsGrowAndRemoveAWidgetThroughTheBoundShortcuts)
{
    lua::CLua lua(L"effects_level", false);
    // The pieces a level script needs here; the core's need the full application.
    misc::RegisterMiscForLua(lua);
    lua::RegisterLuaForLua(lua);
    gui::BindGui(lua, core::FrameworkGuiLuaPieces());
    tesk::RegisterGameForLua(lua);
    ASSERT_TRUE(lua.Run(R"(
        __HOBEBindGame(vorn.lua.CLua.GetLua(_T('effects_level')))
        local V = vorn.misc.FloatVector
        w = vorn.gui.CWidget(_T('w'), 0, 0)
        w.SetOffset(300, 300)
        w.SetSize(200, 100)
        tesk.AddEffectToWidget(w, 1000, V(-1000, -1000), V(0, 0), V(1, 1))
        tesk.AddRemoveEffectToWidget(w, 1500)
        function Widget() return w end
    )"));
    // The script's Widget function hands the widget it built back to C++.
    gui::CWidget* widget = lua.CallLuaFunction<gui::CWidget*>("Widget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Count<tesk::CSimpleSceneEffect>(*widget), 1);
    EXPECT_EQ(Count<tesk::CRemoveWidgetEffect>(*widget), 1);
    struct Case {
        double at;
        float x, y;
        bool dead;
    };
    // The same grow as the C++ test, ending at 1000. After that the centre stays at (400, 350),
    // and the removal added next marks the widget dead at 1500 ms, not at 1499.
    const Case cases[] = {{0, 200, 100, false},
                          {500, 300, 225, false},
                          {1000, 400, 350, false},
                          {1499, 400, 350, false},
                          {1500, 400, 350, true}};
    for (const Case& c : cases) {
        At(c.at);
        widget->Update();
        const Vector<float> centre = Centre(*widget);
        EXPECT_NEAR(centre.X, c.x, 1e-3) << c.at;
        EXPECT_NEAR(centre.Y, c.y, 1e-3) << c.at;
        EXPECT_EQ(widget->HasFlags(CBaseWidget::FlagDead), c.dead) << c.at;
    }
}

}  // namespace
}  // namespace vorn::test
