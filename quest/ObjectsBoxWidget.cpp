/*
 * Draws the objects box as a row of equal cells and maps mouse positions to items. Load takes the
 * cell height from the widget's height and the cell width from its width divided by the visible
 * cell count. The mouse handlers turn x into a cell index, store it as the over or selected index
 * and notify the parent with "mouse_over" or "object_selected", so the parent can then read
 * GetOverObject or GetSelectedObject. Indices, not objects, are stored, so they are resolved
 * against the box when read and give null once the box has shrunk below them.
 */
#include "quest/ObjectsBoxWidget.h"

#include <cmath>

#include "core/BadCast.h"
#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"
#include "gui/WidgetFactory.h"
#include "gui/WidgetLoadPath.h"

namespace hobe {

using vorn::graphics::CRenderer;
using vorn::misc::Vector;

CObjectsBoxWidget::CObjectsBoxWidget() : CWidget(L"", 0, 0) {}

vorn::gui::CWidget* CObjectsBoxWidget::Create()
{
    return new CObjectsBoxWidget;
}

int CObjectsBoxWidget::ItemIndexAt(const Vector<int>& pos) const
{
    // A zero or non-finite cell width has no cells (and x / width no integer).
    if (!(m_CellWidth > 0) || !std::isfinite(m_CellWidth)) return -1;
    // E.g. cell width 40 and x 95 give 2.375, truncated to cell 2, which is returned only when the
    // box holds three or more items, else -1. Callers check m_Box before calling.
    const int cell = vorn::misc::TruncateToInt(pos.X / m_CellWidth);
    return cell >= 0 && m_Box->EnumObjects() > unsigned(cell) ? cell : -1;
}

bool CObjectsBoxWidget::OnMouseMove(const Vector<int>& pos, int, bool)
{
    if (!m_Box || pos.X > m_Size.X || pos.Y > m_Size.Y) return false;
    // -1 is stored for a position past the last item, so GetOverObject then gives null.
    m_OverIndex = ItemIndexAt(pos);
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"mouse_over", this);
    return true;
}

bool CObjectsBoxWidget::OnMouseDown(const Vector<int>& pos, int, int, bool)
{
    if (!m_Box || pos.X > m_Size.X || pos.Y > m_Size.Y) return false;
    m_SelectedIndex = ItemIndexAt(pos);
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"object_selected", this);
    return true;
}

void CObjectsBoxWidget::Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates)
{
    const vorn::gui::CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    CWidget::Load(element, templates);
    // Read after the base Load has set m_Size, so the cell height follows the loaded height.
    m_CellHeight = m_Size.Y;
    if (element.IsValue(L"visible_cells_count")) {
        int count = 0;
        try {
            element.GetInt(L"visible_cells_count", count);
        } catch (const vorn::core::BadCast& e) {
            vorn::gui::CWidgetLoadPath::RethrowBadCast(e, element, *this);
        }
        // Clamping keeps the division below from ever being by zero or a negative count.
        if (count < 1) {
            vorn::core::GetGuiLog().LogFormat(vorn::core::CLogClient::Warning,
                                              L"Objects box \"%s\": visible_cells_count %d is below 1; 1 cell shown",
                                              GetId().c_str(), count);
            count = 1;
        }
        m_VisibleCells = count;
    }
    // E.g. width 400 with 5 visible cells gives cells 80 wide.
    m_CellWidth = m_Size.X / m_VisibleCells;
}

void CObjectsBoxWidget::DoDraw(CRenderer& renderer)
{
    CBaseWidget::DoDraw(renderer);
    if (!m_Box) return;
    // Holds a counted reference to the box for the length of the loop.
    const CObjectsBox::Ptr box = m_Box;
    int cell = 0;
    // Only the first m_VisibleCells items are drawn; an item with no state still takes its cell,
    // left empty.
    for (auto items = box->GetObjects(); !items.IsEnd() && cell < m_VisibleCells; items.Next(), ++cell) {
        const CBaseSceneObject::Ptr& state = items.Get().InventState;
        if (!state) continue;
        const Vector<float> pos = state->GetPos();
        CRenderer::StateGuard guard(renderer);
        // Moves the state's own position to its cell's centre; e.g. cell 2, width 80, height 60
        // and a state at (10, 5) translate by (191, 25). The guard restores the renderer after
        // each item.
        renderer.ApplyMatrix(vorn::misc::MatrixTranslation(cell * m_CellWidth + m_CellWidth / 2 - pos.X + 1,
                                                           m_CellHeight / 2 - pos.Y));
        state->DrawGame(renderer);
    }
}

CBaseSceneObject::Ptr CObjectsBoxWidget::ObjectAt(int index) const
{
    // A negative index (no item under the mouse) or no box gives null.
    const BoxItem* item = m_Box && index >= 0 ? m_Box->GetObject(unsigned(index)) : nullptr;
    return item ? item->Item : nullptr;
}

CBaseSceneObject::Ptr CObjectsBoxWidget::GetOverObject() const
{
    return ObjectAt(m_OverIndex);
}

CBaseSceneObject::Ptr CObjectsBoxWidget::GetSelectedObject() const
{
    return ObjectAt(m_SelectedIndex);
}

}  // namespace hobe
