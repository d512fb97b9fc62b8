/*
 * Builds the table, lays it out and draws it. Load reads the style and the rows, AddRow turns each
 * XML cell into a hidden container over a back image, and FitCells measures every cell to size the
 * table. SetSize turns that measure into column widths and row tops, then UpdateScroll sets the
 * scroll bar and PlaceCells places the rows. Placement is lazy: each placement bumps a counter,
 * and EnsurePlaced moves a row only when its stamp is older. As a result, scrolling moves only the
 * rows inside, plus any row that events, drawing or the getters reach. DoDraw draws the reached
 * cells and the line pieces itself, with the title band clipped apart from the scrolling body.
 */
#include "controls/TableWidget.h"

#include <algorithm>
#include <utility>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Renderer.h"
#include "gui/LayoutBox.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

constexpr int kBackFlags = graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest;
constexpr int kScrollAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
// The lines strip holds this many equal slots.
constexpr int kPieceCount = 15;
// Narrower strips give slots of two pixels or less: all margin, no piece.
constexpr int kMinLinesWidth = 3 * kPieceCount;
// A point routed into the table may round a pixel past its edge.
constexpr float kReachMargin = 2;

// Slot index of each piece in the lines strip, counted from the left, as Load cuts it and DoDraw
// indexes it.
enum Piece {
    TopLeft = 0,
    TopRight,
    BottomLeft,
    BottomRight,
    JunctionLeft,
    JunctionTop,
    JunctionRight,
    JunctionBottom,
    Crossing,
    EdgeTop,
    EdgeBottom,
    EdgeLeft,
    EdgeRight,
    InnerHorizontal,
    InnerVertical
};

// Tests the integer point against the widget's polygon after converting it to float.
bool Contains(const CWidget& widget, const misc::Vector<int>& pos)
{
    return widget.GetPoly().IsContains(misc::Vector<float>(float(pos.X), float(pos.Y)));
}

}  // namespace

CTableWidget::CTableWidget(const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask)
{
    AddFlags(FlagClipDraw);
}

CTableWidget::~CTableWidget() = default;

// Rows can be shorter than m_ColumnCount until Load pads them, and padded or gap cells have no
// widget; both give null. A Cell holds both a widget and a back or neither, so callers use back
// once widget is found.
const CTableWidget::Cell* CTableWidget::CellAt(int row, int column) const
{
    if (row < 0 || row >= m_RowCount || column < 0 || column >= m_ColumnCount) return nullptr;
    const std::vector<Cell>& cells = m_Rows[row];
    if (column >= int(cells.size()) || !cells[column].widget) return nullptr;
    return &cells[column];
}

// Places the row first, so the caller reads offsets for the current scroll even for a row that
// scrolling skipped.
CWidget* CTableWidget::GetCell(int row, int column) const
{
    const Cell* cell = CellAt(row, column);
    if (cell) EnsurePlaced(row);
    return cell ? cell->widget.get() : nullptr;
}

CImageWidget* CTableWidget::GetCellBack(int row, int column) const
{
    const Cell* cell = CellAt(row, column);
    if (cell) EnsurePlaced(row);
    return cell ? cell->back.get() : nullptr;
}

// Per column: the widest preferred width and the largest flex; per row: the tallest preferred
// height. A cell without a layout box counts as zero size. fixedWidth sums only the columns whose
// largest flex is 0.
CTableWidget::Measure CTableWidget::MeasureCells() const
{
    Measure m;
    m.widths.assign(size_t(m_ColumnCount), 0.0f);
    m.heights.assign(size_t(m_RowCount), 0.0f);
    m.flexes.assign(size_t(m_ColumnCount), 0);
    for (int r = 0; r < m_RowCount; ++r)
        for (int c = 0; c < m_ColumnCount; ++c) {
            const Cell* cell = CellAt(r, c);
            if (!cell) continue;
            const LayoutBoxPtr& box = cell->widget->GetLayoutBox();
            const misc::Vector<float> preferred = box ? box->GetPreferredSize() : misc::Vector<float>();
            m.heights[r] = std::max(m.heights[r], preferred.Y);
            m.widths[c] = std::max(m.widths[c], preferred.X);
            // A negative weight counts as a fixed column.
            m.flexes[c] = std::max(m.flexes[c], cell->flex);
        }
    for (int c = 0; c < m_ColumnCount; ++c) {
        m.flexSum += m.flexes[c];
        if (m.flexes[c] == 0) m.fixedWidth += m.widths[c];
    }
    return m;
}

