/*
 * Builds a group of checkbox children from the "buttons" settings, arranges them in columns and
 * keeps at most one checked. OnMouseDown checks the unchecked button under the pointer, unchecks
 * the others and sends "change_checked" to the parent; Check does the same by index. Child actions
 * are swallowed. Load rebuilds the buttons each time, then Arrange places them and sizes the group
 * to their extent.
 */
#include "controls/RadioButtonGroupWidget.h"

#include <algorithm>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

// The images and font are ignored; each button takes its look from its own settings in Load.
CRadioButtonGroupWidget::CRadioButtonGroupWidget(const std::wstring&, const std::wstring&, const graphics::CFont*,
                                                 const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask)
{
}

// Child actions stop here and never reach the parent.
void CRadioButtonGroupWidget::OnChildAction(const std::wstring&, CWidget*) {}

void CRadioButtonGroupWidget::OnChangeChecked()
{
    SendToParent(*this, L"change_checked");
}

int CRadioButtonGroupWidget::GetChecked() const
{
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        if (m_Buttons[i]->IsChecked()) return int(i);
    return -1;
}

void CRadioButtonGroupWidget::Check(int index)
{
    for (const CheckboxWidgetPtr& button : m_Buttons) button->Check(false, true);
    // Indexes wrap over count+1 positions, the last meaning none: with 3 buttons ring is 4, so 5
    // checks button 1, -2 gives 2, and -1 gives 3, which clears all. With no buttons every index
    // means none.
    const long long ring = static_cast<long long>(m_Buttons.size()) + 1;
    const long long position = ((static_cast<long long>(index) % ring) + ring) % ring;
    // All stay unchecked and no "change_checked" is sent.
    if (position == ring - 1) return;
    m_Buttons[size_t(position)]->Check(true, true);
    OnChangeChecked();
}

bool CRadioButtonGroupWidget::OnMouseDown(const misc::Vector<int>& pos, int, int, bool)
{
    const auto chosen = std::find_if(m_Buttons.begin(), m_Buttons.end(), [&pos](const CheckboxWidgetPtr& button) {
        // A click on the already checked button is not taken: nothing changes and false is
        // returned.
        return button->GetPoly().IsContains(pos) && !button->IsChecked();
    });
    if (chosen == m_Buttons.end()) return false;
    for (const CheckboxWidgetPtr& button : m_Buttons) button->Check(false, true);
    (*chosen)->Check(true, true);
    OnChangeChecked();
    return true;
}

void CRadioButtonGroupWidget::Arrange()
{
    const size_t count = m_Buttons.size();
    // Ceiling division: 7 buttons in 3 columns give 3 per column, filled 3, 3, 1.
    const size_t perColumn = count / m_Columns + (count % m_Columns != 0 ? 1 : 0);
    float x = 0, y = 0, widest = 0;
    size_t inColumn = 0;
    for (const CheckboxWidgetPtr& button : m_Buttons) {
        if (inColumn == perColumn) {
            // A new column starts 10 units right of the previous column's widest button.
            x += widest + 10;
            y = 0;
            widest = 0;
            inColumn = 0;
        }
        button->SetOffset(x, y);
        y += button->GetSize().Y;
        widest = std::max(widest, button->GetSize().X);
        ++inColumn;
    }
    const misc::Vector<float> extent = ButtonsExtent();
    CWidget::SetSize(extent.X, extent.Y);
}

misc::Vector<float> CRadioButtonGroupWidget::ButtonsExtent() const
{
    misc::Vector<float> extent;
    for (const CheckboxWidgetPtr& button : m_Buttons) {
        extent.X = std::max(extent.X, button->GetOffset().X + button->GetSize().X);
        extent.Y = std::max(extent.Y, button->GetOffset().Y + button->GetSize().Y);
    }
    return extent;
}

misc::Vector<float> CRadioButtonGroupWidget::GetPreferredSize() const
{
    return ButtonsExtent();
}

void CRadioButtonGroupWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // A refused load leaves the group as it was.
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr buttons = element.GetChild(L"buttons");
    try {
        int columns = 0;
        element.GetInt(L"columns_count", columns);
        // A missing or non-positive count means one column.
        m_Columns = columns <= 0 ? 1u : unsigned(columns);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // The old buttons are detached before the new ones are made, so a reload does not keep both
    // sets.
    for (const CheckboxWidgetPtr& button : m_Buttons) RemoveWidget(button.get());
    RemoveDeadChildren();
    m_Buttons.clear();
    for (const core::SettingsGroupPtr& child : buttons->GetChildren()) {
        CheckboxWidgetPtr button(
            new CCheckboxWidget(graphics::CImage(), graphics::CImage(), nullptr, std::wstring(), std::wstring(), 0, 0));
        button->Load(*child, templates);
        button->SetText(child->GetValue(L"caption"));
        button->SetCheckTime(5);
        AddWidget(button);
        m_Buttons.push_back(button);
    }
    // Every button starts unchecked, whatever its own settings said.
    for (const CheckboxWidgetPtr& button : m_Buttons) button->Check(false, true);
    Arrange();
    // The common keys load last, after the buttons are arranged.
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
