#include "gui/BaseWindow.h"

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/SubSystemLogClient.h"
#include "core/app/SystemIntegration.h"
#include "platform/window/MessageQueue.h"

namespace vorn::gui {
namespace {
bool Usable(const CBaseWidget* w)
{
    return w && !w->HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead);
}

// The modal loops running, or starting: a dialog's Show may end its loop
// before the loop runs. Main thread only.
int g_ModalLoops = 0;

struct ModalLoopRunning {
    ModalLoopRunning() { ++g_ModalLoops; }
    ~ModalLoopRunning() { --g_ModalLoops; }
    ModalLoopRunning(const ModalLoopRunning&) = delete;
    ModalLoopRunning& operator=(const ModalLoopRunning&) = delete;
};
}  // namespace

CBaseWindow::CBaseWindow(const std::wstring& id) : CBaseWidget(id) {}

CBaseWindow::~CBaseWindow()
{
    if (m_ChildWindow && m_ChildWindow->m_ParentWindow == this) m_ChildWindow->m_ParentWindow = nullptr;
}

misc::Vector<float> CBaseWindow::GetAbsPos(bool absolute) const
{
    if (!absolute) return misc::Vector<float>();
    return m_ParentWindow ? m_Offset + m_ParentWindow->GetAbsPos(true) : m_Offset;
}

void CBaseWindow::SetChildFocused(CWidget* widget)
{
    if (widget == m_FocusedWidget.get()) return;
    if (Usable(m_FocusedWidget.get())) m_FocusedWidget->SetFocused(false);
    if (Usable(widget)) widget->SetFocused(true);
    m_FocusedWidget = widget;
}

// Keys go to the modal child window alone; without one, the focused widget
// gets them first and then the ordinary routing runs.
template <class Call, class Base>
bool CBaseWindow::RouteKey(const Call& call, const Base& base)
{
    if (const BaseWindowPtr child = m_ChildWindow) {
        if (Usable(child.get())) call(*child);
        return true;
    }
    const WidgetPtr focused = m_FocusedWidget;
    const bool used = Usable(focused.get()) && call(*focused);
    return base() || used;
}

// With a modal child window nothing under it receives the mouse.
template <class Call, class Base>
bool CBaseWindow::RouteMouse(const misc::Vector<int>& pos, const Call& call, const Base& base)
{
    if (const BaseWindowPtr child = m_ChildWindow) {
        if (Usable(child.get())) call(*child, child->AdaptPos(pos));
        return true;
    }
    return base();
}

bool CBaseWindow::OnChar(wchar_t character, int modifiers, int keyData, bool broadcast)
{
    return RouteKey([&](CBaseWidget& w) { return w.OnChar(character, modifiers, keyData, broadcast); },
                    [&] { return CBaseWidget::OnChar(character, modifiers, keyData, broadcast); });
}

bool CBaseWindow::OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    return RouteKey([&](CBaseWidget& w) { return w.OnKeyDown(virtualKey, modifiers, keyData, broadcast); },
                    [&] { return CBaseWidget::OnKeyDown(virtualKey, modifiers, keyData, broadcast); });
}

bool CBaseWindow::OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    return RouteKey([&](CBaseWidget& w) { return w.OnKeyUp(virtualKey, modifiers, keyData, broadcast); },
                    [&] { return CBaseWidget::OnKeyUp(virtualKey, modifiers, keyData, broadcast); });
}

bool CBaseWindow::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    return RouteMouse(
        pos, [&](CBaseWidget& w, const misc::Vector<int>& p) { w.OnMouseMove(p, modifiers, broadcast); },
        [&] { return CBaseWidget::OnMouseMove(pos, modifiers, broadcast); });
}

bool CBaseWindow::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    return RouteMouse(
        pos, [&](CBaseWidget& w, const misc::Vector<int>& p) { w.OnMouseDown(p, button, modifiers, broadcast); },
        [&] { return CBaseWidget::OnMouseDown(pos, button, modifiers, broadcast); });
}

bool CBaseWindow::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    return RouteMouse(
        pos, [&](CBaseWidget& w, const misc::Vector<int>& p) { w.OnMouseUp(p, button, modifiers, broadcast); },
        [&] { return CBaseWidget::OnMouseUp(pos, button, modifiers, broadcast); });
}

