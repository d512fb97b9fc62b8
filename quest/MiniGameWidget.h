#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/Widget.h"

namespace vorn::lua {
class CLua;
}

namespace vornminigames {

// An empty widget whose behaviour lives in Lua: each event calls the function
// named by the group prefix joined with the event's script name, in the state
// named at SetOnLoadScriptName. An input handler returning true consumes the
// event; otherwise, and without a state or a name, the widget behaves as a
// plain widget.
class CMiniGameWidget : public vorn::gui::CWidget {
public:
    CMiniGameWidget();
    explicit CMiniGameWidget(const std::wstring& id);
    ~CMiniGameWidget() override;

    // The larger of the "OnPreferredSize" function's vector and (0, 0) in each
    // coordinate; (0, 0) without a handler or a result that converts.
    vorn::misc::Vector<float> GetPreferredSize() const override;
    // The handler runs, then the action always goes on to the parent.
    void OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender) override;
    bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnMouseMove(const vorn::misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const vorn::misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const vorn::misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // The common keys and children, then "script_name_group" (when present) as
    // the group and SetOnLoadScriptName("on_load_script", "lua").
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;
    void DoUpdate() override;
    virtual void SetGameResult(float result) { m_GameResult = result; }
    float GetGameResult() const { return m_GameResult; }

    // Takes the state registered under the name (none when there is none) and
    // calls the function of exactly that on-load name with the widget.
    void SetOnLoadScriptName(const std::string& name, const std::wstring& luaName);
    const std::string& GetOnLoadScriptName() const { return m_OnLoad; }
    // Tells the parent "end_game"; nothing without a parent.
    void OnEndGame();

    // The state named at the last SetOnLoadScriptName while it lives; null without one.
    vorn::lua::CLua* GetScriptState() const;

    void SetOnCharScriptName(const std::string& name) { m_OnChar = name; }
    const std::string& GetOnCharScriptName() const { return m_OnChar; }
    void SetOnKeyDownScriptName(const std::string& name) { m_OnKeyDown = name; }
    const std::string& GetOnKeyDownScriptName() const { return m_OnKeyDown; }
    void SetOnKeyUpScriptName(const std::string& name) { m_OnKeyUp = name; }
    const std::string& GetOnKeyUpScriptName() const { return m_OnKeyUp; }
    void SetOnMouseMoveScriptName(const std::string& name) { m_OnMouseMove = name; }
    const std::string& GetOnMouseMoveScriptName() const { return m_OnMouseMove; }
    void SetOnMouseDownScriptName(const std::string& name) { m_OnMouseDown = name; }
    const std::string& GetOnMouseDownScriptName() const { return m_OnMouseDown; }
    void SetOnMouseUpScriptName(const std::string& name) { m_OnMouseUp = name; }
    const std::string& GetOnMouseUpScriptName() const { return m_OnMouseUp; }
    void SetOnDoubleClickScriptName(const std::string& name) { m_OnDoubleClick = name; }
    const std::string& GetOnDoubleClickScriptName() const { return m_OnDoubleClick; }
    void SetOnMouseWheelScriptName(const std::string& name) { m_OnMouseWheel = name; }
    const std::string& GetOnMouseWheelScriptName() const { return m_OnMouseWheel; }
    void SetOnUpdateScriptName(const std::string& name) { m_OnUpdate = name; }
    const std::string& GetOnUpdateScriptName() const { return m_OnUpdate; }
    void SetGroupScriptName(const std::string& name) { m_Group = name; }
    const std::string& GetGroupScriptName() const { return m_Group; }
    void SetOnPreferredSizeScriptName(const std::string& name) { m_OnPreferredSize = name; }
    const std::string& GetOnPreferredSizeScriptName() const { return m_OnPreferredSize; }
    void SetOnChildActionScriptName(const std::string& name) { m_OnChildAction = name; }
    const std::string& GetOnChildActionScriptName() const { return m_OnChildAction; }

private:
    // Calls group + name with the widget first; false when no call applies,
    // else true with the handler's result (false after an error). Callers
    // hold the widget: a handler may drop it from its parent.
    template <class... A>
    bool CallHandler(const std::string& name, bool& result, const A&... args);
    template <class... A>
    void CallHandler(const std::string& name, const A&... args);

    std::string m_OnChar;
    std::string m_OnKeyDown;
    std::string m_OnKeyUp;
    std::string m_OnMouseMove;
    std::string m_OnMouseDown;
    std::string m_OnMouseUp;
    std::string m_OnDoubleClick;
    std::string m_OnMouseWheel;
    std::string m_OnUpdate;
    std::string m_Group;
    std::string m_OnPreferredSize;
    std::string m_OnChildAction;
    std::string m_OnLoad;
    // Looked up at each call: a state destroyed meanwhile is never reached.
    std::wstring m_LuaName;
    float m_GameResult = 0;
};

using MiniGameWidgetPtr = boost::intrusive_ptr<CMiniGameWidget>;

}  // namespace vornminigames
