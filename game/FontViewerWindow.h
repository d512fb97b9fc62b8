#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "core/FileWatcher.h"
#include "gui/Window.h"

namespace vorn::graphics {
class CFont;
}

namespace tesk {

// A tool window listing every font of the settings group "Fonts" in the combo
// box "combobox_fonts"; the text typed into "edit_text", which has the keys as
// the window opens, is shown in the chosen font by the label "label_text", 10
// units below the edit field. The window
// draws with its own copies of the fonts and reloads one when its file changes.
// Escape ends its modal run with 0.
class CFontViewerWindow : public vorn::gui::CWindow {
public:
    // Turns file watching on for the whole process, so that the fonts (and
    // every script loaded from now on) are watched.
    CFontViewerWindow();
    ~CFontViewerWindow() override;

    void OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender) override;
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    // A layout without "combobox_fonts" or "edit_text" is logged once and
    // leaves the window inert.
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;
    void DoUpdate() override;

    // Makes the label "label_text" with the selected font and the edit's text.
    void ShowSample();

    size_t GetFontCount() const { return m_Fonts.size(); }
    const vorn::graphics::CFont* GetFont(size_t index) const { return m_Fonts[index].first.get(); }

private:
    // Removes the label "label_text" at once, when there is one.
    void RemoveSample();

    std::vector<std::pair<std::unique_ptr<vorn::graphics::CFont>, std::wstring>> m_Fonts;
    vorn::misc::CFileWatcher m_FileWatcher;
};

using FontViewerWindowPtr = boost::intrusive_ptr<CFontViewerWindow>;

}  // namespace tesk