bool CBaseWindow::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    return RouteMouse(
        pos, [&](CBaseWidget& w, const misc::Vector<int>& p) { w.OnDoubleClick(p, modifiers, broadcast); },
        [&] { return CBaseWidget::OnDoubleClick(pos, modifiers, broadcast); });
}

bool CBaseWindow::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    return RouteMouse(
        pos, [&](CBaseWidget& w, const misc::Vector<int>& p) { w.OnMouseWheel(p, delta, modifiers, broadcast); },
        [&] { return CBaseWidget::OnMouseWheel(pos, delta, modifiers, broadcast); });
}

void CBaseWindow::DoDraw(graphics::CRenderer& renderer)
{
    if (!HasFlags(FlagHidden)) CBaseWidget::DoDraw(renderer);
    if (const BaseWindowPtr child = m_ChildWindow) child->Draw(renderer);
}

void CBaseWindow::DoUpdate()
{
    if (m_ChildWindow && m_ChildWindow->HasFlags(FlagDead)) RemoveChildWindow();
    if (const BaseWindowPtr child = m_ChildWindow) child->Update();
}

// A window can't become the child of itself or of one of its own child
// windows: the chain of child windows would loop and every routing recurse.
bool CBaseWindow::RefusesAsChild(const CBaseWindow& window, const wchar_t* operation) const
{
    for (const CBaseWindow* w = this; w; w = w->m_ParentWindow) {
        if (w != &window) continue;
        core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                    L"Window \"%s\": %s refused window \"%s\", which is the window itself or "
                                    L"one of its parent windows",
                                    GetId().c_str(), operation, window.GetId().c_str());
        return true;
    }
    return false;
}

void CBaseWindow::AddChildWindow(const BaseWindowPtr& window)
{
    if (!window || RefusesAsChild(*window, L"AddChildWindow")) return;
    if (m_ChildWindow && m_ChildWindow->m_ParentWindow == this) m_ChildWindow->m_ParentWindow = nullptr;
    m_ChildWindow = window;
    window->m_ParentWindow = this;
    window->Show();
}

void CBaseWindow::RemoveChildWindow()
{
    if (!m_ChildWindow) return;
    const BaseWindowPtr child = m_ChildWindow;
    if (!child->Hide()) return;
    if (m_ChildWindow == child) {
        child->m_ParentWindow = nullptr;
        m_ChildWindow.reset();
    }
}

void CBaseWindow::Show() {}

bool CBaseWindow::Hide()
{
    return true;
}

int CBaseWindow::GetModalDepth()
{
    return g_ModalLoops;
}

int CBaseWindow::DoModal(const BaseWindowPtr& window)
{
    if (!window || RefusesAsChild(*window, L"DoModal")) return 0;
    if (g_ModalLoops >= kMaxModalDepth) {
        core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                    L"Window \"%s\": DoModal refused window \"%s\": modal loops would nest deeper "
                                    L"than %d levels",
                                    GetId().c_str(), window->GetId().c_str(), kMaxModalDepth);
        return 0;
    }
    const BaseWindowPtr keep = window;
    // A script in the nested loop may release this window (a root swap, say);
    // it stays until the loop is over. A window no counted reference holds
    // is owned elsewhere and must not be destroyed by this one.
    const BaseWindowPtr self = GetRefCount() > 0 ? this : nullptr;
    {
        const ModalLoopRunning running;
        AddChildWindow(window);
        core::CApplicationBase* app = core::GetApplication();
        if (app && app->GetSystemIntegration()) app->GetSystemIntegration()->RunModal();
    }
    RemoveChildWindow();
    return keep->GetModalResult();
}

void CBaseWindow::EndModal(int result)
{
    m_ModalResult = result;
    core::CApplicationBase* app = core::GetApplication();
    core::CSystemIntegration* integration = app ? app->GetSystemIntegration() : nullptr;
    if (!integration) return;
    if (g_ModalLoops > 0) {
        integration->StopLoop();
        return;
    }
    // The innermost loop is the main loop: ending it straight away would end
    // the game without its close hook, and the players and options it saves.
    // The game is asked to close as its close button asks, so it ends the
    // main loop through that hook.
    core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                L"Window \"%s\": EndModal with no modal loop running; the game is asked to close",
                                GetId().c_str());
    platform::PostMessage(integration->GetWindow(), platform::WM_CLOSE, 0, 0);
}

}  // namespace vorn::gui
