#pragma once
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "gui/BaseWidget.h"
#include "gui/Insets.h"

namespace vorn::gui {

// One item of box layout. A loaded widget's box stands for the widget in its
// parent's box and lays out the widget's own children; an ownerless box (from
// "hbox", "vbox" or "spacer") only groups items. Passes: Measure (bottom-up
// preferred sizes, on request), Arrange (top-down lengths, on every SetSize of
// a widget) and Place (top-down offsets).
class CBaseWidget::CLayoutBox {
public:
    enum Pack { PackStart = 0, PackCenter = 1, PackEnd = 2 };
    enum Align { AlignStretch = 0, AlignStart = 1, AlignCenter = 2, AlignEnd = 3 };

    CLayoutBox(CBaseWidget* owner, bool horizontal);

    // Reads the box keys of the element, then makes its child widgets (added
    // to the widget) and boxes, appending their boxes to the items.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates, CBaseWidget* widget);

    // The minimum only grows; a box smaller than it is resized.
    void SetMinSize(float width, float height);
    void SetSize(float width, float height);
    void Arrange();
    void Place(float x, float y, bool root);
    void Measure();
    // What Measure would give, changing nothing.
    misc::Vector<float> GetPreferredSize() const;
    // Removes the item here and from every box nested in this one.
    void RemoveItem(const LayoutBoxPtr& item);

    void AddItem(const LayoutBoxPtr& item);
    const std::vector<LayoutBoxPtr>& GetItems() const { return m_Items; }
    CBaseWidget* GetOwner() const { return m_Owner; }
    // The stored size; a box with an owner mirrors the owner's at every pass.
    const misc::Vector<float>& GetSize() const { return m_Size; }
    const misc::Vector<float>& GetMinSize() const { return m_MinSize; }
    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
    bool IsAbsolute() const { return m_Absolute; }
    void SetAbsolute(bool absolute) { m_Absolute = absolute; }
    int GetPack() const { return m_Pack; }
    void SetPack(int pack) { m_Pack = pack; }
    int GetAlign() const { return m_Align; }
    void SetAlign(int align) { m_Align = align; }
    unsigned GetFlex() const { return m_Flex; }
    void SetFlex(unsigned flex) { m_Flex = flex; }
    const Insets<float>& GetInsets() const { return m_Insets; }
    void SetInsets(const Insets<float>& insets) { m_Insets = insets; }

private:
    friend class CBaseWidget;

    void Sync();
    // The owner's size when there is one, else the stored size.
    misc::Vector<float> CurrentSize() const;
    Insets<float> CurrentInsets() const;
    float Main(const misc::Vector<float>& v) const { return m_Horizontal ? v.X : v.Y; }
    float Cross(const misc::Vector<float>& v) const { return m_Horizontal ? v.Y : v.X; }
    misc::Vector<float> FromAxes(float main, float cross) const;
    void Detach();

    CBaseWidget* m_Owner;
    std::vector<LayoutBoxPtr> m_Items;
    misc::Vector<float> m_Size;
    misc::Vector<float> m_MinSize;
    bool m_Horizontal;
    bool m_Absolute = false;
    int m_Pack = PackStart;
    int m_Align = AlignStretch;
    unsigned m_Flex = 0;
    Insets<float> m_Insets;
};

}  // namespace vorn::gui
