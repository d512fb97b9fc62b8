/*
 * Exercises the table widget: how columns share width by flex, preferred size, flexes at the top
 * of the int range, and how table_height and a title row size the table and its scroll bar. It
 * also covers scrolling, row selection by call and by press, the title band, double clicks, the
 * wheel, rows added after load, clearing, grid lines, load errors and which rows are drawn. Loaded
 * wraps rows in a rows element, loads through the widget factory against templates parsed in the
 * constructor, adds the table to the root and drains actions. TenRows adds ten 50 x 20 rows under
 * template "t", the one with a scroll template.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/TableWidget.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {
namespace {

using gui::CTableWidget;
using gui::TableWidgetPtr;

// "lines" is a strip of 15 slots of 4 pixels: every piece is 2 x 6.
const char* const kTableTemplates = R"(<templates>
  <scroll_template id="s" vertical="true" thumb_image="thumb" back_image="track" top_image="arrow"
                   bottom_image="arrow"/>
  <table_template id="t" scroll_template="s" lines_image="lines" default_back_image="track"
                  default_selection_back="box"/>
  <table_template id="plain"/>
  <table_template id="narrow" lines_image="narrow"/>
  <table_template id="lined" lines_image="lines"/>
</templates>)";

// One row element of cells of the given widths, each 20 high, with the
// given flexes (an empty flex text leaves the key out).
std::string Row(const std::vector<int>& widths, const std::vector<std::string>& flexes = {})
{
    std::string xml = "<row>";
    for (size_t i = 0; i < widths.size(); ++i) {
        xml += "<cell width=\"" + std::to_string(widths[i]) + "\" height=\"20\"";
        // A flex key is written only for an index that flexes covers and whose text is not empty,
        // so flexes may be shorter than widths.
        if (i < flexes.size() && !flexes[i].empty()) xml += " flex=\"" + flexes[i] + "\"";
        xml += "/>";
    }
    return xml + "</row>";
}

class Table : public ControlsTest {
protected:
    Table() : m_Styles(Parse(kTableTemplates))
    {
        // Registers the "lines" strip at 60 x 6 and "narrow" at half that width, for the templates
        // that name them.
        Strip("lines", 60, 6, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
        Strip("narrow", 30, 6, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
    }

    TableWidgetPtr Loaded(const std::string& attributes, const std::string& rows)
    {
        const core::SettingsGroupPtr element =
            Parse("<table_widget id=\"table\" " + attributes + "><rows>" + rows + "</rows></table_widget>");
        // As with the tab tests, EXPECT_NE reports a factory product of the wrong type without
        // stopping the test.
        TableWidgetPtr table(dynamic_cast<CTableWidget*>(gui::WidgetFactory::Instance().Create(L"table_widget").get()));
        EXPECT_NE(table, nullptr);
        table->Load(*element, *m_Styles);
        root->AddWidget(table);
        // Drains the actions the load produced so each test checks only its own.
        TakeActions();
        return table;
    }

    // Ten rows of one 50-wide cell, 20 high.
    TableWidgetPtr TenRows(const std::string& attributes)
    {
        std::string rows;
        for (int i = 0; i < 10; ++i) rows += Row({50});
        return Loaded("table_template=\"t\" " + attributes, rows);
    }

    // Lets tests pass the same parsed templates to LoadRow and Load.
    const core::CSettingsGroup& Styles() const { return *m_Styles; }

private:
    core::SettingsGroupPtr m_Styles;
};

TEST_F(Table, FlexibleColumnsShareTheRoomTheFixedOnesLeave)
{
    TableWidgetPtr two = Loaded("table_template=\"plain\"", Row({10, 10}, {"1", "3"}));
    // Flexes 1 and 3 split all 400 pixels 1:3, giving 100 and 300; the cells' own width of 10 does
    // not limit them.
    two->SetSize(400, 20);
    EXPECT_EQ(two->GetColumnWidths(), (std::vector<float>{100, 300}));
    TableWidgetPtr three = Loaded("table_template=\"plain\"", Row({50, 10, 10}, {"", "1", "3"}));
    // The fixed 50 column is taken first, and the remaining 400 splits 1:3. The third cell
    // therefore starts at 50 + 100 = 150.
    three->SetSize(450, 20);
    EXPECT_EQ(three->GetColumnWidths(), (std::vector<float>{50, 100, 300}));
    EXPECT_EQ(three->GetCell(0, 2)->GetSize(), misc::Vector<float>(300, 20));
    EXPECT_EQ(three->GetCell(0, 2)->GetOffset(), misc::Vector<float>(150, 0));
}

TEST_F(Table, PreferredWidthLetsEveryFlexibleColumnReachItsWidth)
{
    TableWidgetPtr table = Loaded("table_template=\"plain\"", Row({30, 90}, {"1", "1"}));
    // Each flexible column must get at least its own width. With flexes 1:1 the 90 column needs a
    // share of 90, so the total is 90 / 1 x 2 = 180.
    EXPECT_EQ(table->GetPreferredSize(), misc::Vector<float>(180, 20));
}

TEST_F(Table, NegativeFlexCountsAsAFixedColumn)
{
    TableWidgetPtr table = Loaded("table_template=\"plain\"", Row({30, 90}, {"1", "-1"}));
    // A flex of -1 makes the 90 column fixed, so the preferred width is just 30 + 90, and at 200
    // the flexible column takes the 110 left.
    EXPECT_EQ(table->GetPreferredSize(), misc::Vector<float>(120, 20));
    table->SetSize(200, 20);
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<float>{110, 90}));
}

TEST_F(Table, FlexesAtTheEndOfTheIntRangeShareTheRoomWithoutOverflow)
{
    struct Case {
        std::vector<std::string> flexes;
        std::vector<float> widths;  // of a table 400 wide
        float preferred;
    };
    const Case cases[] = {
        {{"2147483647", "2147483647"}, {200, 200}, 60},
        {{"2147483647", "2147483647", "2147483647"}, {400.0f / 3, 400.0f / 3, 400.0f / 3}, 90},
        {{"2147483647", "1"}, {400, 400.0f / 2147483648.0f}, 30 * 2147483648.0f},
        {{"2147483647", ""}, {370, 30}, 60},
    };
    for (const Case& c : cases) {
        TableWidgetPtr table = Loaded("table_template=\"plain\"", Row(std::vector<int>(c.flexes.size(), 30), c.flexes));
        EXPECT_FLOAT_EQ(table->GetPreferredSize().X, c.preferred) << c.flexes.size();
        table->SetSize(400, 20);
        const std::vector<float> widths = table->GetColumnWidths();
        ASSERT_EQ(widths.size(), c.widths.size());
        for (size_t i = 0; i < widths.size(); ++i) EXPECT_FLOAT_EQ(widths[i], c.widths[i]) << i;
    }
    // None of these cases may log a warning.
    EXPECT_EQ(TakeLog(), std::vector<std::wstring>{});
}

TEST_F(Table, VisibleRowsSetHeightAndScrollBar)
{
    // Fields: the attributes, expected table height, whether the bar shows, its page and maximum,
    // and the bar's top.
    struct Case {
        const char* attributes;
        float height;
        bool shown;
        float page, max, barY;
    } cases[] = {
        {"table_height=\"3\"", 60, true, 60, 200, 0},
        {"table_height=\"3\" has_title=\"true\"", 60, true, 40, 180, 20},
        // A hidden bar is given 0 and 0, which it raises to its floor of 1.
        {"table_height=\"0\"", 200, false, 1, 1, 0},
        {"table_height=\"10\"", 200, false, 1, 1, 0},
        {"table_height=\"12\" has_title=\"true\"", 200, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        TableWidgetPtr table = TenRows(c.attributes);
        const gui::ScrollWidgetPtr& bar = table->GetScroll();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(table->GetSize().Y, c.height) << c.attributes;
        // The width counts the bar's width even when the bar is hidden.
        EXPECT_EQ(table->GetSize().X, 50 + bar->GetSize().X) << c.attributes;
        EXPECT_EQ(!bar->HasFlags(gui::CWidget::FlagHidden), c.shown) << c.attributes;
        EXPECT_EQ(bar->GetPageSize(), c.page) << c.attributes;
        EXPECT_EQ(bar->GetMaxValue(), c.max) << c.attributes;
        if (c.shown) {
            EXPECT_EQ(bar->GetOffset(), misc::Vector<float>(50, c.barY)) << c.attributes;
            EXPECT_EQ(bar->GetSize().Y, c.height - c.barY) << c.attributes;
            // A wheel step is a fifth of a page: 12 for a page of 60.
            EXPECT_FLOAT_EQ(bar->GetWheelFactor(), c.page * 0.2f) << c.attributes;
        }
        root->RemoveAllWidgets();
    }
}

TEST_F(Table, ScrollingMovesBodyRowsUnderAStillTitle)
{
    TableWidgetPtr table = TenRows("table_height=\"3\" has_title=\"true\"");
    // Body rows move to row x 20 - 30, so row 1 sits at -10 and row 2 at 10, while the title stays
    // at 0 on the top layer, over row 1.
    table->GetScroll()->SetValue(30);
    EXPECT_EQ(table->GetCell(0, 0)->GetOffset().Y, 0);
    EXPECT_EQ(table->GetCell(1, 0)->GetOffset().Y, -10);
    EXPECT_EQ(table->GetCell(2, 0)->GetOffset().Y, 10);
    EXPECT_EQ(table->GetCell(0, 0)->GetLayer(), unsigned(gui::CWidget::LayerAlwaysOnTop));
}

TEST_F(Table, SelectRowIgnoresTitleOutsideAndRepeatedRows)
{
    TableWidgetPtr table = TenRows("has_title=\"true\"");
    // The title row, -1 and 10 (one past the last row) are all ignored without an action.
    for (int row : {0, -1, 10}) {
        table->SelectRow(row);
        EXPECT_EQ(table->GetSelectedRow(), -1) << row;
    }
    EXPECT_EQ(TakeActions(), Actions{});
    table->SelectRow(3);
    EXPECT_EQ(TakeActions(), Actions{L"table:row_selected"});
    EXPECT_EQ(table->GetCellBack(3, 0)->GetImage().GetTextureSize(), misc::Vector<int>(16, 16));
    // Selecting the already selected row reports nothing.
    table->SelectRow(3);
    EXPECT_EQ(TakeActions(), Actions{});
    table->SelectRow(4);
    EXPECT_EQ(TakeActions(), Actions{L"table:row_selected"});
    EXPECT_EQ(table->GetSelectedRow(), 4);
    // After the selection moves on, row 3's back is checked for these flags.
    EXPECT_EQ(table->GetCellBack(3, 0)->GetImage().GetFlags(),
              graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
}

TEST_F(Table, PressesSelectBodyRowsOnlyWithSelectionEnabled)
{
    TableWidgetPtr off = TenRows("");
    // y 50 falls in row 2 (40..60), but without enable_selection the press selects nothing.
    Down(10, 50);
    EXPECT_EQ(off->GetSelectedRow(), -1);
    root->RemoveAllWidgets();
    TableWidgetPtr on = TenRows("enable_selection=\"true\"");
    Down(10, 50);
    EXPECT_EQ(on->GetSelectedRow(), 2);
    EXPECT_EQ(TakeActions(), Actions{L"table:row_selected"});
}

TEST_F(Table, TheTitleBandBelongsToTheTitleRow)
{
    TableWidgetPtr table = TenRows("table_height=\"3\" has_title=\"true\" enable_selection=\"true\"");
    table->GetScroll()->SetValue(30);
    TakeActions();
    // Row 1 now spans y -10..10, beneath the title's 0..20.
    Down(10, 5);
    Up(10, 5);
    DoubleClick(10, 5);
    EXPECT_EQ(table->GetSelectedRow(), -1);
    EXPECT_EQ(TakeActions(), Actions{});
    // (25 + 30) / 20 puts y 25 in row 2.
    Down(10, 25);
    EXPECT_EQ(table->GetSelectedRow(), 2);
    // The cells take part in the hit pass again.
    EXPECT_FALSE(table->GetCell(1, 0)->HasFlags(gui::CWidget::FlagDisabled));
}

TEST_F(Table, DoubleClickOnABodyCellReportsEvenWithoutSelection)
{
    TableWidgetPtr table = TenRows("has_title=\"true\"");
    // y 10 is the title row, and double clicks there report nothing; y 30 is row 1, which reports
    // without enable_selection.
    DoubleClick(10, 10);
    EXPECT_EQ(TakeActions(), Actions{});
    DoubleClick(10, 30);
    EXPECT_EQ(TakeActions(), Actions{L"table:table_double_click"});
}

TEST_F(Table, WheelScrollsThroughTheBar)
{
    TableWidgetPtr table = TenRows("table_height=\"3\"");
    Wheel(10, 10, -1);
    EXPECT_GT(table->GetScroll()->GetValue(), 0);
    // Row 0 moves up by exactly the bar's value.
    EXPECT_EQ(table->GetCell(0, 0)->GetOffset().Y, -table->GetScroll()->GetValue());
}

TEST_F(Table, ARowLongerThanTheEarlierOnesLeavesTheirEndEmpty)
{
    TableWidgetPtr table =
        Loaded("table_template=\"t\" table_height=\"1\" enable_selection=\"true\"", Row({10}) + Row({10}));
    // Adds a three-cell row to a table whose grid is one column wide.
    table->LoadRow(*Parse(Row({10, 20, 30})), Styles());
    // Before the next layout the new row and columns are left alone.
    table->GetScroll()->SetValue(5);
    Down(5, 5);
    DoubleClick(5, 5);
    EXPECT_NE(Drawn(*table), "nothing");
    table->FitCells();
    // After FitCells the grid is three rows by three columns, and the earlier rows hold no cells
    // in the added columns.
    EXPECT_EQ(table->GetCellsCount(), misc::Vector<int>(3, 3));
    EXPECT_EQ(table->GetCell(0, 2), nullptr);
    EXPECT_NE(table->GetCell(2, 2), nullptr);
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<float>{10, 20, 30}));
    table->SelectRow(0);
    table->SelectRow(2);
    EXPECT_EQ(table->GetSelectedRow(), 2);
    // x 35 falls in the third column (30..60), which has no cell in the first two rows.
    Down(35, 5);
    DoubleClick(35, 5);
    Wheel(5, 5, -1);
    EXPECT_NE(Drawn(*table), "nothing");
}

TEST_F(Table, ChildrenAfterTheFirstCellCountAsColumns)
{
    TableWidgetPtr table =
        Loaded("table_template=\"plain\"", "<row><label/><cell width=\"10\" height=\"20\"/><label/></row>");
    EXPECT_EQ(table->GetCellsCount(), misc::Vector<int>(2, 1));
    EXPECT_NE(table->GetCell(0, 0), nullptr);
    EXPECT_EQ(table->GetCell(0, 1), nullptr);
}

TEST_F(Table, ClearTableEmptiesTheGrid)
{
    TableWidgetPtr table = TenRows("enable_selection=\"true\"");
    table->SelectRow(2);
    // Clearing drops every row and the selection but keeps the scroll bar.
    table->ClearTable();
    EXPECT_EQ(table->GetCellsCount(), misc::Vector<int>(0, 0));
    EXPECT_EQ(table->GetSelectedRow(), -1);
    EXPECT_EQ(table->GetCell(0, 0), nullptr);
    EXPECT_NE(table->GetScroll(), nullptr);
}

TEST_F(Table, WithoutRowsThePreferredSizeIsTheBarWidth)
{
    TableWidgetPtr table = Loaded("table_template=\"t\"", "");
    // With no rows, only the bar's width is left: 0 high.
    EXPECT_EQ(table->GetPreferredSize(), misc::Vector<float>(table->GetScroll()->GetSize().X, 0));
    EXPECT_EQ(table->GetCellsCount(), misc::Vector<int>(0, 0));
}

TEST_F(Table, LinesFrameTheVisibleGridAndANarrowStripDrawsNone)
{
    struct Case {
        const char* style;
        const char* drawn;
    } cases[] = {
        {"lined", "0,0 100,40"},
        {"narrow", "nothing"},
        {"plain", "nothing"},
    };
    for (const Case& c : cases) {
        TableWidgetPtr table = Loaded(std::string("table_template=\"") + c.style + "\"", Row({50, 50}) + Row({50, 50}));
        EXPECT_EQ(Drawn(*table), c.drawn) << c.style;
        root->RemoveAllWidgets();
    }
}

TEST_F(Table, BadNumbersFailTheLoad)
{
    // A non-numeric table_height or flex must throw from Load instead of loading.
    for (const char* xml : {"<table_widget table_height=\"x\"/>",
                            "<table_widget><rows><row><cell flex=\"x\"/></row></rows></table_widget>"}) {
        TableWidgetPtr table(new CTableWidget(L"", 0, 0));
        EXPECT_ANY_THROW(table->Load(*Parse(xml), Styles())) << xml;
    }
}

TEST_F(Table, OnlyRowsInTheRectangleAreDrawn)
{
    std::string rows;
    for (int i = 0; i < 40; ++i) rows += Row({50});
    TableWidgetPtr table = Loaded("table_template=\"t\" table_height=\"3\" has_title=\"true\"", rows);
    // Draws the table and counts the DrawPrimitive calls the recording device saw.
    const auto count = [&] {
        Drawn(*table);
        return app.Recorder().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive).size();
    };
    const size_t top = count();
    table->GetScroll()->SetValue(400);
    // Forty rows with three in view: the number of draw calls at a far scroll matches the top, so
    // only rows in view are drawn.
    EXPECT_EQ(count(), top);
}

TEST_F(Table, AFarScrollLeavesNoRowInsideWhereItWasAndPressesFindTheRowUnderThem)
{
    std::string rows;
    for (int i = 0; i < 40; ++i) rows += Row({50});
    TableWidgetPtr table = Loaded("table_template=\"t\" table_height=\"3\" enable_selection=\"true\"", rows);
    const float height = table->GetSize().Y;
    // The bar may cap 500, so the value actually taken is read back.
    table->GetScroll()->SetValue(500);
    const float scroll = table->GetScroll()->GetValue();
    // Only the cells and backs of the rows in view lie inside the rectangle.
    int inside = 0, inView = 0;
    for (const gui::WidgetPtr& child : table->GetChildWidgets()) {
        const float y = child->GetOffset().Y;
        // Counts children other than the bar whose 20-high span overlaps 0..height.
        if (child != gui::WidgetPtr(table->GetScroll()) && y + 20 > 0 && y < height) ++inside;
    }
    // Each row in view contributes two children, its cell and its back.
    for (int row = 0; row < 40; ++row) inView += row * 20 - scroll + 20 > 0 && row * 20 - scroll < height ? 2 : 0;
    EXPECT_EQ(inside, inView);
    for (int row = 0; row < 40; ++row) EXPECT_EQ(table->GetCell(row, 0)->GetOffset().Y, row * 20 - scroll) << row;
    Down(10, 30);
    // A press finds its row from the scrolled position: (30 + scroll) / 20, truncated.
    EXPECT_EQ(table->GetSelectedRow(), int((30 + scroll) / 20));
}

}  // namespace
}  // namespace vorn::test
