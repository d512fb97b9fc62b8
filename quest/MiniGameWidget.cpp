/*
 * Implements a widget whose behaviour comes from Lua functions named by strings. Each event
 * override first holds an intrusive reference to the widget, then calls CallHandler. CallHandler
 * looks up the named state by m_LuaName at each call and calls m_Group plus the handler's name.
 * When the lookup or the name fails, the override falls back to CWidget. Load reads the
 * configuration and ends in SetOnLoadScriptName, which picks the state and runs the on-load
 * function. OnEndGame reports to the parent.
 */
#include "quest/MiniGameWidget.h"

#include <algorithm>

#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "gui/WidgetLoadPath.h"
#include "script/Lua.h"

namespace vornminigames {

using vorn::misc::Vector;

CMiniGameWidget::CMiniGameWidget() : CMiniGameWidget(std::wstring()) {}

CMiniGameWidget::CMiniGameWidget(const std::wstring& id) : CWidget(id, 0, 0) {}

CMiniGameWidget::~CMiniGameWidget() = default;

vorn::lua::CLua* CMiniGameWidget::GetScriptState() const
{
    // An empty name gives null without a registry lookup.
    return m_LuaName.empty() ? nullptr : vorn::lua::CLua::GetLua(m_LuaName);
}

template <class... A>
bool CMiniGameWidget::CallHandler(const std::string& name, bool& result, const A&... args)
{
    vorn::lua::CLua* lua = GetScriptState();
    // A false return tells the caller no handler ran, so it falls back to the base widget.
    if (!lua || name.empty()) return false;
    // The function name is a plain concatenation: group "game." and name "OnKey" call
    // "game.OnKey". The widget goes first as a counted value.
    result = lua->CallLuaFunction<bool>(m_Group + name, quillet::impl::Counted(this), args...);
    return true;
}

template <class... A>
void CMiniGameWidget::CallHandler(const std::string& name, const A&... args)
{
    vorn::lua::CLua* lua = GetScriptState();
    if (!lua || name.empty()) return;
    lua->CallLuaFunction(m_Group + name, quillet::impl::Counted(this), args...);
}

Vector<float> CMiniGameWidget::GetPreferredSize() const
{
    vorn::lua::CLua* lua = GetScriptState();
    if (!lua || m_OnPreferredSize.empty()) return Vector<float>();
    // const_cast is needed because the widget is passed to Lua as a mutable object. The hold keeps
    // it alive if the script lets it go.
    CMiniGameWidget* self = const_cast<CMiniGameWidget*>(this);
    const MiniGameWidgetPtr hold(self);
    const Vector<float> size =
        lua->CallLuaFunction<Vector<float>>(m_Group + m_OnPreferredSize, quillet::impl::Counted(self));
    // Negative components are clamped independently: (-5, 40) becomes (0, 40).
    return Vector<float>(std::max(size.X, 0.0f), std::max(size.Y, 0.0f));
}

void CMiniGameWidget::OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender)
{
    const MiniGameWidgetPtr hold(this);
    CallHandler(m_OnChildAction, action, quillet::impl::Counted(sender));
    // The base runs whether or not a handler ran, so the parent always sees the action.
    CWidget::OnChildAction(action, sender);
}

bool CMiniGameWidget::OnChar(wchar_t character, int modifiers, int keyData, bool broadcast)
{
    bool handled = false;
    // The script receives a one-character string converted to the system code page.
    const std::string text = vorn::misc::ToNarrow(std::wstring(1, character), vorn::misc::kSystemCodePage);
    const MiniGameWidgetPtr hold(this);
    // The base runs when no handler ran or when the handler returned false.
    if (CallHandler(m_OnChar, handled, text, modifiers, keyData, broadcast) && handled) return true;
    return CWidget::OnChar(character, modifiers, keyData, broadcast);
}

