/*
 * Implements a drop-down box from four child widgets: a back image and a label that form the
 * closed face, a button, and a list shown under the button. Whether the box is open depends only
 * on the list's hidden and disabled flags. ShowList and CloseList change those flags and then call
 * SetSize, which works out the height from them. A choice flows from the list's "line_selected"
 * action through OnChildAction, which closes the list, copies the line into the label and notifies
 * the parent.
 */
#include "controls/ComboBoxWidget.h"

#include <algorithm>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// Anchors for the parts that stretch with the box's width and stay at its top.
constexpr int kTopAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop;

}  // namespace

CComboBoxWidget::CComboBoxWidget(const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseDown),
      m_Label(new CLabelWidget),
      m_Button(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0)),
      m_Back(new CImageWidget(graphics::CImage(), std::wstring(), 0, 0)),
      m_List(new CListWidget(graphics::CImage(), nullptr, nullptr, std::wstring(), 0, 0))
{
}

void CComboBoxWidget::SetSize(float width, float height)
{
    // For example, a 24-high button and a 120-high list give a height of 144 when open and 24 when
    // closed.
    const float buttonHeight = m_Button->GetSize().Y;
    CWidget::SetSize(width, IsListOpen() ? buttonHeight + m_List->GetSize().Y : buttonHeight);
}

misc::Vector<float> CComboBoxWidget::GetPreferredSize() const
{
    const misc::Vector<int> texture = m_Back->GetImage().GetTextureSize();
    // The face is as wide as the widest of the label's text, the back texture and the list's lines
    // less the scroll bar. For example, 80, 100 and 130-16 give 114, and a 20-wide button makes
    // the whole box 134 wide.
    const float width = std::max(
        {m_Label->GetPreferredSize().X, float(texture.X), m_List->GetPreferredSize().X - m_List->GetScrollWidth()});
    const misc::Vector<float> button = m_Button->GetPreferredSize();
    return misc::Vector<float>(width + button.X, button.Y);
}

void CComboBoxWidget::CloseList()
{
    m_List->AddFlags(FlagHidden | FlagDisabled);
    // The 0 height is ignored: the list is now closed, so the box shrinks to the button's height.
    SetSize(m_Size.X, 0);
}

void CComboBoxWidget::ShowSelectedText()
{
    const int selected = m_List->GetSelectedLine();
    // With no selection (a negative index) the label is empty.
    m_Label->SetText(selected >= 0 ? m_List->GetLine(unsigned(selected)) : std::wstring());
}

void CComboBoxWidget::ShowList(bool show)
{
    if (!show) {
        CloseList();
        return;
    }
    // Opening an open list still resizes the box, places the list again and sends "list_showed"
    // again.
    m_List->RemFlags(FlagHidden | FlagDisabled);
    SetSize(m_Size.X, 0);
    // Placed right under the button, inside the height that SetSize has just added.
    m_List->SetOffset(0, m_Button->GetSize().Y);
    SendToParent(*this, L"list_showed");
}

void CComboBoxWidget::AddLine(const std::wstring& text)
{
    m_List->AddLine(text);
    FitLines();
}

void CComboBoxWidget::SetLine(unsigned index, const std::wstring& text)
{
    m_List->SetLine(index, text);
    FitLines();
}

// Grows only: a box the layout made wider stays so.
void CComboBoxWidget::FitLines()
{
    // Off when the element gave a positive "width".
    if (!m_FitsLines) return;
    const float width = GetPreferredSize().X;
    if (width > m_Size.X) SetSize(width, m_Size.Y);
}

void CComboBoxWidget::ClearLines()
{
    m_List->ClearLines();
    m_Label->SetText(std::wstring());
    // Clearing counts as a selection change, with an empty label.
    OnLineSelected();
}

void CComboBoxWidget::SelectLine(int index, bool notify)
{
    m_List->SelectLine(index, notify);
    // Only without notify does this method close the list and show the text itself.
    if (notify) return;
    CloseList();
    ShowSelectedText();
}

void CComboBoxWidget::OnLineSelected()
{
    SendToParent(*this, L"line_selected");
}

void CComboBoxWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    // The base handling runs first; a null sender is then ignored.
    CWidget::OnChildAction(action, sender);
    if (!sender) return;
    // A choice closes the list before the parent is told, so a handler sees the closed box and the
    // new label text.
    if (sender == m_List.get() && action == L"line_selected") {
        CloseList();
        ShowSelectedText();
        OnLineSelected();
    } else if (sender == m_Button.get() && action == L"pressed") {
        // The button toggles the list; opening it this way plays no open sound, unlike a press on
        // the label.
        ShowList(!IsListOpen());
    }
}

