/*
 * Runs scripts that build and use gui widgets through the fixture, then checks the results against
 * native widgets, the log files and the fixture's app. Scripts build, walk and prune a widget
 * tree, match a native widget's rotated geometry, and load a window from published XML with
 * templates. They also drive labels, buttons, progress bars, clip widgets, modal dialogs, timed
 * effects, the cursor, insets, time values and the log. Native objects reach scripts through
 * Publish under test, and script results come back through Eval as text. Each test ends expecting
 * no errors, except where a case expects a report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "gui/BaseWindow.h"
#include "gui/Cursor.h"
#include "gui/GuiRoot.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/Widget.h"
#include "platform/window/WinTypes.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// A parent that records the child actions it gets.
struct ActionProbe : gui::CWidget {
    ActionProbe() : CWidget(L"probe", 0, 0) {}
    // Records each action as action/sender id, using - for a null sender. Pressing button b yields
    // pressed/b.
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(action + L"/" + (sender ? sender->GetId() : L"-"));
    }
    std::vector<std::wstring> actions;
};

// Formats a vector as X,Y, so (25, 40) gives 25,40, to match the adapted string the script builds.
std::string Text(const misc::Vector<int>& v)
{
    return std::to_string(v.X) + "," + std::to_string(v.Y);
}

}  // namespace

using GuiLuaScripts = GuiLuaFixture;

TEST_F(GuiLuaScripts, ScriptsBuildWalkAndPruneATree)
{
    // img gets layer 5 and top gets LayerAlwaysOnTop, and the walk lists top, then img, then a.
    // Names walks only one list, so a's child inner never appears in Names(root).
    Run(R"(
G = vorn.gui
root = G.CWidget('root', 0, 0)
a = G.CWidget('a', 0, 0)
root.AddWidget(a)
root.AddWidget(G.CImageWidgetPtrT(G.CImageWidget('back', 'img', 5, 0)))
top = G.CWidget('top', G.CWidget.LayerAlwaysOnTop, 0)
root.AddWidget(top)
a.AddWidget(G.CLabelWidget(nil, 'x', 'inner', 0, 0))
function Names(widget)
  local names, it = {}, widget.GetWidgets()
  while not it.IsEnd() do
    names[#names + 1] = tostring(it.Get().GetId())
    it.Next()
  end
  return table.concat(names, ' ')
end
)");
    // GetWidget with no flag or with false searches only direct children, so inner is found only
    // with true. LayerAlwaysOnTop is -1 and reads back as 4294967295, the same bits read as an
    // unsigned 32-bit number.
    const std::pair<const char*, const char*> cases[] = {
        {"Names(root)", "top img a"},
        {"Names(a)", "inner"},
        {"root.GetWidget('inner').get()", "nil"},
        {"root.GetWidget('inner', false).get()", "nil"},
        {"root.GetWidget('inner', true).GetId()", "inner"},
        {"root.GetWidget('img').GetLayer()", "5"},
        {"top.GetLayer()", "4294967295"},
        {"a.GetLayer()", "1"},
        {"a.GetParentWidget().GetId()", "root"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;

    // flags is read before RemFlags, so it holds Hidden 1 plus Disabled 2, which is 3. FlagDead
    // then makes the next Update drop a.
    Run(R"(
a.AddFlags(G.CBaseWidget.FlagHidden + G.CBaseWidget.FlagDisabled)
flags = a.GetFlags()
a.RemFlags(G.CBaseWidget.FlagDisabled)
a.AddFlags(G.CBaseWidget.FlagDead)
root.Update()
)");
    EXPECT_EQ(Eval("flags"), "3");
    EXPECT_EQ(Eval("Names(root)"), "top img");
    // RemoveWidget answers true for both, but the children stay listed until the next Update, as
    // the two checks after it show.
    Run("removed = tostring(root.RemoveWidget(top)) .. tostring(root.RemoveWidget(root.GetWidget('img')))");
    EXPECT_EQ(Eval("removed"), "truetrue");
    EXPECT_EQ(Eval("Names(root)"), "top img");
    Run("root.Update()");
    EXPECT_EQ(Eval("Names(root)"), "");
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, GeometryOfARotatedWidgetMatchesTheNativeOne)
{
    // A native widget given the same offset, size and rotation is the reference the script's
    // results must match.
    gui::WidgetPtr native(new gui::CWidget(L"n", 0, 0));
    native->SetOffset(10, 20);
    native->SetSize(40, 30);
    native->SetRotation(misc::MatrixRotation(0.5f));
    Run(R"(
w = vorn.gui.CWidget('w', 0, 0)
w.SetOffset(10, 20)
w.SetSize(40, 30)
w.SetRotation(vorn.misc.MatrixRotation(0.5))
poly = w.GetPoly()
local p = w.AdaptPos(vorn.misc.IntVector(25, 40))
adapted = p.X .. ',' .. p.Y
)");
    // AdaptPos results are integers, so they compare as text. The polygon points are floats
    // printed by Lua, so they are compared within 1e-4.
    EXPECT_EQ(Eval("adapted"), Text(native->AdaptPos({25, 40})));
    const misc::Poly<4> poly = native->GetPoly();
    for (int i = 0; i < 4; ++i) {
        const std::string point = "poly.Point(" + std::to_string(i) + ")";
        EXPECT_NEAR(std::stof(Eval(point + ".X")), poly.Point(i).X, 1e-4) << i;
        EXPECT_NEAR(std::stof(Eval(point + ".Y")), poly.Point(i).Y, 1e-4) << i;
    }
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, LoadedWindowIsLaidOutWithItsTemplates)
{
    // The offset of 7,9 comes from the window's own attributes. The rest of the expected layout
    // depends on the templates the fixture publishes as test.templates.
    PublishXml("dialog", R"(<window window_template="plain" x="7" y="9">
  <vbox>
    <label_widget id="title" label_template="text" text="abc" />
    <spacer />
    <image_widget id="picture" image="bar" />
  </vbox>
</window>)");
    // UpdateLayout runs before any read, so the offsets reflect the vbox layout.
    Run(R"(
dlg = vorn.gui.CWindow()
dlg.Load(test.dialog, test.templates)
dlg.UpdateLayout()
local off = dlg.GetOffset()
local size = dlg.GetSize()
local title = dlg.GetWidget('title', true)
local t = title.GetOffset()
at = off.X .. ',' .. off.Y .. ' ' .. size.X .. 'x' .. size.Y .. ' title ' .. t.X .. ',' .. t.Y
local insets = dlg.GetInsets()
insetText = insets.Left .. insets.Top .. insets.Right .. insets.Bottom
)");
    EXPECT_EQ(Eval("at"), "7,9 200x150 title 1,3");
    EXPECT_EQ(Eval("insetText"), "1324");
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, LabelsExpandReferencesJustifyAndFitTheirText)
{
    const char strings[] = "<strings><string id=\"9101\">abc</string></strings>";
    // Loads one string so that '$9101 de' in the script expands to abc de.
    ASSERT_TRUE(misc::CStringTable::Instance().LoadDocument(strings, std::strlen(strings)));
    gui::LabelWidgetPtr native(new gui::CLabelWidget);
    native->SetJustifications(gui::CLabelWidget::JustifyRight, gui::CLabelWidget::JustifyBottom);
    gui::LabelWidgetPtr justified(new gui::CLabelWidget);
    Publish("justified", justified.get());
    Run(R"(
local G = vorn.gui
font = vorn.core.g_Application.GetResourceManager().GetFont('f')
l = G.CLabelWidget(font, '$9101 de', 'l', 0, 0)
text = tostring(l.GetText())
l.ResizeToFitText(true)
local s = l.GetSize()
fitted = s.X .. 'x' .. s.Y
l.SetText('x')
l.ResizeToFitText(false)
s = l.GetSize()
grown = s.X .. 'x' .. s.Y
l.ResizeToFitText(true)
s = l.GetSize()
exact = s.X .. 'x' .. s.Y
empty = G.CLabelWidget()
emptyText = tostring(empty.GetText())
test.justified.SetJustifications(G.JustifyRight, G.JustifyBottom)
l.SetFontScale(2)
l.SetWordBreak(true)
)");
    EXPECT_EQ(Eval("text"), "abc de");
    // ResizeToFitText(true) fits the text exactly, while false only grows the label. After the
    // text shrinks to x, false keeps 60x20 and true cuts it to 10x20.
    EXPECT_EQ(Eval("fitted"), "60x20");
    EXPECT_EQ(Eval("grown"), "60x20");
    EXPECT_EQ(Eval("exact"), "10x20");
    EXPECT_EQ(Eval("emptyText"), "");
    // The justification set from Lua with the namespace constants matches the native one set with
    // the class's own constants.
    EXPECT_EQ(justified->GetJustificationFlags(), native->GetJustificationFlags());
    EXPECT_TRUE(errors.empty()) << Errors();
    const char none[] = "<strings></strings>";
    // Loads an empty table afterwards so id 9101 does not reach later tests.
    misc::CStringTable::Instance().LoadDocument(none, std::strlen(none));
}

TEST_F(GuiLuaScripts, ButtonsProgressBarsAndClipsAnswerScripts)
{
    boost::intrusive_ptr<ActionProbe> parent(new ActionProbe);
    // Upcast so the probe is published as a CWidget rather than as the test-only type.
    Publish("parent", static_cast<gui::CWidget*>(parent.get()));
    // The button is added through a holder, and OnButtonPressed reaches the parent as one child
    // action. bare has no label, so SetText has nothing to set and GetText stays empty.
    Run(R"(
local G = vorn.gui
label = G.CLabelWidget(nil, 'go', 'caption', 0, 0)
b = G.CButtonWidget(vorn.graphics.CImage('back'), label, 'b', 0, 0)
test.parent.AddWidget(G.CButtonWidgetPtrT(b))
b.SetText('run')
text = tostring(b.GetText())
state = b.GetButtonState() .. b.GetButtonStateInt()
b.SetLabelColor(G.CButtonWidget.StateNormal, vorn.graphics.Color(255, 1, 2, 3))
b.DisableButton(true)
disabled = b.GetButtonState() .. b.GetButtonStateInt()
b.DisableButton(false)
local c = label.GetColor()
colour = c.Alpha .. ' ' .. c.Red .. ' ' .. c.Green .. ' ' .. c.Blue
b.OnButtonPressed()
bare = G.CButtonWidget(vorn.graphics.CImage('back'), nil, 'bare', 0, 0)
bare.SetText('ignored')
bareText = tostring(bare.GetText())

bar = G.CProgressBarWidget('bar', 0, 0)
bar.SetImages(vorn.graphics.CImage('back'), vorn.graphics.CImage('bar'))
bar.SetSize(100, 20)
bar.SetValue(0.25)
test.parent.AddWidget(G.CProgressBarWidgetPtrT(bar))
plain = G.CProgressBarWidget()

clip = G.CClipWidget('clip', 0, 0)
clipType = __get_typeex(clip.GetClip())
)");
    EXPECT_EQ(Eval("text"), "run");
    EXPECT_EQ(Eval("state"), "00");
    // DisableButton(true) moves both state readings from 0 to 3, the value of StateDisabled.
    EXPECT_EQ(Eval("disabled"), "33");
    // Once enabled again, the label shows the colour set for StateNormal.
    EXPECT_EQ(Eval("colour"), "255 1 2 3");
    EXPECT_EQ(Eval("bareText"), "");
    EXPECT_EQ(parent->actions, (std::vector<std::wstring>{L"pressed/b"}));
    EXPECT_EQ(Eval("clipType"), "vorn.misc.anim.CClip");
    // Only the button and the bar were added to the parent; plain and clip stay with the script.
    ASSERT_EQ(parent->GetChildWidgets().size(), 2u);
    // The bar is looked up natively to confirm that SetValue and SetSize reached the native
    // object.
    auto* bar = dynamic_cast<gui::CProgressBarWidget*>(parent->GetWidget(L"bar", false).get());
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(bar->GetSize().X, 100);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, ScriptMadeWindowsRunAsDialogs)
{
    Run(R"(
local G = vorn.gui
main = G.CBaseWindow('main')
vorn.core.g_Application.SetMainWindow(main)
)");
    app.Tick();
    int ended = 0;
    // DoModal keeps updating until EndModal is called. The hook ends the dialog on its first
    // update only, and ended is reset before the second dialog so the hook fires again.
    app.onUpdate = [&](int) {
        if (!ended++) state->Run("dialog.EndModal(7)");
    };
    Run(R"(
dialog = vorn.gui.CBaseWindow('plain')
first = main.DoModal(dialog)
)");
    EXPECT_EQ(Eval("first"), "7");
    ended = 0;
    Run(R"(
dialog = vorn.gui.CWindow(vorn.graphics.CImage('back'), 'pictured')
local size = dialog.GetSize()
pictured = size.X .. 'x' .. size.Y
second = main.DoModal(dialog)
)");
    EXPECT_EQ(Eval("second"), "7");
    EXPECT_EQ(Eval("pictured"), "200x150");
    // Cleared because the hook captures the local ended by reference, and that variable dies with
    // this test.
    app.onUpdate = nullptr;
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, EffectsRunOnTheirTimersAndDieWhenMarked)
{
    gui::WidgetPtr widget(new gui::CWidget(L"w", 0, 0));
    Publish("widget", widget.get());
    // Effects are added after Step(0), so each later Step(500) covers half of their 1000 duration.
    Step(0);
    Run(R"(
local G = vorn.gui
manager = vorn.core.g_Application.GetTimeManager()
timer = manager.AttachTimer('effects', nil)
plain = G.CEffect()
test.widget.AddEffect(plain)
move = G.CPositionChangeEffect(vorn.misc.FloatVector(100, 0), 1000, 0, nil)
test.widget.AddEffect(move)
fade = G.CColorChangeEffect(vorn.graphics.Color(0, 0, 0, 0), 1000, 0, timer)
test.widget.AddEffect(fade)
)");
    // At the halfway point, move has gone from 0 to 50 of its 100, and fade is halfway too. Then
    // the fade's timer is paused.
    Step(500);
    Run("test.widget.Update() timer.Pause(true)");
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 50);
    EXPECT_EQ(widget->GetColor().Alpha, 127);
    // Past the end, move reaches 100 and is dead, while the paused fade holds its halfway alpha of
    // 127.
    Step(500);
    Run("test.widget.Update()");
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 100);
    EXPECT_EQ(widget->GetColor().Alpha, 127);
    EXPECT_EQ(Eval("move.IsDead()"), "true");
    EXPECT_EQ(Eval("plain.IsDead()"), "false");
    // plain never dies on its own. Once marked, the next Update drops it, leaving only the paused
    // fade.
    Run("plain.SetDead(true) test.widget.Update()");
    EXPECT_EQ(widget->GetEffects().size(), 1u);  // the paused fade
    Run("test.widget.RemoveAllEffects()");
    EXPECT_TRUE(widget->GetEffects().empty());

    // An effect without a timer runs under the root: pausing the manager stops it.
    Run(R"(
again = vorn.gui.CPositionChangeEffect(vorn.misc.FloatVector(0, 0), 1000, 0, nil)
test.widget.AddEffect(again)
manager.Pause(true)
)");
    // With the manager paused, 500 steps move nothing. After it resumes, 500 more take again
    // halfway from 100 to 0, which is 50.
    Step(500);
    Run("test.widget.Update()");
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 100);
    Run("manager.Pause(false)");
    Step(500);
    Run("test.widget.Update()");
    EXPECT_FLOAT_EQ(widget->GetOffset().X, 50);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaScripts, TheCursorIsOneObjectThatFollowsRoutedMoves)
{
    // A 400 by 300 screen area holds the move at 120,45 routed below.
    app.GetGuiRoot().SetScreenArea({0, 0, 400, 300}, {1, 1});
    Run(R"(
local G = vorn.gui
G.g_Cursor.Instance().SetCursor(G.CCursor.CursorText)
kind = G.g_Cursor.Instance().GetCursor()
same = __get_typeex(G.g_Cursor.Instance())
drawn = tostring(G.g_Cursor.Instance().IsCustomCursorsEnabled())
)");
    // CursorText is 2, whether read from Lua or natively.
    EXPECT_EQ(Eval("kind"), "2");
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorText);
    EXPECT_EQ(Eval("same"), "vorn.gui.CCursor");
    EXPECT_EQ(Eval("drawn"), "false");
    // The last argument packs X in the low 16 bits and Y in the high 16, so 120 | (45 << 16)
    // yields 120,45.
    app.GetGuiRoot().HandleMessage(nullptr, platform::WM_MOUSEMOVE, 0, 120 | (45 << 16));
    EXPECT_EQ(Eval("vorn.gui.g_Cursor.Instance().GetPosition().X .. ',' .. "
                   "vorn.gui.g_Cursor.Instance().GetPosition().Y"),
              "120,45");
    // A texture the script owns would be freed under the cursor.
    Run("vorn.gui.g_Cursor.Instance().SetCustomCursor(vorn.graphics.CAnimatedTexture()) after = 1");
    EXPECT_EQ(Eval("after"), "1");
    // The refused SetCustomCursor is the only report, and the chunk still ran on to after = 1.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the texture belongs to the script"), std::string::npos) << errors[0];
    EXPECT_EQ(gui::CCursor::Instance().GetCursor(), gui::CCursor::CursorPointer);
}

TEST_F(GuiLuaScripts, InsetsTimeAndTheLuaLog)
{
    Run(R"(
local G = vorn.gui
local f = G.FloatInsets(1.5, 2, 3, 4)
floats = f.Left .. ' ' .. f.Top .. ' ' .. f.Right .. ' ' .. f.Bottom
local i = G.IntInsets(5, 6, 7, 8)
i.Bottom = 9
ints = i.Left .. i.Top .. i.Right .. i.Bottom
w = G.CWidget('w', 0, 0)
w.SetInsets(G.FloatInsets(1, 2, 3, 4))
local back = w.GetInsets()
widget = back.Left .. back.Top .. back.Right .. back.Bottom
t = G.Time()
t.wYear, t.wMonth, t.wDayOfWeek, t.wDay = 2024, 2, 4, 29
t.wHour, t.wMinute, t.wSecond, t.wMilliseconds = 23, 59, 58, 999
time = t.wYear .. '-' .. t.wMonth .. '-' .. t.wDay .. ' ' .. t.wDayOfWeek .. ' ' .. t.wHour .. ':' .. t.wMinute
  .. ':' .. t.wSecond .. '.' .. t.wMilliseconds
G.GetLog().LogString(vorn.core.CLogClient.Warning, 'from the gui namespace')
)");
    EXPECT_EQ(Eval("floats"), "1.5 2 3 4");
    // IntInsets fields can be written: Bottom changed from 8 to 9.
    EXPECT_EQ(Eval("ints"), "5679");
    EXPECT_EQ(Eval("widget"), "1234");
    EXPECT_EQ(Eval("time"), "2024-2-29 4 23:59:58.999");
    // The entry made through G.GetLog is written under the lua channel, and nothing reaches the
    // gui channel.
    EXPECT_TRUE(files.Logged(L"lua/20: from the gui namespace"));
    EXPECT_EQ(files.CountContaining(L"gui/20: from the gui namespace"), 0);
    EXPECT_TRUE(errors.empty()) << Errors();
}