bool CTableWidget::HasLayout() const
{
    return m_ColumnCount > 0 && m_RowCount > 0 && int(m_RowHeights.size()) == m_RowCount &&
           int(m_RowTops.size()) == m_RowCount + 1 && int(m_ColumnWidths.size()) == m_ColumnCount;
}

// With m_VisibleRows in 1..count - 1, only that many leading rows count, the title included;
// otherwise all rows count.
float CTableWidget::VisibleHeight() const
{
    const int rows = m_VisibleRows > 0 && m_VisibleRows < m_RowCount ? m_VisibleRows : m_RowCount;
    float height = 0;
    for (int r = 0; r < rows && r < int(m_RowHeights.size()); ++r) height += m_RowHeights[r];
    return height;
}

// The title is treated apart only while the table can scroll.
bool CTableWidget::ShowsTitle() const
{
    return m_HasTitle && m_VisibleRows > 0 && m_VisibleRows < m_RowCount;
}

misc::Vector<float> CTableWidget::GetPreferredSize() const
{
    return PreferredSize(MeasureCells());
}

// Each flexible column needs the whole flexible width to be flexSum / flex times its widest cell,
// and the largest need wins. Example: flexes 1 and 3 with widest cells 60 and 90 need 4 * 60 = 240
// and 4 * 90 / 3 = 120, so 240, split 60 and 180. Fixed columns and the scroll bar's width are
// added, and the height sums the shown rows.
misc::Vector<float> CTableWidget::PreferredSize(const Measure& m) const
{
    float flexible = 0;
    for (int c = 0; c < m_ColumnCount; ++c)
        if (m.flexes[c] > 0) flexible = std::max(flexible, float(m.flexSum) * m.widths[c] / float(m.flexes[c]));
    const float bar = m_Scroll ? m_Scroll->GetSize().X : 0;
    const int rows = m_VisibleRows > 0 && m_VisibleRows < m_RowCount ? m_VisibleRows : m_RowCount;
    float height = 0;
    for (int r = 0; r < rows; ++r) height += m.heights[r];
    return misc::Vector<float>(flexible + m.fixedWidth + bar, height);
}

void CTableWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    // Within FitCells the measure it already took is reused instead of measuring every cell again.
    Measure m = m_FitMeasure ? *m_FitMeasure : MeasureCells();
    for (int c = 0; c < m_ColumnCount; ++c)
        if (m.flexes[c] > 0) m.widths[c] = (m_Size.X - m.fixedWidth) * float(m.flexes[c]) / float(m.flexSum);
    m_ColumnWidths = m.widths;
    m_RowHeights = m.heights;
    // m_RowTops gets m_RowCount + 1 entries, the last being the total height, as HasLayout checks.
    m_RowTops.assign(1, 0.0f);
    for (float h : m_RowHeights) m_RowTops.push_back(m_RowTops.back() + h);
    for (int r = 0; r < m_RowCount; ++r)
        for (int c = 0; c < int(m_Rows[r].size()) && c < m_ColumnCount; ++c) {
            Cell& cell = m_Rows[r][c];
            cell.width = m_ColumnWidths[c];
            cell.height = m_RowHeights[r];
            // Empty cells still record the size but have no widgets to resize.
            if (!cell.widget) continue;
            cell.widget->SetSize(cell.width, cell.height);
            cell.back->SetSize(cell.width, cell.height);
        }
    UpdateScroll();
}

void CTableWidget::FitCells()
{
    // One measure of every cell serves both the size and the columns.
    const Measure m = MeasureCells();
    const misc::Vector<float> preferred = PreferredSize(m);
    // Points at the local measure only for the SetSize call, then is cleared so that later SetSize
    // calls measure afresh.
    m_FitMeasure = &m;
    SetSize(preferred.X, preferred.Y);
    m_FitMeasure = nullptr;
}

