/*
 * A window for previewing fonts. The constructor loads a private copy of each "font" element of
 * "Fonts" and watches that font's file, and Load fills the combo box and focuses the edit field.
 * Choosing a font rebuilds the sample label and typing updates it. DoUpdate reloads the fonts
 * whose files changed and rebuilds the label when its own font is replaced.
 */
#include "game/FontViewerWindow.h"

#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Font.h"
#include "graphics/ResourceManager.h"
#include "gui/LabelWidget.h"

namespace tesk {

using namespace vorn;

namespace {

constexpr unsigned kWatchInterval = 1000;
constexpr int kEscapeKey = 27;
constexpr float kSampleGap = 10;

// Null when there is no application or the application has no resource manager.
core::CResourceManager* Resources()
{
    core::CApplicationBase* app = core::GetApplication();
    return app ? app->GetResourceManager() : nullptr;
}

// The font of a "font" element as a copy of the viewer's own; null when it
// does not load. A file edited while the viewer runs may hold anything: a
// malformed number is logged, not raised.
std::unique_ptr<graphics::CFont> LoadFontCopy(core::CResourceManager& resources, const core::CSettingsGroup& element)
{
    auto font = std::make_unique<graphics::CFont>();
    try {
        // A font that fails to load without throwing also yields null.
        if (resources.LoadFont(element, *font)) return font;
    } catch (const boost::bad_lexical_cast& e) {
        core::GetGuiLog().LogFormat(core::CLogClient::Warning, L"Font viewer: font \"%s\" not loaded: %s",
                                    element.GetValueCopy(L"id").c_str(), core::BadCast::Describe(e));
    }
    return nullptr;
}

}  // namespace

CFontViewerWindow::CFontViewerWindow() : m_FileWatcher(true, kWatchInterval)
{
    misc::SetFileWatchingDisabled(false);
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = Resources();
    if (!app || !resources) return;
    const core::SettingsGroupPtr group = app->GetSettings().GetChild(L"Fonts");
    if (!group) return;
    // Elements other than "font", and fonts that fail to load, are skipped, so the indices in
    // m_Fonts follow the loaded fonts rather than the settings children.
    for (const core::SettingsGroupPtr& element : group->GetChildren()) {
        if (element->GetId() != L"font") continue;
        std::unique_ptr<graphics::CFont> font = LoadFontCopy(*resources, *element);
        if (!font) continue;
        const std::wstring file = element->GetValueCopy(L"file");
        m_Fonts.emplace_back(std::move(font), file);
        m_FileWatcher.WatchFile(file, false);
    }
}

CFontViewerWindow::~CFontViewerWindow() = default;

void CFontViewerWindow::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    CWindow::Load(element, templates);
    UpdateLayout();
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(GetWidget(L"combobox_fonts", true).get());
    auto* edit = dynamic_cast<gui::CEditWidget*>(GetWidget(L"edit_text", true).get());
    if (!combo || !edit) {
        core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                    L"Font viewer \"%s\": the layout lacks \"combobox_fonts\" or \"edit_text\"",
                                    GetId().c_str());
        return;
    }
    // The sample is typed at once: the edit has the keys as the viewer opens.
    SetChildFocused(edit);
    // Lines are added in m_Fonts order, so a selected line number indexes m_Fonts directly.
    for (const auto& entry : m_Fonts) combo->AddLine(entry.first->GetName());
    if (m_Fonts.empty()) return;
    combo->SelectLine(0, true);
    // The box has grown to its longest font name: lay the window out around it.
    UpdateLayout();
}

void CFontViewerWindow::RemoveSample()
{
    if (const gui::WidgetPtr label = GetWidget(L"label_text", false)) {
        // The label is removed at once rather than at a later sweep, so the new label with the
        // same id is the only one GetWidget finds.
        label->AddFlags(FlagDead);
        RemoveDeadChildren();
    }
}

