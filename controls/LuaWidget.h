#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/Widget.h"

namespace vorn::lua {
class CLua;
}

namespace vorn::gui {

// A widget whose behaviour is a Lua table: every handler, the drawing, the
// update, child actions and loading are first offered to "<table>.<name>"
// in a named Lua state; the widget's own behaviour runs when Lua does not
// take the call (false, an error, a missing function or a result that is
// neither boolean nor number). Without both a state and a table it is a
// plain widget.
class CLuaWidget : public CWidget {
public:
    CLuaWidget(const std::wstring& id, unsigned layer, int broadcastMask);
    ~CLuaWidget() override;

    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // The common keys and children, "lua", "lua_overload_table", then
    // "<table>.Load"(widget, element, templates).
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;
    void DoUpdate() override;

    // Keeps the name when a living state has it, else none.
    void SetLua(const std::wstring& name);
    // With a state, "<name>.__CreateInstance"() may answer the name of the
    // widget's own table; an empty answer or a failure keeps the given name.
    void SetOverloadTable(const std::string& name);
    const std::string& GetOverloadTable() const { return m_OverloadTable; }
    // The state named by SetLua while it lives; null without one.
    lua::CLua* GetLua() const;
    bool IsActive() const;

private:
    enum Hook {
        HookOnChildAction,
        HookOnChar,
        HookOnKeyDown,
        HookOnKeyUp,
        HookOnMouseMove,
        HookOnMouseDown,
        HookOnMouseUp,
        HookOnDoubleClick,
        HookOnMouseWheel,
        HookDoDraw,
        HookDoUpdate,
    };

    // The state when the table's functions apply, else null.
    lua::CLua* GetHookState() const;
    // Calls "<table>.<hook>" with the widget first; false when Lua did not
    // take the call. A function found missing is reported once: until it
    // appears, later calls only look for it.
    template <class... A>
    bool CallHook(Hook hook, const A&... args);
    // Keeps a held widget alive across a hook and its fallback: a hook may
    // drop the widget's last other owner.
    boost::intrusive_ptr<CLuaWidget> HoldSelf();

    // Looked up again whenever the states' names changed: a state destroyed
    // since is never reached.
    std::wstring m_LuaName;
    mutable lua::CLua* m_Lua = nullptr;
    mutable unsigned long long m_LuaNamesVersion = kNoVersion;
    static constexpr unsigned long long kNoVersion = ~0ull;
    std::string m_OverloadTable;
    // Bits of the hooks reported missing since the table was set.
    unsigned m_MissingHooks = 0;
};

using LuaWidgetPtr = boost::intrusive_ptr<CLuaWidget>;

}  // namespace vorn::gui