void CTableWidget::UpdateScroll()
{
    if (!HasLayout()) return;
    if (m_Scroll) {
        // Example: ten rows of 20 with a title and four shown give a range of 180, a page of 60
        // and a wheel step of 12; the bar starts below the title and is as tall as the rest.
        if (m_VisibleRows > 0 && m_VisibleRows < m_RowCount) {
            const float title = m_HasTitle ? m_RowHeights[0] : 0;
            float total = 0;
            for (float h : m_RowHeights) total += h;
            const float page = VisibleHeight() - title;
            total -= title;
            m_Scroll->RemFlags(FlagHidden | FlagDisabled);
            m_Scroll->SetMaxValue(total);
            m_Scroll->SetPageSize(page);
            m_Scroll->SetWheelFactor(page * 0.2f);
            const float bar = m_Scroll->GetSize().X;
            m_Scroll->SetOffset(m_Size.X - bar, title);
            m_Scroll->SetSize(bar, m_Size.Y - title);
        } else {
            m_Scroll->SetMaxValue(0);
            m_Scroll->SetPageSize(0);
            m_Scroll->AddFlags(FlagHidden | FlagDisabled);
        }
    }
    // Every row is placed again, since sizes or the scroll range may have moved it.
    PlaceCells(true);
}

void CTableWidget::PlaceCells(bool everyRow)
{
    if (!HasLayout()) return;
    // The scroll value is fixed here, so that later lazy placements use the same offset.
    m_PlacedScroll = m_Scroll ? m_Scroll->GetValue() : 0;
    // Starts a new generation: every row's stamp is now older, so EnsurePlaced moves each row on
    // demand. Rows added since the last placement get stamp 0, which is also older.
    ++m_Placement;
    m_RowPlacement.resize(size_t(m_RowCount), 0);
    const std::pair<int, int> before = m_InsideRows;
    m_InsideRows = RowsInside();
    if (everyRow) {
        for (int r = 0; r < m_RowCount; ++r) EnsurePlaced(r);
        return;
    }
    // Rows that were inside move out, so a row left unplaced never lies inside.
    for (int r = before.first; r < before.second && r < m_RowCount; ++r) EnsurePlaced(r);
    for (int r = m_InsideRows.first; r < m_InsideRows.second; ++r) EnsurePlaced(r);
    // The title row's place does not depend on the scroll.
    if (m_HasTitle) EnsurePlaced(0);
}

void CTableWidget::EnsurePlaced(int row) const
{
    // Const because only the mutable stamps and the cells' offsets change; an unknown row index or
    // a current stamp returns at once.
    if (!HasLayout() || row < 0 || row >= int(m_RowPlacement.size()) || m_RowPlacement[row] == m_Placement) return;
    m_RowPlacement[row] = m_Placement;
    // The title row stays at y = 0; body rows shift up by the scroll value of the last placement.
    const float y = row == 0 && m_HasTitle ? 0 : m_RowTops[row] - m_PlacedScroll;
    float x = 0;
    for (int c = 0; c < m_ColumnCount; ++c) {
        if (const Cell* cell = CellAt(row, c)) {
            cell->widget->SetOffset(x, y);
            cell->back->SetOffset(x, y);
        }
        // Empty cells still take their column's width.
        x += m_ColumnWidths[c];
    }
}

std::pair<int, int> CTableWidget::RowsInside() const
{
    // Skips the title row, which PlaceCells places apart.
    return RowsInView(m_HasTitle ? 1 : 0, m_PlacedScroll, kReachMargin);
}

