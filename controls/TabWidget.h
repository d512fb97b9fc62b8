#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {

// A row (or, with "alignment_left", a column) of tab buttons with one content
// panel per tab over a shared background. One panel is shown at a time; its
// tab button is drawn disabled and in front of the others, and the parent is
// told "panel_selected". Tabs and panels come only from XML.
class CTabWidget : public CWidget {
public:
    CTabWidget(const std::wstring& id, unsigned layer, int broadcastMask);

    misc::Vector<float> GetPreferredSize() const override;
    // Passes every action on; a tab button's "pressed" shows its panel.
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    // Style from the "tab_template", tabs from the element's "tabs" group.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Sends "panel_selected" to the parent.
    virtual void OnPanelSelected();

    unsigned EnumPanels() const { return static_cast<unsigned>(m_Tabs.size()); }
    void SelectPanel(int index);
    int GetSelectedPanel() const { return m_Selected; }
    // Null outside 0..count - 1.
    CWidget* GetPanelContent(int index) const;
    // The first panel with that id; null when none has it.
    CWidget* GetPanelContent(const std::wstring& id) const;

    const ButtonWidgetPtr& GetTabButton(unsigned index) const { return m_Tabs[index].first; }
    const ImageWidgetPtr& GetBackground() const { return m_Background; }
    bool IsAlignedLeft() const { return m_TabsOnLeft; }

private:
    using Tab = std::pair<ButtonWidgetPtr, WidgetPtr>;

    unsigned TabLayer(int index) const { return unsigned(int(m_Tabs.size()) - index + 2); }
    void LayoutPanels();

    ImageWidgetPtr m_Background;
    std::vector<Tab> m_Tabs;
    int m_Selected = -1;
    float m_TabOffsetLeft = 0;
    float m_TabOffsetRight = 0;
    float m_TabOffsetBottom = 0;
    bool m_TabsOnLeft = false;
};

using TabWidgetPtr = boost::intrusive_ptr<CTabWidget>;

}  // namespace vorn::gui
