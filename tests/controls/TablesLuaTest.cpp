/*
 * Drives the Lua bindings of the tab, table and toolbar controls. Each test runs a chunk in the
 * fixture's Lua state and reads globals back as strings through Eval. Most tests also expect the
 * error list to stay empty. The constructor test instead expects one reported error per bad chunk
 * and the target global left unset. The toolbar test builds the widget in C++, publishes it as
 * test.bar and changes it from Lua.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/TabWidget.h"
#include "controls/TableWidget.h"
#include "controls/ToolbarWidget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;

namespace {

class TablesLua : public gui::testing::GuiLuaFixture {};

}  // namespace

TEST_F(TablesLua, TabWidgetIsBuiltWithThreeArgumentsAndAnswersEveryMethod)
{
    // The tab widget is built with no panels. Enumerating gives 0, the selection stays -1 after
    // SelectPanel(0), and both lookups, by index and by id, give nil.
    Run(R"(
local G = vorn.gui
t = G.CTabWidget('tabs', 0, 0)
held = G.CTabWidgetPtrT(t)
t.SelectPanel(0)
count = t.EnumPanels()
selected = t.GetSelectedPanel()
byIndex = t.GetPanelContent(0)
byId = t.GetPanelContent('none')
)");
    EXPECT_EQ(Eval("count"), "0");
    EXPECT_EQ(Eval("selected"), "-1");
    EXPECT_EQ(Eval("byIndex"), "nil");
    EXPECT_EQ(Eval("byId"), "nil");
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(TablesLua, TableWidgetIsBuiltWithThreeArgumentsAndAnswersEveryMethod)
{
    // Each "row" holds two cells, 10 and 30 wide. Loading it twice gives 2 columns by 2 rows, so
    // GetCell(1, 1) is the second, 30-wide cell, and column 5 is out of range and gives nil.
    PublishXml("row", R"(<row><cell width="10" height="20"/><cell width="30" height="20"/></row>)");
    PublishXml("empty", "<templates/>");
    Run(R"(
local G = vorn.gui
t = G.CTableWidget('table', 0, 0)
held = G.CTableWidgetPtrT(t)
t.LoadRow(test.row, test.empty)
t.LoadRow(test.row, test.empty)
t.FitCells()
size = t.GetCellsCount()
columns, rows = size.X, size.Y
cell = t.GetCell(1, 1)
width = cell.GetSize().X
missing = t.GetCell(5, 0)
t.SelectRow(1)
selected = t.GetSelectedRow()
t.ClearTable()
after = t.GetCellsCount().Y
)");
    EXPECT_EQ(Eval("columns"), "2");
    EXPECT_EQ(Eval("rows"), "2");
    EXPECT_EQ(Eval("width"), "30");
    EXPECT_EQ(Eval("missing"), "nil");
    EXPECT_EQ(Eval("selected"), "1");
    EXPECT_EQ(Eval("after"), "0");
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(TablesLua, ConstructorsCheckTheirArgumentCounts)
{
    struct Case {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"made = vorn.gui.CTabWidget('tabs')", "Can't match constructor to create vorn.gui.CTabWidget"},
        {"made = vorn.gui.CTableWidget()", "Can't match constructor to create vorn.gui.CTableWidget"},
    };
    for (const Case& c : cases) {
        Run(c.chunk);
        // Each case must report exactly its own single error, so errors are taken after every run.
        const std::vector<std::string> reported = TakeErrors();
        ASSERT_EQ(reported.size(), 1u) << c.chunk;
        EXPECT_NE(reported[0].find(c.message), std::string::npos) << reported[0];
        EXPECT_EQ(Eval("made"), "nil") << c.chunk;
    }
}

TEST_F(TablesLua, ScriptsReachAToolBarMadeFromXmlButCannotMakeOne)
{
    // pcall catches the error from the missing constructor, so made is false and the error list
    // stays empty.
    Run("made, problem = pcall(vorn.gui.CToolbarWidget)");
    EXPECT_EQ(Eval("made"), "false");
    boost::intrusive_ptr<gui::CToolbarWidget> bar(new gui::CToolbarWidget);
    // The C++ intrusive pointer keeps owning the bar; Lua only reaches it through test.bar.
    Publish("bar", bar.get());
    Run("test.bar.SetOffset(3, 4)");
    EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(3, 4));
    EXPECT_TRUE(errors.empty()) << Errors();
}
