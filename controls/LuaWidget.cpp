/*
 * Offers a widget's input, drawing, update and child actions to functions of a Lua table before
 * its own behaviour runs. The state is found by name and looked up again only when the global
 * names version changes, so a stale pointer is not kept. Each handler holds the widget, calls
 * CallHook and falls back to CWidget when the hook answers false. CallHook builds "<table>.<hook>"
 * from kHookNames and keeps one bit per hook found missing. Load reads both names, warns on a
 * mismatch and calls the table's Load.
 */
#include "controls/LuaWidget.h"

#include <cstring>
#include <iterator>

#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"
#include "script/Lua.h"

namespace vorn::gui {
namespace {

// In the order of CLuaWidget::Hook.
const char* const kHookNames[] = {"OnChildAction", "OnChar",       "OnKeyDown",     "OnKeyUp",
                                  "OnMouseMove",   "OnMouseDown",  "OnMouseUp",     "OnDoubleClick",
                                  "OnMouseWheel",  "DoDraw",       "DoUpdate"};

}  // namespace

CLuaWidget::CLuaWidget(const std::wstring& id, unsigned layer, int broadcastMask) : CWidget(id, layer, broadcastMask) {}

CLuaWidget::~CLuaWidget() = default;

void CLuaWidget::SetLua(const std::wstring& name)
{
    // A name with no state at this moment is dropped, so the widget stays inactive even if such a
    // state appears later.
    m_LuaName = lua::CLua::GetLua(name) ? name : std::wstring();
    // Forces GetLua to look the name up again on its next call.
    m_LuaNamesVersion = kNoVersion;
}

lua::CLua* CLuaWidget::GetLua() const
{
    if (m_LuaName.empty()) return nullptr;
    const unsigned long long version = lua::CLua::GetNamesVersion();
    // The cached pointer is used only while the names version is unchanged; any change refreshes
    // it.
    if (version != m_LuaNamesVersion) {
        m_Lua = lua::CLua::GetLua(m_LuaName);
        m_LuaNamesVersion = version;
    }
    return m_Lua;
}

bool CLuaWidget::IsActive() const
{
    return GetHookState() != nullptr;
}

lua::CLua* CLuaWidget::GetHookState() const
{
    // Hooks need both a table name and a living state.
    return m_OverloadTable.empty() ? nullptr : GetLua();
}

void CLuaWidget::SetOverloadTable(const std::string& name)
{
    const LuaWidgetPtr self = HoldSelf();
    m_OverloadTable = name;
    // A new table may have functions the old one lacked, so every hook is tried again.
    m_MissingHooks = 0;
    lua::CLua* lua = GetHookState();
    if (!lua) return;
    const std::string instance = lua->CallLuaFunction<std::string>(name + ".__CreateInstance");
    // A non-empty answer replaces the table name, so every later hook and Load call goes to that
    // instance table.
    if (!instance.empty()) m_OverloadTable = instance;
}

LuaWidgetPtr CLuaWidget::HoldSelf()
{
    // A widget nobody holds yet (one on the stack, or still being made) must
    // not be destroyed by the release at the end of the call.
    return GetRefCount() > 0 ? LuaWidgetPtr(this) : LuaWidgetPtr();
}

template <class... A>
bool CLuaWidget::CallHook(Hook hook, const A&... args)
{
    lua::CLua* lua = GetHookState();
    if (!lua) return false;
    // One name per Hook keeps indexing by hook in range.
    static_assert(std::size(kHookNames) == HookDoUpdate + 1);
    const char* name = kHookNames[hook];
    std::string function;
    function.reserve(m_OverloadTable.size() + 1 + std::strlen(name));
    function.append(m_OverloadTable);
    function.push_back('.');
    function.append(name);
    // HookOnMouseDown is 5, so its bit is 32; the eleven hooks fit in the mask.
    const unsigned bit = 1u << hook;
    // A hook known missing is only looked up, not called; once the function exists its bit is
    // cleared and the call goes ahead.
    if (m_MissingHooks & bit) {
        if (!lua->HasFunction(function)) return false;
        m_MissingHooks &= ~bit;
    }
    bool seen = false;
    // The widget goes first, before the handler's own arguments.
    const bool taken = lua->CallLuaFunctionSeeing<bool>(function, seen, static_cast<CLuaWidget*>(this), args...);
    if (taken) return true;
    // The call may have given up the widget's state: look it up again. The
    // function seen right after the call in the same state is still there.
    lua::CLua* after = GetHookState();
    // The bit is set only when the state still exists and lacks the function; a function the call
    // saw in this same state needs no lookup, so a false answer from an existing function leaves
    // the bit clear.
    if (after && !(seen && after == lua) && !after->HasFunction(function)) m_MissingHooks |= bit;
    return false;
}

void CLuaWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnChildAction, action, sender)) return;
    CWidget::OnChildAction(action, sender);
}

