/*
 * Runs a tab control: each tab is a pair of a caption button and a content panel, kept in m_Tabs
 * in load order. Load builds the buttons in a row along the top or down the left, makes every
 * panel the same size, adds a background behind the panels and hides all panels before selecting
 * one. Selecting shows and enables that panel, disables and raises its button, and restores the
 * one selected before; a "pressed" from a tab button selects that button's panel.
 */
#include "controls/TabWidget.h"

#include <algorithm>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

constexpr int kAllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// The corner past the widget's far edges: offset plus size.
misc::Vector<float> FarCorner(const CWidget& widget)
{
    return widget.GetOffset() + widget.GetSize();
}

}  // namespace

CTabWidget::CTabWidget(const std::wstring& id, unsigned layer, int broadcastMask) : CWidget(id, layer, broadcastMask) {}

CWidget* CTabWidget::GetPanelContent(int index) const
{
    // Out-of-range indices give nullptr; the lookup by id gives the first panel whose id matches.
    if (index < 0 || index >= int(m_Tabs.size())) return nullptr;
    return m_Tabs[index].second.get();
}

CWidget* CTabWidget::GetPanelContent(const std::wstring& id) const
{
    for (const Tab& tab : m_Tabs)
        if (tab.second->GetId() == id) return tab.second.get();
    return nullptr;
}

void CTabWidget::SelectPanel(int index)
{
    // Reselecting the shown panel does nothing, so no "panel_selected" is sent for it.
    if (index < 0 || index >= int(m_Tabs.size()) || index == m_Selected) return;
    m_Tabs[index].second->RemFlags(FlagHidden | FlagDisabled);
    // The selected tab's button is disabled so it cannot be pressed again, and is raised above the
    // other buttons.
    m_Tabs[index].first->DisableButton(true);
    m_Tabs[index].first->SetLayer(LayerAlwaysOnTop);
    if (m_Selected >= 0) {
        m_Tabs[m_Selected].second->AddFlags(FlagHidden | FlagDisabled);
        m_Tabs[m_Selected].first->DisableButton(false);
        m_Tabs[m_Selected].first->SetLayer(TabLayer(m_Selected));
    }
    m_Selected = index;
    OnPanelSelected();
}

void CTabWidget::OnPanelSelected()
{
    SendToParent(*this, L"panel_selected");
}

void CTabWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    CWidget::OnChildAction(action, sender);
    // Only presses from one of the tab buttons change the panel; other children's actions stop
    // after the base handler.
    if (action != L"pressed") return;
    for (size_t i = 0; i < m_Tabs.size(); ++i)
        if (m_Tabs[i].first.get() == sender) {
            SelectPanel(int(i));
            return;
        }
}

misc::Vector<float> CTabWidget::GetPreferredSize() const
{
    // After LayoutPanels every panel has one size, so the last tab's button and panel stand for
    // all.
    if (m_Tabs.empty()) return misc::Vector<float>(0, 0);
    const misc::Vector<float> button = m_Tabs.back().first->GetSize();
    const misc::Vector<float> panel = m_Tabs.back().second->GetSize();
    if (m_TabsOnLeft) return misc::Vector<float>(panel.X + button.X, panel.Y);
    return misc::Vector<float>(panel.X, panel.Y + button.Y);
}

void CTabWidget::LayoutPanels()
{
    if (m_Tabs.empty()) return;
    const misc::Vector<float> back = m_Background ? m_Background->GetSize() : misc::Vector<float>();
    const misc::Vector<float> lastButton = FarCorner(*m_Tabs.back().first);
    misc::Vector<float> size;
    // The panels must at least reach the background's size less the bottom offset across the
    // strip, and along the strip past the last button's far edge plus the right offset; for top
    // tabs, a 300x200 background, bottom offset 4 and a last button ending at 250 with right
    // offset 10 give 300x196.
    if (m_TabsOnLeft)
        size = misc::Vector<float>(back.X - m_TabOffsetBottom, std::max(lastButton.Y + m_TabOffsetRight, back.Y));
    else size = misc::Vector<float>(std::max(lastButton.X + m_TabOffsetRight, back.X), back.Y - m_TabOffsetBottom);
    // Each panel is laid out first, and the common size grows to the largest of them: a 320x180
    // panel turns 300x196 into 320x196.
    for (const Tab& tab : m_Tabs) {
        tab.second->UpdateLayout();
        size.X = std::max(size.X, tab.second->GetSize().X);
        size.Y = std::max(size.Y, tab.second->GetSize().Y);
    }
    for (const Tab& tab : m_Tabs) {
        tab.second->SetSize(size.X, size.Y);
        tab.second->UpdateLayoutOffsets();
    }
}

void CTabWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"tab_template");
    try {
        const Insets<float> tabInsets = ReadInsets(*style, L"tab_insets", *this);
        // Every offset and the spacing are bounded to plus or minus the largest coordinate.
        const float far = misc::kMaxCoordinate;
        style->GetBoundedFloat(L"tab_offset_left", m_TabOffsetLeft, -far, far);
        style->GetBoundedFloat(L"tab_offset_right", m_TabOffsetRight, -far, far);
        style->GetBoundedFloat(L"tab_offset_bottom", m_TabOffsetBottom, -far, far);
        float tabSpace = 0;
        style->GetBoundedFloat(L"tab_space", tabSpace, -far, far);
        if (style->IsValue(L"alignment_left")) m_TabsOnLeft = style->GetValue(L"alignment_left") == L"true";

        const core::SettingsGroupPtr tabs = element.GetChild(L"tabs");
        // Buttons get falling layers, the first tab highest: with three tabs 5, 4 and 3, all above
        // the panels at 2 and the background at 1.
        unsigned nextLayer = tabs->EnumChildren(L"tab") + 2;
        for (const core::SettingsGroupPtr& tab : tabs->GetChildren()) {
            if (tab->GetId() != L"tab") continue;
            ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0));
            // The button takes its look from the tab template itself.
            button->Load(*style, templates);
            button->SetAnchors(AnchorLeft | AnchorTop);
            button->SetText(tab->GetValue(L"caption"));
            const misc::Vector<float> preferred = button->GetPreferredSize();
            button->SetSize(preferred.X, preferred.Y);
            // The first button starts at tab_offset_left along the strip; each next starts at the
            // previous one's far edge less tab_space, so a positive spacing overlaps them: a first
            // button at 8, 60 wide, with spacing 4 puts the second at 64.
            if (m_Tabs.empty()) {
                if (m_TabsOnLeft) button->SetOffset(0, m_TabOffsetLeft);
                else button->SetOffset(m_TabOffsetLeft, 0);
            } else {
                const misc::Vector<float> previous = FarCorner(*m_Tabs.back().first);
                if (m_TabsOnLeft) button->SetOffset(0, previous.Y - tabSpace);
                else button->SetOffset(previous.X - tabSpace, 0);
            }

            WidgetPtr panel(new CWidget(std::wstring(), 0, 0));
            // The panel is loaded from the tab's own element and sits just past its button across
            // the strip.
            panel->Load(*tab, templates);
            panel->SetInsets(tabInsets);
            if (m_TabsOnLeft) panel->SetOffset(button->GetSize().X, 0);
            else panel->SetOffset(0, button->GetSize().Y);
            panel->SetLayer(2);
            button->SetLayer(nextLayer--);
            m_Tabs.emplace_back(button, panel);
        }

        // On the left, every button is widened to the widest caption and every panel moved past
        // it.
        if (m_TabsOnLeft) {
            float widest = 0;
            for (const Tab& tab : m_Tabs) widest = std::max(widest, tab.first->GetSize().X);
            for (const Tab& tab : m_Tabs) {
                tab.first->SetSize(widest, tab.first->GetSize().Y);
                tab.second->SetOffset(widest, 0);
            }
        }

        if (!m_Tabs.empty()) {
            m_Background = new CImageWidget(style->GetValue(L"back_image"), std::wstring(), 0, 0);
            for (const Tab& tab : m_Tabs) {
                // The panels stretch with the control; only the buttons are added as children
                // before LayoutPanels runs.
                tab.second->SetAnchors(kAllAnchors);
                AddWidget(tab.first);
            }
            LayoutPanels();
            const misc::Vector<float> preferred = GetPreferredSize();
            SetSize(preferred.X, preferred.Y);

            m_Background->SetLayer(1);
            m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
            m_Background->SetAnchors(kAllAnchors);
            // The background starts the bottom offset before the last panel's start and reaches
            // the control's far edge.
            const misc::Vector<float> last = m_Tabs.back().second->GetOffset();
            if (m_TabsOnLeft) {
                m_Background->SetOffset(last.X - m_TabOffsetBottom, 0);
                m_Background->SetSize(m_Size.X - last.X + m_TabOffsetBottom, m_Size.Y);
            } else {
                m_Background->SetOffset(0, last.Y - m_TabOffsetBottom);
                m_Background->SetSize(m_Size.X, m_Size.Y - last.Y + m_TabOffsetBottom);
            }
            AddWidget(m_Background);
            for (const Tab& tab : m_Tabs) {
                // Every panel is hidden and disabled before selection, so an out-of-range
                // "selected" leaves none shown; a missing one gives the first tab.
                tab.second->AddFlags(FlagHidden | FlagDisabled);
                AddWidget(tab.second);
            }
            int selected = 0;
            element.GetInt(L"selected", selected);
            SelectPanel(selected);
        }
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // The base properties are loaded after the tabs are built.
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
