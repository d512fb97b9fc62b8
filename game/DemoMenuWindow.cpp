/*
 * Builds the demo menu window from the settings and reacts to its buttons. LoadMenu finds the
 * window element, loads it and lays it out, or logs the reason and returns null; OnChildAction
 * then sends presses either to Play or to the application's shutdown.
 */
#include "game/DemoMenuWindow.h"

#include <cmath>
#include <cwchar>

#include "core/BadCast.h"
#include "core/Settings.h"
#include "core/app/Application.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"

namespace tesk {

using namespace vorn;

namespace {

const wchar_t kMenuId[] = L"main_menu";

}  // namespace

CDemoMenuWindow::CDemoMenuWindow(core::CApplication& app) : m_App(app) {}

boost::intrusive_ptr<CDemoMenuWindow> CDemoMenuWindow::LoadMenu(core::CApplication& app,
                                                                const core::CSettings& settings)
{
    // Without templates the widgets load without their style.
    const core::SettingsGroupPtr templates = settings.GetChild(L"GUITemplates");
    const core::SettingsGroupPtr gui = settings.GetChildRef(L"GUI");
    // Looks in "GUI" for the window element whose id attribute is "main_menu".
    const core::SettingsGroupPtr element = gui ? gui->GetChildByAttributeRef(L"window", L"id", kMenuId) : nullptr;
    if (!element) {
        app.GetLog().LogString(core::CLogClient::Error, std::wstring(L"Demo menu: no window \"") + kMenuId +
                                                            L"\" in the group \"GUI\"; no menu is shown");
        return nullptr;
    }
    boost::intrusive_ptr<CDemoMenuWindow> menu(new CDemoMenuWindow(app));
    try {
        // A value that does not convert raises BadCast here; the half-built menu is dropped with
        // its pointer on return.
        menu->Load(*element, *templates);
    } catch (const core::BadCast&) {
        app.GetLog().LogString(core::CLogClient::Error, std::wstring(L"Demo menu: a value of \"") + kMenuId +
                                                            L"\" does not convert; no menu is shown");
        return nullptr;
    }
    menu->UpdateLayout();
    return menu;
}

void CDemoMenuWindow::OnChildAction(const std::wstring& action, gui::CWidget* sender)
{
    CWindow::OnChildAction(action, sender);
    // The base window handles the action first; only presses that have a sender go on.
    if (action != L"pressed" || !sender) return;
    if (sender->GetId() == L"play") Play();
    else if (sender->GetId() == L"quit") m_App.Shutdown();
}

void CDemoMenuWindow::Play()
{
    auto* bar = dynamic_cast<gui::CProgressBarWidget*>(GetWidget(L"progress", true).get());
    if (!bar) return;
    // Counted in tenths, so that ten presses reach exactly full.
    const int tenths = static_cast<int>(std::lround(bar->GetValue() * 10));
    // A value of 0.3 held as 0.3000001 rounds to 3, goes to 4 and is set as 0.4; at 1.0 it counts
    // 10 and wraps to 0.
    const int next = tenths >= 10 ? 0 : tenths + 1;
    bar->SetValue(next / 10.0f);
    if (auto* title = dynamic_cast<gui::CLabelWidget*>(GetWidget(L"title", true).get())) {
        wchar_t text[32];
        // Gives, for example, "Vorn 40%"; the buffer holds 32 wide characters.
        std::swprintf(text, sizeof(text) / sizeof(text[0]), L"Vorn %d%%", next * 10);
        title->SetText(text);
    }
}

}  // namespace tesk
