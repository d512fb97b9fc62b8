#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "controls/ListWidget.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {

// A label showing the selected line of a drop-down list, with a button that
// opens and closes the list below it. Choosing a line closes the list, shows
// its text and sends "line_selected"; opening sends "list_showed". It sees
// every press, also outside itself, to close the list. A box never loaded
// has an empty label, button and back that are not its children.
class CComboBoxWidget : public CWidget {
public:
    CComboBoxWidget(const std::wstring& id, unsigned layer, int broadcastMask);

    // The height asked for is ignored: the button's, plus the open list's.
    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    // Presses reach the parts as hit presses; on the broadcast pass only
    // those outside the box, which the hit pass did not offer.
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // Style and parts from the "combobox_template", lines from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    // Sends "line_selected" to the parent.
    virtual void OnLineSelected();

    // A box whose element gave no "width" grows to show its widest line.
    void AddLine(const std::wstring& text);
    void SetLine(unsigned index, const std::wstring& text);
    std::wstring GetLine(unsigned index) const { return m_List->GetLine(index); }
    unsigned FindLine(const std::wstring& text) const { return m_List->FindLine(text); }
    unsigned EnumLines() const { return m_List->EnumLines(); }
    void RemoveLine(unsigned index) { m_List->RemoveLine(index); }
    int GetSelectedLine() const { return m_List->GetSelectedLine(); }
    void ClearLines();
    void SelectLine(int index, bool notify);
    void ShowList(bool show);
    bool IsListOpen() const { return !m_List->HasFlags(FlagHidden) || !m_List->HasFlags(FlagDisabled); }

    const LabelWidgetPtr& GetLabel() const { return m_Label; }
    const ButtonWidgetPtr& GetButton() const { return m_Button; }
    const ImageWidgetPtr& GetBack() const { return m_Back; }
    const ListWidgetPtr& GetList() const { return m_List; }

private:
    void CloseList();
    void ShowSelectedText();
    void FitLines();

    LabelWidgetPtr m_Label;
    ButtonWidgetPtr m_Button;
    ImageWidgetPtr m_Back;
    ListWidgetPtr m_List;
    std::wstring m_OpenSound;
    std::wstring m_SelectSound;
    bool m_FitsLines = false;
};

using ComboBoxWidgetPtr = boost::intrusive_ptr<CComboBoxWidget>;

}  // namespace vorn::gui