void CTableWidget::UpdateReach()
{
    // The first cache, rebuilt when the child list stamp changes, maps each child position to its
    // row. Children that are not cells, such as the scroll bar, go to m_OtherPositions.
    if (!m_ReachKnown || m_ReachStamp != GetChildListStamp()) {
        std::vector<std::pair<const CBaseWidget*, int>> rowOf;
        for (int r = 0; r < m_RowCount; ++r)
            for (const Cell& cell : m_Rows[r])
                if (cell.widget) {
                    rowOf.emplace_back(cell.widget.get(), r);
                    rowOf.emplace_back(cell.back.get(), r);
                }
        std::sort(rowOf.begin(), rowOf.end());
        m_OtherPositions.clear();
        m_RowPositions.assign(size_t(m_RowCount), {});
        for (size_t i = 0; i < m_Children.size(); ++i) {
            const CBaseWidget* child = m_Children[i].get();
            // Rows are never negative, so (child, 0) finds the first pair for that child, if there
            // is one.
            const auto found = std::lower_bound(rowOf.begin(), rowOf.end(), std::make_pair(child, 0));
            if (found == rowOf.end() || found->first != child) {
                m_OtherPositions.push_back(i);
            } else {
                m_RowPositions[size_t(found->second)].push_back(i);
            }
        }
        m_ReachStamp = GetChildListStamp();
    }
    // The second cache, rebuilt when ChildListsVersion changes, lists the rows with a cell whose
    // widget or back has a non-zero children broadcast mask; these rows are always reached.
    if (!m_ReachKnown || m_ListeningVersion != ChildListsVersion()) {
        m_ListeningRows.clear();
        for (int r = 0; r < m_RowCount; ++r)
            for (const Cell& cell : m_Rows[r])
                if (cell.widget &&
                    (cell.widget->GetChildrenBroadcastMask() | cell.back->GetChildrenBroadcastMask()) != 0) {
                    m_ListeningRows.push_back(r);
                    // One listening cell is enough, and the break lists each row once.
                    break;
                }
        m_ListeningVersion = ChildListsVersion();
    }
    // ClearTable and AddRow reset this flag, forcing both caches to be rebuilt.
    m_ReachKnown = true;
}

std::vector<int> CTableWidget::RowsInReach()
{
    std::vector<int> rows;
    // Without a layout there are no row tops to test, so every row is reached.
    if (!HasLayout()) {
        for (int r = 0; r < m_RowCount; ++r) rows.push_back(r);
        return rows;
    }
    UpdateReach();
    rows = m_ListeningRows;
    if (m_HasTitle) rows.push_back(0);
    for (int r = m_InsideRows.first; r < m_InsideRows.second; ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    // The title row can also be listening or inside, so duplicates are dropped.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Each reached row gets current offsets before the hit pass or drawing uses it.
    for (int r : rows) EnsurePlaced(r);
    return rows;
}

bool CTableWidget::ListChildrenInReach(std::vector<std::size_t>& positions)
{
    // Returns false with positions untouched when there is no layout.
    if (!HasLayout()) return false;
    const std::vector<int> rows = RowsInReach();
    positions = m_OtherPositions;
    for (int r : rows) positions.insert(positions.end(), m_RowPositions[r].begin(), m_RowPositions[r].end());
    // Sorted so that the positions follow the child list order.
    std::sort(positions.begin(), positions.end());
    return true;
}

void CTableWidget::ClearTable()
{
    // Focus is dropped first, because it may sit in a cell that is about to be removed.
    if (m_RowCount > 0 && m_ColumnCount > 0) SetChildFocused(nullptr);
    for (const std::vector<Cell>& row : m_Rows)
        for (const Cell& cell : row) {
            if (cell.back) RemoveWidget(cell.back.get());
            if (cell.widget) RemoveWidget(cell.widget.get());
        }
    m_Rows.clear();
    m_RowCount = 0;
    m_ColumnCount = 0;
    m_SelectedRow = -1;
    // The size vectors stay as they are, but HasLayout fails anyway with zero counts; the scroll
    // bar stays a child.
    m_ReachKnown = false;
}

void CTableWidget::SetBack(const Cell& cell, const std::wstring& imageId)
{
    // The flags are set again after each image change, as AddRow does for the images it creates.
    cell.back->SetImage(imageId);
    cell.back->GetImage().SetFlags(kBackFlags);
}

void CTableWidget::SelectRow(int row)
{
    // An index out of range, the current row and the title row are ignored, and no notice is sent
    // for them.
    if (row < 0 || row >= m_RowCount || row == m_SelectedRow || (m_HasTitle && row == 0)) return;
    for (int c = 0; c < m_ColumnCount; ++c) {
        // Restores each old cell's own back; with no selection, CellAt(-1, c) is null.
        if (const Cell* old = CellAt(m_SelectedRow, c)) SetBack(*old, old->backId);
        if (const Cell* cell = CellAt(row, c)) SetBack(*cell, m_SelectionBackImage);
    }
    m_SelectedRow = row;
    OnRowSelected();
}

void CTableWidget::OnRowSelected()
{
    SendToParent(*this, L"row_selected");
}

void CTableWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    CWidget::OnChildAction(action, sender);
    // Only the rows that were or are inside move.
    if (action == L"value_changed" && sender && sender == m_Scroll.get()) PlaceCells(false);
}