bool CLuaWidget::OnChar(wchar_t character, int modifiers, int keyData, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    // The character reaches Lua as a one-character UTF-8 string.
    const std::string text = misc::ToNarrowUtf8(std::wstring(1, character));
    if (CallHook(HookOnChar, text, modifiers, keyData, broadcast)) return true;
    return CWidget::OnChar(character, modifiers, keyData, broadcast);
}

bool CLuaWidget::OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnKeyDown, virtualKey, modifiers, keyData, broadcast)) return true;
    return CWidget::OnKeyDown(virtualKey, modifiers, keyData, broadcast);
}

bool CLuaWidget::OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnKeyUp, virtualKey, modifiers, keyData, broadcast)) return true;
    return CWidget::OnKeyUp(virtualKey, modifiers, keyData, broadcast);
}

bool CLuaWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnMouseMove, pos, modifiers, broadcast)) return true;
    return CWidget::OnMouseMove(pos, modifiers, broadcast);
}

bool CLuaWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnMouseDown, pos, button, modifiers, broadcast)) return true;
    return CWidget::OnMouseDown(pos, button, modifiers, broadcast);
}

bool CLuaWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnMouseUp, pos, button, modifiers, broadcast)) return true;
    return CWidget::OnMouseUp(pos, button, modifiers, broadcast);
}

bool CLuaWidget::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnDoubleClick, pos, modifiers, broadcast)) return true;
    return CWidget::OnDoubleClick(pos, modifiers, broadcast);
}

bool CLuaWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookOnMouseWheel, pos, delta, modifiers, broadcast)) return true;
    return CWidget::OnMouseWheel(pos, delta, modifiers, broadcast);
}

void CLuaWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const LuaWidgetPtr self = HoldSelf();
    CWidget::Load(element, templates);
    const std::wstring& luaName = element.GetValue(L"lua");
    std::string table;
    element.GetString(L"lua_overload_table", table);
    SetLua(luaName);
    // An unknown state name is reported first; otherwise a state name without a table, or a table
    // without a state name, is reported.
    if (!luaName.empty() && m_LuaName.empty()) {
        core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                    L"Lua widget \"%s\": no Lua state \"%s\"; it stays inactive", GetId().c_str(),
                                    luaName.c_str());
    } else if (luaName.empty() != table.empty()) {
        core::GetGuiLog().LogFormat(
            core::CLogClient::Warning,
            L"Lua widget \"%s\": \"lua\" and \"lua_overload_table\" go together; it stays inactive", GetId().c_str());
    }
    // Set even after a warning: with no state name or no table, GetHookState stays null and no
    // hook or Load call runs.
    SetOverloadTable(table);
    lua::CLua* lua = GetHookState();
    // Called with the instance table name if SetOverloadTable replaced it; the answer is ignored.
    if (lua) lua->CallLuaFunction(m_OverloadTable + ".Load", static_cast<CLuaWidget*>(this), &element, &templates);
}

void CLuaWidget::DoDraw(graphics::CRenderer& renderer)
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookDoDraw, &renderer)) return;
    CWidget::DoDraw(renderer);
}

void CLuaWidget::DoUpdate()
{
    const LuaWidgetPtr self = HoldSelf();
    if (CallHook(HookDoUpdate)) return;
    CWidget::DoUpdate();
}

}  // namespace vorn::gui
