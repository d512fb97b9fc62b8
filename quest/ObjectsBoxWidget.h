#pragma once
#include <string>

#include "gui/Widget.h"
#include "quest/ObjectsBox.h"

namespace hobe {

// Shows an objects box as a horizontal strip of equal cells, the first item
// in the leftmost cell, and tells its parent which cell the mouse is over
// ("mouse_over") and which was pressed ("object_selected"); what happens to
// the items is up to the scripts. It keeps the box it shows alive.
class CObjectsBoxWidget : public vorn::gui::CWidget {
public:
    // Layer 0 and no broadcasts: the mouse reaches it in the hit pass only.
    CObjectsBoxWidget();
    // The widget factory's creator.
    static vorn::gui::CWidget* Create();

    // Over the cell under the point: its item index, or -1 past the items or
    // without a cell width; false (nothing changed, nothing sent) without a
    // box or beyond the right or bottom edge.
    bool OnMouseMove(const vorn::misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // As the move, for the selected index; any button selects.
    bool OnMouseDown(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // The common keys, then "visible_cells_count" (below 1 becomes 1, with a
    // warning); the cell sizes are fixed here from the widget's size.
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;
    // The items of the visible cells, each centred one unit right of its cell's centre.
    void DoDraw(vorn::graphics::CRenderer& renderer) override;

    void SetObjectsBox(CObjectsBox* box) { m_Box = box; }
    CObjectsBox* GetObjectsBox() const { return m_Box.get(); }
    // The objects of the items now at the over and selected indices; null
    // without a box or item there.
    CBaseSceneObject::Ptr GetOverObject() const;
    CBaseSceneObject::Ptr GetSelectedObject() const;

    int GetVisibleCellsCount() const { return m_VisibleCells; }
    float GetCellWidth() const { return m_CellWidth; }
    float GetCellHeight() const { return m_CellHeight; }
    int GetOverIndex() const { return m_OverIndex; }
    int GetSelectedIndex() const { return m_SelectedIndex; }

private:
    // The item index under a point inside the widget, or -1.
    int ItemIndexAt(const vorn::misc::Vector<int>& pos) const;
    CBaseSceneObject::Ptr ObjectAt(int index) const;

    CObjectsBox::Ptr m_Box;
    float m_CellWidth = 0;
    float m_CellHeight = 0;
    int m_VisibleCells = 1;
    int m_SelectedIndex = -1;
    int m_OverIndex = -1;
};

}  // namespace hobe