bool CTableWidget::InTitleBand(const misc::Vector<int>& pos) const
{
    // pos.Y is compared with 0 and the title height, so it is relative to the table's top;
    // HasLayout guards m_RowHeights[0].
    return m_HasTitle && HasLayout() && pos.Y >= 0 && float(pos.Y) < m_RowHeights[0];
}

std::vector<int> CTableWidget::RowsUnderTitle()
{
    std::vector<int> rows;
    // Each row is judged by its first non-empty cell, whose top is the row's placed y. The r > 0
    // test leaves out the title row, and a row with no cell is never listed.
    for (int r : RowsInReach())
        for (int c = 0; c < m_ColumnCount && r > 0; ++c)
            if (const Cell* cell = CellAt(r, c)) {
                const float top = cell->widget->GetOffset().Y;
                // Tests whether [top, top + height) overlaps [0, title height).
                if (top < m_RowHeights[0] && top + cell->height > 0) rows.push_back(r);
                break;
            }
    return rows;
}

namespace {

// Takes the body cells beneath the title band out of the hit pass while an
// event in the band is routed.
class BandGuard {
public:
    // Disables each cell for the guard's lifetime; the destructor enables them again on any exit,
    // exceptions included.
    explicit BandGuard(std::vector<CWidget*> cells) : m_Cells(std::move(cells))
    {
        for (CWidget* cell : m_Cells) cell->AddFlags(CBaseWidget::FlagDisabled);
    }
    ~BandGuard()
    {
        for (CWidget* cell : m_Cells) cell->RemFlags(CBaseWidget::FlagDisabled);
    }
    BandGuard(const BandGuard&) = delete;
    BandGuard& operator=(const BandGuard&) = delete;

private:
    std::vector<CWidget*> m_Cells;
};

}  // namespace

bool CTableWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // In the title band, body cells scrolled beneath it are taken out of the hit pass, so the
    // press reaches the title cells.
    const bool band = InTitleBand(pos);
    std::vector<CWidget*> covered;
    if (band)
        for (int r : RowsUnderTitle())
            for (int c = 0; c < m_ColumnCount; ++c)
                if (const Cell* cell = CellAt(r, c)) {
                    covered.push_back(cell->widget.get());
                    covered.push_back(cell->back.get());
                }
    // Selection happens before the children see the press. The first cell under the point in each
    // reached row selects that row, and SelectRow skips the title row.
    if (m_SelectionEnabled && !band)
        for (int r : RowsInReach())
            for (int c = 0; c < m_ColumnCount; ++c)
                if (const Cell* cell = CellAt(r, c); cell && Contains(*cell->widget, pos)) {
                    SelectRow(r);
                    break;
                }
    // Constructed here, so the cells stay disabled exactly while the base class routes the event.
    const BandGuard guard(covered);
    return CWidget::OnMouseDown(pos, button, modifiers, broadcast);
}

bool CTableWidget::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const bool band = InTitleBand(pos);
    std::vector<CWidget*> covered;
    if (band)
        for (int r : RowsUnderTitle())
            for (int c = 0; c < m_ColumnCount; ++c)
                if (const Cell* cell = CellAt(r, c)) {
                    covered.push_back(cell->widget.get());
                    covered.push_back(cell->back.get());
                }
    // Each body cell under the point sends one notice, and the loop condition skips the title row
    // of a titled table.
    if (!band)
        for (int r : RowsInReach())
            for (int c = 0; c < m_ColumnCount && (r > 0 || !m_HasTitle); ++c)
                if (const Cell* cell = CellAt(r, c); cell && Contains(*cell->widget, pos))
                    SendToParent(*this, L"table_double_click");
    const BandGuard guard(covered);
    return CWidget::OnDoubleClick(pos, modifiers, broadcast);
}

