#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/BaseWindow.h"
#include "gui/Insets.h"

namespace vorn::graphics {
class CImage;
}
namespace vorn::lua {
class CLua;
}

namespace vorn::gui {

class CImageWidget;
class CLabelWidget;

// A window built from the GUI XML: a background picture that stretches with
// the window, a tool-tip label (with an optional background) drawn over
// everything else, and the style of its template: sounds, effects, insets.
// Style keys come from the "window_template" only, content keys from the
// window's own element only.
class CWindow : public CBaseWindow {
public:
    CWindow();
    // A background made from a copy of the sprite; the window takes its size.
    CWindow(const graphics::CImage& sprite, const std::wstring& id);
    ~CWindow() override;

    // The background picture's size; (0, 0) without one.
    misc::Vector<float> GetPreferredSize() const override;
    // The window keys of the template and the element, the background and the
    // tool tip, then the common keys and the children.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    // The content, then the tool tip on top.
    void DoDraw(graphics::CRenderer& renderer) override;
    // Updates the tool-tip label and background, which are not children, and
    // fits the background around the label.
    void DoUpdate() override;
    // With a script state, the functions of the overload table ("lua_overload_table")
    // replace the window's handlers: a table "menu" gives "menu.OnChar" and so on.
    // Actions go to "<table>.OnChildAction", else to the "on_action_script"
    // function. The drawing and update hooks run before the native ones.
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast) override;
    // Return that nothing in the window took (a single-line edit lets it
    // through) presses the window's default button.
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // A press inside the window that nothing else handled starts a drag;
    // while it lasts the moves go to the drag only, and the window is kept on
    // the design resolution's screen.
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;

    // A tool tip does not outlast what covers or ends its window: a child
    // window taking over, the window's hiding or a press on it hides the tip.
    void AddChildWindow(const BaseWindowPtr& window) override;
    // The open sound every time; the show effect once, as its name is cleared.
    void Show() override;
    // The close sound every time; the hide effect once. Always true.
    bool Hide() override;

    // The point in window coordinates: the tip is centred on it horizontally
    // with its top edge there, then kept inside the window. Nothing happens
    // without a tool-tip label.
    void ShowToolTip(const misc::Vector<float>& point, const std::wstring& text);
    void HideToolTip();

    // The window-level handling without a script hook or dragging, for hooks
    // that want the built-in behaviour as well.
    bool SuperOnChar(wchar_t character, int modifiers, int keyData, bool broadcast);
    bool SuperOnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast);
    bool SuperOnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast);
    bool SuperOnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast);
    bool SuperOnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast);
    bool SuperOnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast);
    bool SuperOnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast);
    bool SuperOnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast);
    // The widget base's action handling, which passes nothing on.
    void SuperOnChildAction(const std::wstring& action, CWidget* sender);

    // The id of the button that Return presses ("default_button" of the
    // element); empty for none. A disabled or hidden button is not pressed.
    void SetDefaultButton(const std::wstring& id) { m_DefaultButton = id; }
    const std::wstring& GetDefaultButton() const { return m_DefaultButton; }
    // Presses the default button as a click would; false when there is none to press.
    bool PressDefaultButton();

    void SetCanDrag(bool canDrag) { m_CanDrag = canDrag; }
    bool IsCanDrag() const { return m_CanDrag; }
    bool IsDragging() const { return m_Dragging; }

    const boost::intrusive_ptr<CImageWidget>& GetBackground() const { return m_Background; }
    const boost::intrusive_ptr<CImageWidget>& GetToolTipBackground() const { return m_ToolTipBackground; }
    const boost::intrusive_ptr<CLabelWidget>& GetToolTipLabel() const { return m_ToolTipLabel; }
    // Applied as a shrink of the label's rectangle: negative values make the
    // background larger than the label.
    const Insets<int>& GetToolTipInsets() const { return m_ToolTipInsets; }

    // The state named by "lua" at Load while it lives; null without one.
    lua::CLua* GetScriptState() const;
    const std::string& GetActionScript() const { return m_ActionScript; }
    const std::string& GetOverloadTable() const { return m_OverloadTable; }
    const std::wstring& GetShowEffect() const { return m_ShowEffect; }
    const std::wstring& GetHideEffect() const { return m_HideEffect; }
    const std::wstring& GetOpenSound() const { return m_OpenSound; }
    const std::wstring& GetCloseSound() const { return m_CloseSound; }

private:
    void LoadToolTip(const core::CSettingsGroup& windowTemplate, const core::CSettingsGroup& templates);
    // The window takes the background's size and the background follows the
    // window's from then on.
    void SetUpBackground();
    // Adds the named effect and tells whether the factory knew the name; an
    // unknown name gets a warning and no effect.
    bool StartEffect(const std::wstring& name, const wchar_t* what);
    // The state when the overload table's hooks apply, else null.
    lua::CLua* GetHookState() const;
    // Calls "<table>.<name>" with the window first; false when the hook does
    // not apply, else true with the hook's result (false after an error).
    template <class... A>
    bool CallHook(const char* name, bool& result, const A&... args);
    template <class... A>
    bool CallHook(const char* name, const A&... args);

    // The state is looked up by name at each hook: one destroyed since Load
    // is never reached through a stale pointer.
    std::wstring m_LuaName;
    std::string m_ActionScript;
    std::string m_OverloadTable;
    boost::intrusive_ptr<CImageWidget> m_Background;
    boost::intrusive_ptr<CImageWidget> m_ToolTipBackground;
    Insets<int> m_ToolTipInsets;
    boost::intrusive_ptr<CLabelWidget> m_ToolTipLabel;
    std::wstring m_DefaultButton;
    bool m_CanDrag = true;
    bool m_Dragging = false;
    misc::Vector<float> m_DragStart;
    std::wstring m_ShowEffect;
    std::wstring m_HideEffect;
    std::wstring m_OpenSound;
    std::wstring m_CloseSound;
};

using WindowPtr = boost::intrusive_ptr<CWindow>;

}  // namespace vorn::gui
