#include <gtest/gtest.h>

#include <string>

#include "gui/BaseWindow.h"
#include "gui/Widget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// Counts the widgets of this kind alive; each script-made object gets one as
// its child, so it tells whether its owner was destroyed, once.
int g_Probes = 0;

struct Probe : gui::CWidget {
    Probe() : CWidget(L"probe", 0, 0) { ++g_Probes; }
    ~Probe() override { --g_Probes; }
};

gui::CWidget* NewProbe()
{
    return new Probe;
}

// Each class made in Lua, given a probe child.
const char* const kMakers[] = {
    "G.CWidget('x', 0, 0)",
    "G.CImageWidget('back', 'x', 0, 0)",
    "G.CLabelWidget()",
    "G.CClipWidget('x', 0, 0)",
    "G.CButtonWidget(vorn.graphics.CImage('back'), G.CLabelWidget(), 'x', 0, 0)",
    "G.CProgressBarWidget()",
};
const char* const kWindowMakers[] = {
    "G.CBaseWindow('x')",
    "G.CWindow()",
    "G.CWindow(vorn.graphics.CImage('back'), 'x')",
};

}  // namespace

class GuiLuaOwnership : public GuiLuaFixture {
protected:
    GuiLuaOwnership()
    {
        g_Probes = 0;
        quillet::Namespace batch("test");
        batch.AddFunction(quillet::Function("NewProbe", &NewProbe));
        state->Install(batch);
        Run("G = vorn.gui");
    }

    // Makes the object with a probe child into the global o.
    void Make(const std::string& maker) { Run("o = " + maker + " o.AddWidget(test.NewProbe())"); }
};

TEST_F(GuiLuaOwnership, WidgetsHandedOverLiveWithTheirHolderOnly)
{
    boost::intrusive_ptr<gui::CWidget> parent(new gui::CWidget(L"parent", 0, 0));
    Publish("parent", parent.get());
    for (const char* maker : kMakers) {
        SCOPED_TRACE(maker);
        // Dropped without being handed over: collected once.
        Make(maker);
        EXPECT_EQ(g_Probes, 1);
        Run("o = nil");
        Collect();
        EXPECT_EQ(g_Probes, 0);

        // Handed over plain, then dropped: the parent keeps it.
        Make(maker);
        Run("test.parent.AddWidget(o) o = nil");
        Collect();
        EXPECT_EQ(g_Probes, 1);
        parent->RemoveAllWidgets();
        EXPECT_EQ(g_Probes, 0);

        // Through a holder, which the script keeps past the removal.
        Make(maker);
        Run("h = G.CWidgetPtrT(o) test.parent.AddWidget(h) o = nil");
        Collect();
        parent->RemoveAllWidgets();
        EXPECT_EQ(g_Probes, 1);
        EXPECT_EQ(Eval("h.GetWidgets().IsEnd()"), "false");
        Run("h = nil");
        Collect();
        EXPECT_EQ(g_Probes, 0);

        // Added, removed, used again by the script.
        Make(maker);
        Run("test.parent.AddWidget(o) test.parent.RemoveWidget(o) test.parent.Update() used = o.GetId()");
        EXPECT_EQ(g_Probes, 1);
        Run("o, used = nil, nil");
        Collect();
        EXPECT_EQ(g_Probes, 0);
    }
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaOwnership, WindowsHandedToAParentWindowLiveWithIt)
{
    gui::BaseWindowPtr parent(new gui::CBaseWindow(L"parent"));
    Publish("window", parent.get());
    for (const char* maker : kWindowMakers) {
        SCOPED_TRACE(maker);
        Make(maker);
        Run("test.window.AddChildWindow(o) o = nil");
        Collect();
        EXPECT_EQ(g_Probes, 1);
        parent->RemoveChildWindow();
        EXPECT_EQ(g_Probes, 0);
    }
    EXPECT_TRUE(errors.empty()) << Errors();
}

// A holder made from a text holds a window made from it; the text stays the script's.
TEST_F(GuiLuaOwnership, AHolderMadeFromATextLeavesTheTextToTheScript)
{
    Run("text = std.wstring('abc') h = G.CBaseWindowPtrT(text) o = h.get() o.AddWidget(test.NewProbe())");
    EXPECT_EQ(Eval("__get_typeex(text)"), "std.wstring owned");
    EXPECT_EQ(Eval("h.GetId().c_str() .. ' ' .. text.c_str()"), "abc abc");
    Run("text, h, o = nil, nil, nil");
    Collect();
    EXPECT_EQ(g_Probes, 0);
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaOwnership, EffectsHandedToAWidgetAndObjectsLeftInTheStateWhenItCloses)
{
    gui::WidgetPtr widget(new gui::CWidget(L"w", 0, 0));
    Publish("widget", widget.get());
    Run(R"(
e = G.CEffect()
test.widget.AddEffect(e)
test.widget.AddEffect(G.CPositionChangeEffectPtrT(G.CPositionChangeEffect(vorn.misc.FloatVector(1, 1), 10, 0, nil)))
test.widget.AddEffect(G.CColorChangeEffect(vorn.graphics.Color(1, 2, 3, 4), 10, 0, nil))
kept = G.CEffect()
e = nil
)");
    Collect();
    EXPECT_EQ(widget->GetEffects().size(), 3u);
    for (const char* maker : kMakers) {
        Make(maker);
        Run(std::string("keep") + std::to_string(g_Probes) + " = o");
    }
    Make(kWindowMakers[0]);
    Run("test.widget.AddWidget(G.CWidget('held', 0, 0))");
    EXPECT_EQ(g_Probes, 7);
    state.reset();
    EXPECT_EQ(g_Probes, 0);
    EXPECT_EQ(widget->GetEffects().size(), 3u);
    EXPECT_EQ(widget->GetChildWidgets().size(), 1u);
    widget->RemoveAllEffects();
}