bool CTableWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    // Children get the wheel first; otherwise the scroll bar takes it. The wheel counts as handled
    // whenever a bar exists, even a hidden one.
    if (CWidget::OnMouseWheel(pos, delta, modifiers, broadcast)) return true;
    if (!m_Scroll) return false;
    m_Scroll->OnMouseWheel(pos, delta, modifiers, broadcast);
    return true;
}

void CTableWidget::DrawCell(graphics::CRenderer& renderer, int row, int column)
{
    const Cell* cell = CellAt(row, column);
    if (!cell) return;
    // The back is drawn first, so the cell's content lies over it.
    cell->back->Draw(renderer);
    cell->widget->Draw(renderer);
}

std::pair<int, int> CTableWidget::RowsInView(int first, float scroll, float margin) const
{
    // Searches the tops of rows first..m_RowCount - 1, and the upper bound also sees the total.
    // from is the row holding y = scroll - margin, and to is the first row starting at or below
    // scroll + height + margin; both are clamped to first. Example: rows of 20, scroll 25, height
    // 50 and margin 2 put 23 in row 1 and 77 before row 4, giving rows 1 to 3.
    const auto begin = m_RowTops.begin() + first;
    const auto end = m_RowTops.begin() + m_RowCount;
    // Row r spans [top r, top r+1) shifted by -scroll.
    const int from = int(std::upper_bound(begin, end + 1, scroll - margin) - m_RowTops.begin()) - 1;
    const int to = int(std::lower_bound(begin, end, scroll + m_Size.Y + margin) - m_RowTops.begin());
    return {std::max(first, from), std::max(first, to)};
}

void CTableWidget::DrawPiece(graphics::CRenderer& renderer, int piece, float x, float y, float width,
                             float height) const
{
    const graphics::CImage& image = m_LinePieces[piece];
    // A missing texture, as left by a strip that is too narrow, draws nothing.
    if (!image.GetTexture()) return;
    image.Draw(renderer, misc::Rect<float>(x, y, width, height));
}

