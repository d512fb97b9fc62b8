#pragma once
#include <string>

#include "gui/Window.h"

namespace vorn::core {
class CApplication;
class CSettings;
}  // namespace vorn::core

namespace tesk {

// Temporary: the demo's menu until the scripts drive their own windows. It
// answers its buttons: "play" fills the bar "progress" a tenth further (back
// to empty after full) and says so in the label "title"; "quit" asks the
// application to quit.
class CDemoMenuWindow : public vorn::gui::CWindow {
public:
    explicit CDemoMenuWindow(vorn::core::CApplication& app);

    // The window "main_menu" of the group "GUI" with the group "GUITemplates",
    // laid out; null, with the reason logged, when it cannot be loaded.
    static boost::intrusive_ptr<CDemoMenuWindow> LoadMenu(vorn::core::CApplication& app,
                                                          const vorn::core::CSettings& settings);

    void OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender) override;

private:
    void Play();

    vorn::core::CApplication& m_App;
};

}  // namespace tesk
