#pragma once
#include <array>
#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/ScrollWidget.h"
#include "graphics/Image.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {

// A grid of cells built from XML, each a container widget over a back image,
// framed and divided by lines cut from one strip image. Columns are fixed
// (as wide as their widest cell) or share the remaining width by "flex"
// weights; an optional title row stays while the others scroll beneath it; a
// row is selected by mouse or script. The cells are hidden children: the
// table draws them itself, the hit pass still reaches them. Scrolling places
// only the rows that reach into the table, and events and drawing visit only
// those, the title row and the rows whose cells asked for broadcasts; every
// other row lies outside the rectangle and is placed when it is reached.
class CTableWidget : public CWidget {
public:
    CTableWidget(const std::wstring& id, unsigned layer, int broadcastMask);
    ~CTableWidget() override;

    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    // Passes every action on; the scroll bar's "value_changed" moves the rows.
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // Style from the "table_template", rows from the element's "rows" group.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    // Sends "row_selected" to the parent.
    virtual void OnRowSelected();

    // Null outside the grid and for an empty cell.
    CWidget* GetCell(int row, int column) const;
    // x = column count, y = row count.
    misc::Vector<int> GetCellsCount() const { return misc::Vector<int>(m_ColumnCount, m_RowCount); }
    void LoadRow(const core::CSettingsGroup& row, const core::CSettingsGroup& templates);
    void FitCells();
    void ClearTable();
    void SelectRow(int row);
    int GetSelectedRow() const { return m_SelectedRow; }

    const ScrollWidgetPtr& GetScroll() const { return m_Scroll; }
    const std::vector<float>& GetColumnWidths() const { return m_ColumnWidths; }
    const std::vector<float>& GetRowHeights() const { return m_RowHeights; }
    // The back image widget of a cell; null outside the grid or for an empty cell.
    CImageWidget* GetCellBack(int row, int column) const;

protected:
    bool ListChildrenInReach(std::vector<std::size_t>& positions) override;

private:
    struct Cell {
        WidgetPtr widget;
        ImageWidgetPtr back;
        int flex = 0;
        std::wstring backId;
        float width = 0;
        float height = 0;
    };
    struct Measure {
        std::vector<float> widths;
        std::vector<float> heights;
        std::vector<int> flexes;
        int64_t flexSum = 0;  // wide: every column may weigh up to INT_MAX
        float fixedWidth = 0;
    };

    // A title row's cells pass above the others from the start, so that the
    // child list stays in layer order while the rows are added.
    void AddRow(const core::CSettingsGroup& row, const core::CSettingsGroup& templates, bool title);
    // Null for a missing position of a short row or an empty cell.
    const Cell* CellAt(int row, int column) const;
    Measure MeasureCells() const;
    misc::Vector<float> PreferredSize(const Measure& m) const;
    // Whether the last layout covers every row and column: a script's
    // LoadRow adds rows and columns that only the next layout measures.
    bool HasLayout() const;
    float VisibleHeight() const;
    bool ShowsTitle() const;
    void UpdateScroll();
    // Places every row, or after a scroll only the rows that were or are inside.
    void PlaceCells(bool everyRow);
    // Gives a row the offsets of the last placement when it has older ones.
    void EnsurePlaced(int row) const;
    // The body rows that reach into the rectangle at the last placement.
    std::pair<int, int> RowsInside() const;
    // Every row events and drawing reach, ascending and placed; every row
    // without a layout.
    std::vector<int> RowsInReach();
    // Where each cell sits in the child list, and which rows hold a cell
    // whose subtree asked for broadcasts; kept until those may change.
    void UpdateReach();
    void DrawCell(graphics::CRenderer& renderer, int row, int column);
    // The body rows [first, last) that reach into the table's rectangle when
    // scrolled by the value; the others draw no pixel.
    std::pair<int, int> RowsInView(int first, float scroll, float margin) const;
    void DrawPiece(graphics::CRenderer& renderer, int piece, float x, float y, float width, float height) const;
    void SetBack(const Cell& cell, const std::wstring& imageId);
    // Whether the point is in the title band of a titled table.
    bool InTitleBand(const misc::Vector<int>& pos) const;
    // The body rows that reach into the title band.
    std::vector<int> RowsUnderTitle();

    std::vector<std::vector<Cell>> m_Rows;
    std::wstring m_DefaultBackImage;
    int m_ColumnCount = 0;
    int m_RowCount = 0;
    std::vector<float> m_ColumnWidths;
    std::vector<float> m_RowHeights;
    // m_RowTops[r]: the sum of the heights of the rows before r, one more
    // entry for the total.
    std::vector<float> m_RowTops;
    int m_VisibleRows = 0;
    ScrollWidgetPtr m_Scroll;
    bool m_HasTitle = false;
    bool m_SelectionEnabled = false;
    std::wstring m_SelectionBackImage;
    int m_SelectedRow = -1;
    std::array<graphics::CImage, 15> m_LinePieces;
    // The measure FitCells took, for the SetSize it calls.
    const Measure* m_FitMeasure = nullptr;

    float m_PlacedScroll = 0;
    std::uint64_t m_Placement = 0;
    mutable std::vector<std::uint64_t> m_RowPlacement;
    std::pair<int, int> m_InsideRows{0, 0};
    bool m_ReachKnown = false;
    std::uint64_t m_ReachStamp = 0;
    std::vector<std::size_t> m_OtherPositions;
    std::vector<std::vector<std::size_t>> m_RowPositions;
    std::uint64_t m_ListeningVersion = 0;
    std::vector<int> m_ListeningRows;
};

using TableWidgetPtr = boost::intrusive_ptr<CTableWidget>;

}  // namespace vorn::gui