void CTableWidget::DoDraw(graphics::CRenderer& renderer)
{
    CWidget::DoDraw(renderer);
    if (!HasLayout()) return;
    // Every piece has the same slot size, so the first piece's source rectangle gives the line
    // thicknesses pw and ph.
    const misc::Vector<int> source = m_LinePieces[0].GetTextureSize();
    const misc::Rect<int> pieceRect = m_LinePieces[0].GetSourceRect();
    const float pw = float(pieceRect.Width), ph = float(pieceRect.Height);
    const bool lines = m_LinePieces[0].GetTexture() && source.X > 0;
    float W = 0;
    for (float w : m_ColumnWidths) W += w;
    const float H = m_RowTops.back();
    const float V = VisibleHeight();
    // The lines follow the scroll only while the bar is enabled.
    const float s = m_Scroll && !m_Scroll->HasFlags(FlagDisabled) ? -m_Scroll->GetValue() : 0;
    std::vector<float> X;
    float columnSum = 0;
    for (int k = 0; k + 1 < m_ColumnCount; ++k) {
        columnSum += m_ColumnWidths[k];
        // Vertical lines are centred on the inner column boundaries, so there are column count - 1
        // of them.
        X.push_back(columnSum - pw / 2);
    }
    // The inner row boundary k lies between rows k and k + 1.
    const auto Y = [&](size_t k) { return s - ph / 2 + m_RowTops[k + 1]; };
    const bool title = ShowsTitle();
    int first = 0;
    // The title and its lines are drawn unscrolled; the clip then keeps the body between the
    // title's bottom and the visible height.
    if (title) {
        const float h0 = m_RowHeights[0];
        EnsurePlaced(0);
        for (int c = 0; c < m_ColumnCount; ++c) DrawCell(renderer, 0, c);
        if (lines) {
            DrawPiece(renderer, EdgeTop, 0, 0, W, ph);
            DrawPiece(renderer, EdgeLeft, 0, 0, pw, V);
            DrawPiece(renderer, EdgeRight, W - pw, 0, pw, V);
            DrawPiece(renderer, InnerHorizontal, 0, h0 - ph / 2, W, ph);
            for (float x : X) {
                DrawPiece(renderer, InnerVertical, x, 0, pw, h0);
                DrawPiece(renderer, Crossing, x, h0 - ph / 2, pw, ph);
            }
            DrawPiece(renderer, JunctionLeft, 0, h0 - ph / 2, pw, ph);
            DrawPiece(renderer, JunctionRight, W - pw, h0 - ph / 2, pw, ph);
        }
        renderer.PushState();
        renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(0, h0, W, V - h0)));
        first = 1;
    }
    // Rows and row lines wholly outside the rectangle would draw nothing.
    const float scroll = m_Scroll ? m_Scroll->GetValue() : 0;
    const std::pair<int, int> body = RowsInView(first, scroll, 1);
    // Bottom row first, so an upper row draws over the row below it where they overlap.
    for (int r = body.second - 1; r >= body.first; --r) {
        EnsurePlaced(r);
        for (int c = 0; c < m_ColumnCount; ++c) DrawCell(renderer, r, c);
    }
    if (lines) {
        // Boundary k is the bottom of row k. The rows in view, widened by a line's height, bound
        // which boundaries are drawn, with one more at each end, clamped to the m_RowCount - 1
        // inner boundaries.
        const std::pair<int, int> boundaries = RowsInView(0, -s, ph + 1);
        const size_t yFrom = size_t(std::max(0, boundaries.first - 1));
        const size_t yTo = std::min(size_t(m_RowCount - 1), size_t(boundaries.second + 1));
        for (size_t k = yFrom; k < yTo; ++k) DrawPiece(renderer, InnerHorizontal, 0, Y(k), W, ph);
        // Inner verticals run the whole table height H from the scrolled top.
        for (float x : X) DrawPiece(renderer, InnerVertical, x, s, pw, H);
        for (size_t k = yFrom; k < yTo; ++k)
            for (float x : X) DrawPiece(renderer, Crossing, x, Y(k), pw, ph);
        // The frame comes after the inner lines and the corners come last, so each lies on top;
        // with a title, these pieces are clipped to the body.
        DrawPiece(renderer, EdgeTop, 0, 0, W, ph);
        DrawPiece(renderer, EdgeBottom, 0, V - ph, W, ph);
        DrawPiece(renderer, EdgeLeft, 0, 0, pw, V);
        DrawPiece(renderer, EdgeRight, W - pw, 0, pw, V);
        for (float x : X) {
            DrawPiece(renderer, JunctionTop, x, 0, pw, ph);
            DrawPiece(renderer, JunctionBottom, x, V - ph, pw, ph);
        }
        for (size_t k = yFrom; k < yTo; ++k) {
            DrawPiece(renderer, JunctionLeft, 0, Y(k), pw, ph);
            DrawPiece(renderer, JunctionRight, W - pw, Y(k), pw, ph);
        }
        DrawPiece(renderer, TopLeft, 0, 0, pw, ph);
        DrawPiece(renderer, TopRight, W - pw, 0, pw, ph);
        DrawPiece(renderer, BottomRight, W - pw, V - ph, pw, ph);
        DrawPiece(renderer, BottomLeft, 0, V - ph, pw, ph);
    }
    // Restores the state pushed for the title clip.
    if (title) renderer.PopState();
}

void CTableWidget::LoadRow(const core::CSettingsGroup& row, const core::CSettingsGroup& templates)
{
    // Adds a body row only; the row stays unpadded and unmeasured until the next layout.
    AddRow(row, templates, false);
}

