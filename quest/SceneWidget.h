#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "core/LifeLink.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"
#include "quest/BaseSceneObject.h"
#include "quest/Scene.h"

namespace vorn::core {
class CSettingsGroup;
}

namespace hobe {

class CLevel;

// Shows one scene of a level, clipped over black, optionally inside a frame
// (background, insets and a close button from "scene_widget_template"), and
// turns the mouse into game logic: the object under the mouse becomes the
// level's focus, and a click runs the object's click script through the
// scripts' fixed call sequence. Pop-up scenes are scene widgets among its
// children. Every operation that calls Lua and goes on afterwards keeps the
// widget, its scene, level and object alive through counted references, so a
// script may drop any of them meanwhile.
class CSceneWidget : public vorn::gui::CWidget {
public:
    using Ptr = boost::intrusive_ptr<CSceneWidget>;

    CSceneWidget();
    // Lua's way: the frame from the template of that id, no Load.
    CSceneWidget(const std::wstring& templateId, bool showBorder, const vorn::core::CSettingsGroup& templates);
    ~CSceneWidget() override;

    // Also places the close button.
    void SetSize(float width, float height) override;
    // Passes the action up; the close button's "pressed" also sends
    // "close_button_pressed" to the parent and closes the scene.
    void OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender) override;
    // Tells the scene's level which object is under the mouse. The widget
    // also sees every move's broadcast pass: a move that did not reach the
    // scene itself (the pointer left it, or went onto something over it)
    // takes away the focus this widget gave.
    bool OnMouseMove(const vorn::misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // Any button clicks the scene.
    bool OnMouseDown(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // "show_border" from the element, the frame from the template, then the common keys.
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;
    void DoDraw(vorn::graphics::CRenderer& renderer) override;
    // Updates the scene; and while the pointer rests on it, an object that
    // can no longer be hit (taken, hidden, removed) gives up the focus to
    // whatever is under the pointer now, without waiting for a move.
    void DoUpdate() override;

    // Null shows nothing; the widget takes the scene's size plus the insets.
    void SetScene(CScene* scene);
    CScene* GetScene() const { return m_Scene.get(); }
    std::wstring GetSceneId() const;
    void CloseChildScenes();
    // Every child scene widget showing a scene of that id.
    void CloseChildSceneById(const std::wstring& id);
    // The click sequence for the object at the click point (absolute).
    void RunMouseCickScript(CBaseSceneObject* object, const vorn::misc::Vector<float>& point);
    void RunIventoryClickScript(CBaseSceneObject* object);
    static void RunMouseEnterScript(CBaseSceneObject* object);
    static void RunMouseLeaveScript(CBaseSceneObject* object);
    // The process-wide compiler and starter of object scripts.
    static void RunObjectScript(int kind, CBaseSceneObject* object, bool events, bool wrongItemCall);
    static void ClearScriptCache();
    // The hit test and click for a point in widget coordinates.
    void ClickScene(const vorn::misc::Vector<int>& pos);
    // Marks the widget closed and tells the scripts; the scripts remove it.
    void CloseScene();
    bool IsDead() const { return m_Closed; }

    void SetInitPos(const vorn::misc::Vector<float>& pos) { m_InitPos = pos; }
    vorn::misc::Vector<float> GetInitPos() const { return m_InitPos; }
    void SetCloseButtonText(const std::wstring& text);
    void UpdateCloseButtonPos();
    const vorn::gui::ButtonWidgetPtr& GetCloseButton() const { return m_CloseButton; }
    const vorn::gui::ImageWidgetPtr& GetBackground() const { return m_Background; }
    // Where the scene's (0, 0) lies in the widget.
    vorn::misc::Vector<float> GetSceneOrigin() const { return m_Origin; }
    // The object or area under a point in widget coordinates, or null.
    CBaseSceneObject::Ptr HitTest(const vorn::misc::Vector<int>& pos) const;

private:
    void ApplyTemplate(const std::wstring& templateId, const vorn::core::CSettingsGroup& templates);
    // Makes the object (or nothing) the level's focus, as this widget's.
    void Focus(CLevel& level, CBaseSceneObject* object);
    void LeaveScene();
    void RefreshFocus();
    bool CoveredByChildWindow() const;
    // The child list changed since the focus was given, and a pop-up scene is open.
    bool PopUpOpenedSinceHover() const;

    CScene::Ptr m_Scene;
    vorn::misc::Vector<float> m_Origin;
    bool m_ShowBorder = false;
    vorn::gui::ButtonWidgetPtr m_CloseButton;
    vorn::gui::ImageWidgetPtr m_Background;
    std::wstring m_CloseButtonText;
    vorn::misc::Vector<float> m_InitPos;
    bool m_Closed = false;
    // The pointer as the last moves left it: whether the last move reached
    // the scene (not a child over it), where, and the focus given then.
    bool m_MoveReached = false;
    bool m_PointerInside = false;
    vorn::misc::Vector<int> m_Pointer;
    bool m_HasHovered = false;
    vorn::misc::CLifeLink<CBaseSceneObject> m_Hovered;
    std::uint64_t m_HoverChildStamp = 0;
};

}  // namespace hobe
