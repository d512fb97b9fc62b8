#pragma once
#include "gui/Widget.h"

namespace vorn::gui {

class CBaseWindow;
using BaseWindowPtr = boost::intrusive_ptr<CBaseWindow>;

// A widget at the top of a widget tree. It may hold one child window, which
// is modal: while it is there it takes all input of this window, is drawn
// after this window's content and is updated by it.
class CBaseWindow : public CBaseWidget {
public:
    explicit CBaseWindow(const std::wstring& id);
    ~CBaseWindow() override;

    misc::Vector<float> GetAbsPos(bool absolute) const override;
    void SetChildFocused(CWidget* widget) override;
    bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    void DoDraw(graphics::CRenderer& renderer) override;
    void DoUpdate() override;

    // Window operations, after those of every widget.
    virtual void AddChildWindow(const BaseWindowPtr& window);
    virtual void RemoveChildWindow();
    virtual void Show();
    virtual bool Hide();

    // Modal loops nest at most this deep. Each runs inside the one before it,
    // and the scripts they run share one Lua C stack with the game's close
    // hook, which still has to run from the innermost one.
    static constexpr int kMaxModalDepth = 64;
    // The modal loops running, or starting, now.
    static int GetModalDepth();

    // Shows the window as this window's modal child and runs a nested message
    // loop until EndModal is called on it; returns its modal result (0 for a
    // null window, one refused as a child window, or one that would nest the
    // loops deeper than kMaxModalDepth, which is logged and opens nothing).
    int DoModal(const BaseWindowPtr& window);
    // Stores the modal result and ends the innermost modal loop. With none
    // running it ends the main loop the way the game's close button does: a
    // close request to the main window, which the close hook answers.
    void EndModal(int result);
    int GetModalResult() const { return m_ModalResult; }

    BaseWindowPtr GetChildWindow() const { return m_ChildWindow; }
    CBaseWindow* GetParentWindow() const { return m_ParentWindow; }
    CWidget* GetFocusedWidget() const { return m_FocusedWidget.get(); }

private:
    bool RefusesAsChild(const CBaseWindow& window, const wchar_t* operation) const;
    template <class Call, class Base>
    bool RouteKey(const Call& call, const Base& base);
    template <class Call, class Base>
    bool RouteMouse(const misc::Vector<int>& pos, const Call& call, const Base& base);

    int m_ModalResult = 0;
    CBaseWindow* m_ParentWindow = nullptr;
    BaseWindowPtr m_ChildWindow;
    WidgetPtr m_FocusedWidget;  // held, so a widget removed meanwhile never dangles
};

}  // namespace vorn::gui