void CTableWidget::AddRow(const core::CSettingsGroup& row, const core::CSettingsGroup& templates, bool title)
{
    std::vector<Cell> cells;
    bool started = false;
    int count = 0;
    for (const core::SettingsGroupPtr& child : row.GetChildren()) {
        // Children before the first cell are skipped. From there on each child takes a column, and
        // any non-cell child leaves an empty cell. Example: label, cell, gap, cell gives three
        // columns with the middle one empty.
        if (!started && child->GetId() != L"cell") continue;
        started = true;
        ++count;
        if (child->GetId() != L"cell") {
            cells.emplace_back();
            continue;
        }
        Cell cell;
        cell.widget = new CWidget(std::wstring(), 0, 0);
        cell.widget->Load(*child, templates);
        cell.widget->AddFlags(FlagHidden);
        cell.backId = child->GetValue(L"back_image");
        // A cell without back_image uses the template's default, and backId is what SelectRow
        // restores.
        if (cell.backId.empty()) cell.backId = m_DefaultBackImage;
        cell.back = new CImageWidget(cell.backId, std::wstring(), 0, 0);
        cell.back->AddFlags(FlagHidden);
        cell.back->GetImage().SetFlags(kBackFlags);
        try {
            child->GetInt(L"flex", cell.flex);
        } catch (const core::BadCast& e) {
            // Parse errors are rethrown with the cell's path.
            CWidgetLoadPath::RethrowBadCast(e, *child, *this);
        }
        if (title) {
            cell.widget->SetLayer(LayerAlwaysOnTop);
            cell.back->SetLayer(LayerAlwaysOnTop);
        }
        // The back is added before the widget, so the widget follows its back in the child list.
        AddWidget(cell.back);
        AddWidget(cell.widget);
        cells.push_back(std::move(cell));
    }
    m_Rows.push_back(std::move(cells));
    ++m_RowCount;
    m_ReachKnown = false;
    // count includes trailing non-cell children.
    m_ColumnCount = std::max(m_ColumnCount, count);
}

void CTableWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // A refused path leaves the table as it was.
    if (path.IsRefused()) return;
    ClearTable();
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"table_template");
    try {
        style->GetString(L"default_back_image", m_DefaultBackImage);
        if (style->IsValue(L"lines_image")) {
            const graphics::CImage strip(style->GetValue(L"lines_image"));
            const misc::Vector<int> size = strip.GetTextureSize();
            // Cuts the strip into 15 equal slots, each trimmed by a pixel at either side. Example:
            // a 150 pixel strip gives slots of 10, so piece 3 starts at x = 31 and is 8 wide.
            // Below kMinLinesWidth every piece is an empty image and no line is drawn.
            const int w = size.X / kPieceCount;
            for (int k = 0; k < kPieceCount; ++k) {
                m_LinePieces[k] = size.X >= kMinLinesWidth ? strip : graphics::CImage();
                if (size.X >= kMinLinesWidth)
                    m_LinePieces[k].SetSourceRect(misc::Rect<int>(1 + k * w, 0, w - 2, size.Y));
            }
        }
        element.GetInt(L"table_height", m_VisibleRows);
        m_HasTitle = element.GetValue(L"has_title") == L"true";
        m_SelectionEnabled = element.GetValue(L"enable_selection") == L"true";
        element.GetString(L"selection_back", m_SelectionBackImage);
        // The element's selection_back wins over the template default.
        if (m_SelectionBackImage.empty()) m_SelectionBackImage = style->GetValue(L"default_selection_back");

        if (!style->GetValue(L"scroll_template").empty()) {
            // A previous bar is removed before a new one takes its place.
            if (m_Scroll) RemoveWidget(m_Scroll.get());
            m_Scroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                         true, std::wstring(), 0, 0);
            m_Scroll->Load(*style, templates);
            m_Scroll->AddFlags(FlagHidden | FlagDisabled);
            m_Scroll->SetButtonStep(35);
        }

        const core::SettingsGroupPtr rows = element.GetChild(L"rows");
        for (const core::SettingsGroupPtr& row : rows->GetChildren()) {
            if (row->GetId() != L"row") continue;
            // Only the first row element becomes the title, and only when has_title is true.
            AddRow(*row, templates, m_HasTitle && m_RowCount == 0);
        }
        // Pads short rows with empty cells, so every row spans all the columns.
        for (std::vector<Cell>& row : m_Rows) row.resize(size_t(m_ColumnCount));
        // Sizes the table to fit before the scroll bar is added as a child.
        FitCells();
        if (m_Scroll) {
            m_Scroll->SetValue(0);
            m_Scroll->SetAnchors(kScrollAnchors);
            m_Scroll->SetOffset(m_Size.X - m_Scroll->GetSize().X, 0);
            m_Scroll->SetSize(0, m_Size.Y);
            // Added after the cells; UpdateScroll then shows or hides the bar and places the rows
            // again.
            AddWidget(m_Scroll);
            UpdateScroll();
        }
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // The base load runs last, after the table is built.
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
