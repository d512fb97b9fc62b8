#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

#include "controls/CheckboxWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
}

namespace vorn::gui {

// Check boxes loaded from the element's "buttons", arranged in columns, at
// most one of them checked by the group's own operations; a change goes to
// the parent as "change_checked". The buttons' own actions end at the group.
class CRadioButtonGroupWidget : public CWidget {
public:
    // The two texts and the font are not used.
    CRadioButtonGroupWidget(const std::wstring& first, const std::wstring& second, const graphics::CFont* font,
                            const std::wstring& id, unsigned layer, int broadcastMask);

    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Sends "change_checked" to the parent.
    void OnChangeChecked();

    // The first checked button's index, -1 for none.
    int GetChecked() const;
    // The index counts around a ring of the buttons and "none" after them:
    // -1 is none, -2 the last button.
    void Check(int index);

    const std::vector<CheckboxWidgetPtr>& GetButtons() const { return m_Buttons; }
    unsigned GetColumnsCount() const { return m_Columns; }

private:
    void Arrange();
    misc::Vector<float> ButtonsExtent() const;

    std::vector<CheckboxWidgetPtr> m_Buttons;
    unsigned m_Columns = 1;
};

using RadioButtonGroupWidgetPtr = boost::intrusive_ptr<CRadioButtonGroupWidget>;

}  // namespace vorn::gui