void CFontViewerWindow::ShowSample()
{
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(GetWidget(L"combobox_fonts", true).get());
    auto* edit = dynamic_cast<gui::CEditWidget*>(GetWidget(L"edit_text", true).get());
    if (!combo || !edit) return;
    const int line = combo->GetSelectedLine();
    // No selection (-1), or a line past the last font, shows nothing.
    if (line < 0 || static_cast<size_t>(line) >= m_Fonts.size()) return;

    // The label holds the font by plain pointer, while m_Fonts keeps owning it.
    gui::LabelWidgetPtr label(new gui::CLabelWidget(m_Fonts[line].first.get(), edit->GetText(), L"label_text", 0, 0));
    // The sample's box is its text's, so that the layout knows where it shows.
    label->SetSize(label->GetPreferredSize().X, label->GetPreferredSize().Y);
    // The edit field may sit inside other widgets: its place in the window's
    // coordinates sums the offsets up to the window.
    misc::Vector<float> at = edit->GetOffset();
    // The walk stops at the window or at a parent that is not a CWidget. An edit at (5, 8) inside
    // a panel at (100, 40), 20 high, sums to (105, 48), and the label goes at (105, 78).
    for (const gui::CBaseWidget* parent = edit->GetParentWidget(); parent && parent != this;) {
        at = at + parent->GetOffset();
        const auto* widget = dynamic_cast<const gui::CWidget*>(parent);
        parent = widget ? widget->GetParentWidget() : nullptr;
    }
    label->SetOffset(at.X, at.Y + edit->GetSize().Y + kSampleGap);
    AddWidget(label);
}

void CFontViewerWindow::OnChildAction(const std::wstring& action, gui::CWidget* sender)
{
    CWindow::OnChildAction(action, sender);
    if (!sender) return;
    // A new selection swaps the label for one drawn in the new font.
    if (sender->GetId() == L"combobox_fonts" && action == L"line_selected") {
        RemoveSample();
        ShowSample();
    } else if (sender->GetId() == L"edit_text" && action == L"text_changed") {
        auto* label = dynamic_cast<gui::CLabelWidget*>(GetWidget(L"label_text", false).get());
        auto* edit = dynamic_cast<gui::CEditWidget*>(sender);
        if (label && edit) {
            // The text changes in place and the box is refitted to it; without a label nothing
            // happens.
            label->SetText(edit->GetText());
            label->SetSize(label->GetPreferredSize().X, label->GetPreferredSize().Y);
        }
    }
}

bool CFontViewerWindow::OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    // Escape (virtual key 27) ends the modal run with 0 and is consumed; other keys go to the base
    // window.
    if (virtualKey == kEscapeKey) {
        EndModal(0);
        return true;
    }
    return CWindow::OnKeyDown(virtualKey, modifiers, keyData, broadcast);
}

void CFontViewerWindow::DoUpdate()
{
    CWindow::DoUpdate();
    if (!m_FileWatcher.IsFilesChanged()) return;
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = Resources();
    auto* combo = dynamic_cast<gui::CComboBoxWidget*>(GetWidget(L"combobox_fonts", true).get());
    // The selection is read before any reload, because the label to rebuild is the one showing the
    // selected font.
    const int selected = combo ? combo->GetSelectedLine() : -1;
    if (app && resources) {
        for (const std::wstring& file : m_FileWatcher.GetChangedFiles()) {
            for (size_t i = 0; i < m_Fonts.size(); ++i) {
                // Several fonts can share a file, and each of them is reloaded.
                if (m_Fonts[i].second != file) continue;
                // The element is found again with the font's name as its id attribute; a font
                // whose element is no longer found keeps its old copy.
                const core::SettingsGroupPtr element =
                    app->GetSettings().GetChildByAttributeRef(L"font", L"id", m_Fonts[i].first->GetName(), true);
                if (!element) continue;
                std::unique_ptr<graphics::CFont> font = LoadFontCopy(*resources, *element);
                if (!font) continue;
                // The label draws with the selected font: it goes before that font does.
                const bool shown = static_cast<int>(i) == selected;
                if (shown) RemoveSample();
                m_Fonts[i].first = std::move(font);
                if (shown) ShowSample();
            }
        }
    }
    // Changes are cleared even when there is no application, so they are not handled again on the
    // next update.
    m_FileWatcher.ResetChanges();
}

}  // namespace tesk
