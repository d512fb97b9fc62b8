/*
 * Runs scripts against the gui binding through the fixture and checks that each misuse leaves
 * exactly one report in errors, or one line in the gui log channel, while the statements after it
 * still run. A global count is bumped after every misused line, so a chunk that stopped early
 * shows up as a stale count. Further cases cover an iterator whose list is emptied while a script
 * still holds it, and binding the gui a second time over objects that are still alive.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiLuaRegistration.h"
#include "tests/gui/GuiLuaFixture.h"

using vorn::gui::testing::GuiLuaFixture;

using GuiLuaMisuse = GuiLuaFixture;

TEST_F(GuiLuaMisuse, EachMisuseIsReportedAndTheNextLineRuns)
{
    // x="abc" is not a number, so loading this document is expected to report a bad cast.
    PublishXml("badNumber", R"(<window x="abc" />)");
    PublishXml("unknownKind", R"(<window id="u"><no_such_widget id="n" /></window>)");
    // W is shared by every case below that misuses a widget method, and count starts at 0 for the
    // running tally.
    Run("G = vorn.gui W = G.CWidget('w', 0, 0) count = 0");
    struct Case {
        const char* line;
        const char* report;
    };
    const Case cases[] = {
        {"G.CWidget('a')", "Can't match constructor to create vorn.gui.CWidget, candidates are:"},
        {"G.CLabelWidget(1, 2)", "Can't match constructor to create vorn.gui.CLabelWidget, candidates are:"},
        {"W.SetOffset('x', 'y')", "SetOffset"},
        {"W.GetWidget()", "GetWidget"},
        {"G.CEffect().InitWidget(nil)", "InitWidget"},
        {"W.AddWidget(io.stdout)", "AddWidget"},
        {"G.CWindow().Load(test.badNumber, test.templates)", "bad cast"},
        {"G.FloatInsets(1, 2, 3)", "Can't match constructor to create vorn.gui.FloatInsets"},
        {"G.g_Cursor.Instance().SetCursor('hand')", "SetCursor"},
        // The cursor keeps its texture by pointer: one the script owns would be freed under it.
        {"G.g_Cursor.Instance().SetCustomCursor(vorn.graphics.CAnimatedTexture())", "belongs to the script"},
    };
    // After the k-th case, count must read k. For the third case, the earlier runs took count from
    // 0 to 2 and this run makes it 3.
    int expected = 0;
    for (const Case& c : cases) {
        Run(std::string(c.line) + "\ncount = count + 1");
        EXPECT_EQ(Eval("count"), std::to_string(++expected)) << c.line;
        // Asserted so errors[0] below is never read from an empty list, and so a case that raises
        // two reports fails here.
        ASSERT_EQ(errors.size(), 1u) << c.line << "\n" << Errors();
        EXPECT_NE(errors[0].find(c.report), std::string::npos) << c.line << "\n" << errors[0];
        // Cleared so each case sees only its own report.
        errors.clear();
    }

    // An element no factory name matches is skipped with a line of the gui channel.
    Run("G.CWindow().Load(test.unknownKind, test.templates) count = count + 1");
    EXPECT_EQ(Eval("count"), std::to_string(++expected));
    EXPECT_EQ(files.CountContaining(L"Unknown widget element \"no_such_widget\""), 1);

    // A cycle is refused with a line of the gui channel.
    Run("a = G.CWidget('a', 0, 0) b = G.CWidget('b', 0, 0) a.AddWidget(b) b.AddWidget(a) count = count + 1");
    // The chunk ran to its end even though b.AddWidget(a) would have closed a loop.
    EXPECT_EQ(Eval("count"), std::to_string(++expected));
    // The refused call left b with no children.
    EXPECT_EQ(Eval("b.GetWidgets().IsEnd()"), "true");
    EXPECT_EQ(files.CountContaining(L"AddWidget refused"), 1);
    // Both refusals went to the log, not to errors.
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(GuiLuaMisuse, ACursorOutlivingItsListsChangesReportsInsteadOfReading)
{
    // copy is a holder taken from the iterator. Swapping it for a new widget must leave c in the
    // tree, as kept shows. After RemoveAllWidgets the iterator outlives its list, so it.Get and
    // it.Next each report instead of reading.
    Run(R"(
G = vorn.gui
parent = G.CWidget('p', 0, 0)
parent.AddWidget(G.CWidget('c', 0, 0))
it = parent.GetWidgets()
copy = it.Get()
copy.swap(G.CWidgetPtrT(G.CWidget('other', 0, 0)))
kept = tostring(parent.GetWidget('c').GetId())
parent.RemoveAllWidgets()
it.Get()
it.Next()
after = 1
)");
    EXPECT_EQ(Eval("kept"), "c");
    EXPECT_EQ(Eval("after"), "1");
    // There is one report per stale call, and the first names the end of the list.
    ASSERT_EQ(errors.size(), 2u) << Errors();
    EXPECT_NE(errors[0].find("is at the end of its list"), std::string::npos) << errors[0];
}

TEST_F(GuiLuaMisuse, BindingTheGuiAgainAddsNoOverloadsAndKeepsOldObjects)
{
    EXPECT_TRUE(errors.empty()) << Errors();
    Run(R"(
G = vorn.gui
w = G.CImageWidget('back', 'w', 0, 0)
holder = G.CImageWidgetPtrT(G.CImageWidget('back', 'h', 0, 0))
w.AddWidget(holder)
it = w.GetWidgets()
)");
    // Registers the gui and then the framework again on the same state while w, holder and it are
    // still alive.
    vorn::gui::BindGui(*state);
    vorn::lua::RegisterFrameworkForLua(*state);
    EXPECT_TRUE(errors.empty()) << Errors();
    Run(R"(
G = vorn.gui
made = G.CImageWidget(vorn.graphics.CImage('back'), 'm', 0, 0)
made.SetImage('bar')
made.SetImage(vorn.graphics.CImage('back'))
found = tostring(w.GetWidget('h').GetId()) .. tostring(w.GetWidget('h', false).GetId())
walked = tostring(it.Get().GetId())
removed = tostring(w.RemoveWidget(holder))
log = __get_typeex(G.GetLog())
cursor = G.g_Cursor.Instance().GetCursor()
insets = G.FloatInsets(1, 2, 3, 4).Top
effect = G.CPositionChangeEffect(vorn.misc.FloatVector(1, 1), 1, 0, nil).IsDead()
)");
    // After rebinding, every call resolves without error and the old objects keep working. Both
    // GetWidget forms find h, and the old iterator still yields it.
    EXPECT_EQ(Eval("found"), "hh");
    EXPECT_EQ(Eval("walked"), "h");
    EXPECT_EQ(Eval("removed"), "true");
    EXPECT_EQ(Eval("log"), "vorn.core.CSubSystemLogClient");
    EXPECT_EQ(Eval("insets"), "2");
    EXPECT_EQ(Eval("effect"), "false");
    EXPECT_TRUE(errors.empty()) << Errors();
}