bool CMiniGameWidget::OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnKeyDown, handled, virtualKey, modifiers, keyData, broadcast) && handled) return true;
    return CWidget::OnKeyDown(virtualKey, modifiers, keyData, broadcast);
}

bool CMiniGameWidget::OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnKeyUp, handled, virtualKey, modifiers, keyData, broadcast) && handled) return true;
    return CWidget::OnKeyUp(virtualKey, modifiers, keyData, broadcast);
}

bool CMiniGameWidget::OnMouseMove(const Vector<int>& pos, int modifiers, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnMouseMove, handled, pos, modifiers, broadcast) && handled) return true;
    return CWidget::OnMouseMove(pos, modifiers, broadcast);
}

bool CMiniGameWidget::OnMouseDown(const Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnMouseDown, handled, pos, button, modifiers, broadcast) && handled) return true;
    return CWidget::OnMouseDown(pos, button, modifiers, broadcast);
}

bool CMiniGameWidget::OnMouseUp(const Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnMouseUp, handled, pos, button, modifiers, broadcast) && handled) return true;
    return CWidget::OnMouseUp(pos, button, modifiers, broadcast);
}

bool CMiniGameWidget::OnDoubleClick(const Vector<int>& pos, int modifiers, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnDoubleClick, handled, pos, modifiers, broadcast) && handled) return true;
    return CWidget::OnDoubleClick(pos, modifiers, broadcast);
}

bool CMiniGameWidget::OnMouseWheel(const Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    bool handled = false;
    const MiniGameWidgetPtr hold(this);
    if (CallHandler(m_OnMouseWheel, handled, pos, delta, modifiers, broadcast) && handled) return true;
    return CWidget::OnMouseWheel(pos, delta, modifiers, broadcast);
}

void CMiniGameWidget::Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates)
{
    const vorn::gui::CWidgetLoadPath path(element, this);
    // When the load path refuses this element, nothing is read and the widget keeps its current
    // settings.
    if (path.IsRefused()) return;
    CWidget::Load(element, templates);
    // A group set earlier survives a load whose element has no "script_name_group".
    if (element.IsValue(L"script_name_group")) element.GetString(L"script_name_group", m_Group);
    std::string onLoad;
    // Without "on_load_script" the name stays empty. A state is still chosen, but no on-load
    // function runs.
    element.GetString(L"on_load_script", onLoad);
    SetOnLoadScriptName(onLoad, element.GetValue(L"lua"));
}

void CMiniGameWidget::DoUpdate()
{
    const MiniGameWidgetPtr hold(this);
    // The update handler's result is not used, and the base update always follows.
    CallHandler(m_OnUpdate);
    CWidget::DoUpdate();
}

void CMiniGameWidget::SetOnLoadScriptName(const std::string& name, const std::wstring& luaName)
{
    m_OnLoad = name;
    // The state is chosen again only when the current one is gone or the name changed. Keeping the
    // same live name does not look it up or warn again.
    if (!GetScriptState() || m_LuaName != luaName) {
        // An unknown name is stored as empty, so later GetScriptState calls return null without
        // searching. The warning appears only when a non-empty name was given.
        m_LuaName = vorn::lua::CLua::GetLua(luaName) ? luaName : std::wstring();
        if (m_LuaName.empty() && !luaName.empty())
            vorn::core::GetGuiLog().LogFormat(vorn::core::CLogClient::Warning,
                                              L"Mini-game \"%s\": no Lua state \"%s\"; no handlers run",
                                              GetId().c_str(), luaName.c_str());
    }
    vorn::lua::CLua* lua = GetScriptState();
    if (!lua || m_OnLoad.empty()) return;
    const MiniGameWidgetPtr hold(this);
    // The on-load name is called without the m_Group prefix, unlike the event handlers.
    lua->CallLuaFunction(m_OnLoad, quillet::impl::Counted(this));
}

void CMiniGameWidget::OnEndGame()
{
    // The widget passes itself as the sender.
    if (vorn::gui::CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(L"end_game", this);
}

}  // namespace vornminigames