bool CComboBoxWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // The size is compared as a float, so with a width of 80.7 an x of 80 counts as inside.
    const bool inside = pos.X >= 0 && float(pos.X) < m_Size.X && pos.Y >= 0 && float(pos.Y) < m_Size.Y;
    // A broadcast press inside was already handled as a hit press, so it is left alone.
    if (broadcast && inside) return false;
    // The list's flags from before the press show whether the press changed the list.
    const int listFlags = m_List->GetFlags();
    // The children get the press as a hit press, even on the broadcast pass.
    bool result = CWidget::OnMouseDown(pos, button, modifiers, false);
    const bool onLabel = m_Label->GetPoly().IsContains(pos);
    const bool onList = m_List->GetPoly().IsContains(pos);
    const bool onButton = m_Button->GetPoly().IsContains(pos);
    if (!broadcast) {
        if (onLabel) {
            if (IsListOpen()) {
                CloseList();
            } else {
                PlayControlSound(m_OpenSound);
                ShowList(true);
            }
            result = true;
        }
        // A press that changed the list's flags and landed only on the list plays the select
        // sound, for example a click on a line that closed the list.
        if (m_List->GetFlags() != listFlags && onList && !onButton && !onLabel) PlayControlSound(m_SelectSound);
    }
    // Any press, hit or broadcast, that misses all three parts closes the list.
    if (!onLabel && !onList && !onButton) CloseList();
    return result;
}

void CComboBoxWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"combobox_template");
    try {
        style->GetString(L"sound_on_open", m_OpenSound);
        style->GetString(L"sound_on_select", m_SelectSound);

        // The old parts are detached after the sounds are read and before their replacements are
        // built.
        RemoveWidget(m_Back.get());
        RemoveWidget(m_Label.get());
        RemoveWidget(m_Button.get());
        RemoveWidget(m_List.get());
        RemoveDeadChildren();

        // The button, the label and the list each load from the same template group.
        m_Button = new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0);
        m_Button->Load(*style, templates);
        m_Label = new CLabelWidget;
        m_Label->Load(*style, templates);
        m_Label->SetInsets(ReadInsets(*style, L"label_insets", *this));
        m_Back = new CImageWidget(style->GetValue(L"back_image"), std::wstring(), 0, 0);
        m_Back->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
        // The new list also gets mouse-wheel broadcasts.
        m_List = new CListWidget(graphics::CImage(), nullptr, nullptr, std::wstring(), 0, BroadcastOnMouseWheel);
        m_List->Load(*style, templates);

        float width = 0;
        element.GetFloat(L"width", width);
        // Any width that is not positive, including NaN or an absent one left at 0, lets the box
        // grow with its lines.
        m_FitsLines = !(width > 0);
        int listHeight = 0;
        element.GetInt(L"list_height", listHeight);
        m_List->SetListHeight(listHeight);
        // The list starts closed.
        m_List->AddFlags(FlagHidden | FlagDisabled);
        m_Label->SetColor(m_List->GetListColor(CListWidget::ListColorTextNormal));

        const core::SettingsGroupPtr strings = element.GetChild(L"strings");
        // Only children with the id "string" add lines. The lines go straight to the list, so
        // FitLines does not run here.
        for (const core::SettingsGroupPtr& line : strings->GetChildren())
            if (line->GetId() == L"string") m_List->AddLine(line->GetValue(L"text"));

        const misc::Vector<float> preferred = GetPreferredSize();
        // SetSize ignores the height, so the closed box is as tall as the button.
        SetSize(preferred.X, preferred.Y);
        const float buttonWidth = m_Button->GetSize().X;
        m_Label->SetSize(m_Size.X - buttonWidth, m_Size.Y);
        m_Label->SetAnchors(kTopAnchors);
        m_Back->SetSize(m_Label->GetSize().X, m_Size.Y);
        m_Back->SetAnchors(kTopAnchors);
        m_Button->SetAnchors(AnchorRight | AnchorTop);
        m_Button->SetOffset(m_Label->GetSize().X, 0);
        // The list is as wide as the label plus its scroll bar: a 134-wide box with a 20-wide
        // button and a 16-wide scroll bar gets a 130-wide list.
        m_List->SetSize(m_List->GetScrollWidth() + m_Size.X - buttonWidth, m_List->GetPreferredSize().Y);
        m_List->SetAnchors(kTopAnchors);

        AddWidget(m_Back);
        AddWidget(m_Label);
        AddWidget(m_Button);
        AddWidget(m_List);

        int selected = 0;
        element.GetInt(L"selected", selected);
        m_List->SelectLine(selected, true);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
