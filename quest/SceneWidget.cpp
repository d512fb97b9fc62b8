/*
 * Shows one scene inside a widget frame and turns pointer input into level focus and script calls.
 * A direct mouse move hit-tests the scene and sets the level's focused object. The broadcast pass
 * reads whether a direct move reached the widget. Each DoUpdate runs the scene's game update and
 * then RefreshFocus, which checks the hovered object again. Clicks go through ClickScene to the
 * level scripts, and closing is also handed to them.
 */
#include "quest/SceneWidget.h"

#include <vector>

#include "core/BadCast.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/Rect.h"
#include "core/SettingsGroup.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "gui/BaseWindow.h"
#include "gui/WidgetLoadPath.h"
#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/ScriptCache.h"
#include "quest/ScriptCalls.h"
#include "quest/SceneGroup.h"

namespace hobe {

using vorn::misc::Vector;

namespace {

constexpr int kNotClickable =
    CBaseSceneObject::ObjectFlagDisable | CBaseSceneObject::ObjectFlagHidden | CBaseSceneObject::ObjectFlagRemoved;

// Only the immediate parent group is checked: a state of a hidden or disabled group can't be
// clicked, but a state nested deeper is judged only by its own group.
bool Clickable(const CBaseSceneObject& object)
{
    if (object.ReadObjectFlag(kNotClickable)) return false;
    const CSceneGroup* group = object.GetParentGroup();
    return !group || !group->ReadObjectFlag(kNotClickable);
}

}  // namespace

CSceneWidget::CSceneWidget() : CWidget(L"", 0, BroadcastOnMouseMove) {}

CSceneWidget::CSceneWidget(const std::wstring& templateId, bool showBorder,
                           const vorn::core::CSettingsGroup& templates)
    : CSceneWidget()
{
    m_ShowBorder = showBorder;
    ApplyTemplate(templateId, templates);
}

CSceneWidget::~CSceneWidget() = default;

void CSceneWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    UpdateCloseButtonPos();
}

void CSceneWidget::OnChildAction(const std::wstring& action, vorn::gui::CWidget* sender)
{
    // The extra reference keeps the widget alive through the parent's handler and CloseScene,
    // which run scripts that may release it.
    const Ptr self(this);
    // Whether this is a close press is decided before the base handler runs. The parent is then
    // told before the scene is closed.
    const bool closing = sender && sender == m_CloseButton.get() && action == L"pressed";
    CWidget::OnChildAction(action, sender);
    if (!closing) return;
    if (const boost::intrusive_ptr<vorn::gui::CBaseWidget> parent{GetParentWidget()})
        parent->OnChildAction(L"close_button_pressed", this);
    CloseScene();
}

bool CSceneWidget::OnMouseMove(const Vector<int>& pos, int modifiers, bool broadcast)
{
    const Ptr self(this);
    if (broadcast) {
        CWidget::OnMouseMove(pos, modifiers, broadcast);
        // A broadcast move counts as inside only if a direct move reached this widget since the
        // last broadcast. The flag is reset for the next broadcast, and being outside leaves the
        // hovered object.
        m_PointerInside = m_MoveReached;
        m_MoveReached = false;
        if (!m_PointerInside) LeaveScene();
        return false;
    }
    // A child over the scene (a pop-up, the close button) has the mouse.
    if (CWidget::OnMouseMove(pos, modifiers, broadcast)) return true;
    m_MoveReached = true;
    m_Pointer = pos;
    const CScene::Ptr scene = m_Scene;
    if (!scene) return true;
    // Without a level nothing can be told: a hit is passed over, and so is the miss.
    const CLevel::Ptr level(scene->GetParentLevel());
    if (!level) return true;
    if (const CBaseSceneObject::Ptr object = HitTest(pos)) {
        Focus(*level, object.get());
    } else if (pos.X <= GetSize().X && pos.Y <= GetSize().Y) {
        Focus(*level, nullptr);
    }
    return true;
}

void CSceneWidget::Focus(CLevel& level, CBaseSceneObject* object)
{
    m_HasHovered = object != nullptr;
    m_Hovered = object;
    // The child-list stamp is recorded so RefreshFocus can tell whether the child widgets changed
    // after this hover.
    m_HoverChildStamp = GetChildListStamp();
    level.UpdateFocusedObject(object);
}

void CSceneWidget::LeaveScene()
{
    // Only the focus this widget gave is cleared. If the level now focuses another object, or the
    // hovered object is gone, the level is left alone.
    if (!m_HasHovered) return;
    m_HasHovered = false;
    CBaseSceneObject* hovered = m_Hovered.Get();
    m_Hovered = nullptr;
    const CScene::Ptr scene = m_Scene;
    const CLevel::Ptr level(scene ? scene->GetParentLevel() : nullptr);
    if (hovered && level && level->GetFocusedObject() == hovered) level->UpdateFocusedObject(nullptr);
}

bool CSceneWidget::CoveredByChildWindow() const
{
    // The climb stops at the first window above, and that window's child window decides. A parent
    // that is neither a window nor a CWidget ends the climb with false.
    for (const vorn::gui::CBaseWidget* up = GetParentWidget(); up;) {
        if (const auto* window = dynamic_cast<const vorn::gui::CBaseWindow*>(up)) return window->GetChildWindow() != nullptr;
        const auto* inner = dynamic_cast<const vorn::gui::CWidget*>(up);
        up = inner ? inner->GetParentWidget() : nullptr;
    }
    return false;
}

bool CSceneWidget::PopUpOpenedSinceHover() const
{
    // Once the stamp has changed, any live, visible child scene widget counts, even one that was
    // already open before the hover.
    if (GetChildListStamp() == m_HoverChildStamp) return false;
    for (const vorn::gui::WidgetPtr& child : GetChildWidgets()) {
        const auto* popup = dynamic_cast<const CSceneWidget*>(child.get());
        if (popup && !popup->IsDead() && !popup->HasFlags(FlagHidden | FlagDead)) return true;
    }
    return false;
}

void CSceneWidget::RefreshFocus()
{
    if (!m_PointerInside || !m_HasHovered) return;
    // A window opened over the scene's own (a dialog, a mini-game), or a
    // pop-up scene opened over the scene, takes the pointer: the scene is
    // left, and what it hovered is no longer named until the pointer moves.
    if (CoveredByChildWindow() || PopUpOpenedSinceHover()) {
        m_PointerInside = false;
        LeaveScene();
        return;
    }
    const CScene::Ptr scene = m_Scene;
    const CLevel::Ptr level(scene ? scene->GetParentLevel() : nullptr);
    if (!level) return;
    const CBaseSceneObject* hovered = m_Hovered.Get();
    const CBaseSceneObject* focused = level->GetFocusedObject();
    // Someone else's focus now, or still the one given and still there.
    if (focused && focused != hovered) {
        m_HasHovered = false;
        return;
    }
    // A hover is kept only while the level still focuses it and it is still clickable. Otherwise
    // the last pointer position is hit-tested again, so an object hidden by a script hands focus
    // to whatever lies beneath it, or to null.
    if (hovered && focused == hovered && Clickable(*hovered)) return;
    const CBaseSceneObject::Ptr object = HitTest(m_Pointer);
    Focus(*level, object.get());
}

bool CSceneWidget::OnMouseDown(const Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const Ptr self(this);
    // The scene gets the click only when no child widget took it, and the event is always
    // consumed.
    if (!CWidget::OnMouseDown(pos, button, modifiers, broadcast)) ClickScene(pos);
    return true;
}

bool CSceneWidget::OnMouseUp(const Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const Ptr self(this);
    // Releasing an item dragged from the objects box clicks where it lands.
    if (!CWidget::OnMouseUp(pos, button, modifiers, broadcast) && CCursor::Instance().GetIsDrag()) ClickScene(pos);
    return true;
}

void CSceneWidget::Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates)
{
    // A missing show_border keeps the current setting. It is read before the template because
    // ApplyTemplate acts only when there is a border.
    if (element.IsValue(L"show_border")) m_ShowBorder = element.GetValue(L"show_border") == L"true";
    ApplyTemplate(element.GetValue(L"scene_widget_template"), templates);
    CWidget::Load(element, templates);
}

void CSceneWidget::DoDraw(vorn::graphics::CRenderer& renderer)
{
    if (m_Background) m_Background->Draw(renderer);
    if (const CScene::Ptr scene = m_Scene) {
        // The guard's scope ends before CWidget::DoDraw, so the clip to the scene rectangle and
        // the origin translation don't reach the child widgets drawn over it.
        const vorn::graphics::CRenderer::StateGuard state(renderer);
        const Vector<float> size = scene->GetSize();
        const vorn::misc::Poly<4> area =
            vorn::misc::Poly4FromRect(vorn::misc::Rect<float>(m_Origin.X, m_Origin.Y, size.X, size.Y));
        renderer.SetClipPoly(area);
        renderer.RenderFilledPoly4(area, vorn::graphics::Color(0, 0, 0, 255));
        renderer.ApplyMatrix(vorn::misc::MatrixTranslation(m_Origin.X, m_Origin.Y));
        scene->DrawGame(renderer);
    }
    CWidget::DoDraw(renderer);
}

void CSceneWidget::DoUpdate()
{
    const Ptr self(this);
    // The scene is updated before RefreshFocus, so flag changes made by this frame's updates count
    // in the hover check.
    if (const CScene::Ptr scene = m_Scene) scene->UpdateGame();
    RefreshFocus();
}

void CSceneWidget::SetScene(CScene* scene)
{
    m_Scene = scene;
    const vorn::gui::Insets<float>& insets = GetInsets();
    const Vector<float> frame(insets.Left + insets.Right, insets.Top + insets.Bottom);
    if (scene) {
        // Example: insets of 10 on each side and an 800 by 600 scene give origin (10, 10) and size
        // 820 by 620. Insets are read only here, so insets set later by ApplyTemplate take effect
        // only when SetScene runs again.
        m_Origin = Vector<float>(insets.Left, insets.Top);
        if (scene->ReadFlag(CScene::FlagSceneInNewWindow))
            SetOffset(scene->GetOffset().X - m_Origin.X, scene->GetOffset().Y - m_Origin.Y);
        SetSize(scene->GetSize().X + frame.X, scene->GetSize().Y + frame.Y);
    } else {
        SetSize(frame.X, frame.Y);
    }
    if (m_Background) m_Background->SetSize(GetSize().X, GetSize().Y);
}

std::wstring CSceneWidget::GetSceneId() const
{
    return m_Scene ? m_Scene->GetId() : std::wstring();
}

void CSceneWidget::CloseChildScenes()
{
    const Ptr self(this);
    // The loop runs over a copy because CloseScene calls scripts that may change the child list.
    const Widgets snapshot = GetChildWidgets();
    for (const vorn::gui::WidgetPtr& child : snapshot)
        if (auto* scene = dynamic_cast<CSceneWidget*>(child.get())) scene->CloseScene();
}

void CSceneWidget::CloseChildSceneById(const std::wstring& id)
{
    const Ptr self(this);
    const Widgets snapshot = GetChildWidgets();
    for (const vorn::gui::WidgetPtr& child : snapshot) {
        auto* scene = dynamic_cast<CSceneWidget*>(child.get());
        if (scene && scene->GetSceneId() == id) scene->CloseScene();
    }
}

void CSceneWidget::RunMouseCickScript(CBaseSceneObject* object, const Vector<float>& point)
{
    const Ptr self(this);
    const CScene::Ptr scene = m_Scene;
    const CLevel::Ptr level(scene ? scene->GetParentLevel() : nullptr);
    const CBaseSceneObject::Ptr held(object);
    // Nothing happens while the level reports a click thread. Otherwise the modify flag is reset,
    // dragging stops and the click position is handed to the scripts before the click script runs.
    // If that script didn't set the modify flag, a wrong click is reported.
    if (CScriptCalls::CallLevel<bool>("IsClikThread")) return;
    CScriptCalls::CallLevel("quest.SetModifyFlag", false);
    CCursor::Instance().SetIsDrag(false);
    CScriptCalls::CallLevel("quest.SetClickPos", point.X, point.Y);
    RunObjectScript(CBaseSceneObject::ScriptMouseClick, object, true, true);
    if (!CScriptCalls::CallLevel<bool>("quest.GetModifyFlag")) CScriptCalls::CallLevel("wrong_click", point.X, point.Y);
    CScriptCalls::CallLevel("clear_cursor");
}

void CSceneWidget::RunIventoryClickScript(CBaseSceneObject* object)
{
    const Ptr self(this);
    RunObjectScript(CBaseSceneObject::ScriptInventoryClick, object, true, false);
}

void CSceneWidget::RunMouseEnterScript(CBaseSceneObject* object)
{
    const CBaseSceneObject::Ptr held(object);
    if (CScriptCalls::CallLevel<bool>("IsClikThread")) return;
    RunObjectScript(CBaseSceneObject::ScriptMouseEnter, object, false, false);
}

void CSceneWidget::RunMouseLeaveScript(CBaseSceneObject* object)
{
    const CBaseSceneObject::Ptr held(object);
    if (CScriptCalls::CallLevel<bool>("IsClikThread")) return;
    RunObjectScript(CBaseSceneObject::ScriptMouseLeave, object, false, false);
}

void CSceneWidget::RunObjectScript(int kind, CBaseSceneObject* object, bool events, bool wrongItemCall)
{
    CScriptCache::Instance().RunObjectScript(kind, object, events, wrongItemCall);
}

void CSceneWidget::ClearScriptCache()
{
    CScriptCache::Instance().Clear();
}

void CSceneWidget::ClickScene(const Vector<int>& pos)
{
    const Ptr self(this);
    const CScene::Ptr scene = m_Scene;
    const CBaseSceneObject::Ptr object = scene ? HitTest(pos) : nullptr;
    // Scripts get the click in absolute coordinates: a widget at (100, 50) clicked at (30, 40)
    // gives (130, 90). The hit test uses the widget-local position.
    const Vector<float> base = GetAbsPos(false);
    const Vector<float> point(static_cast<float>(pos.X) + base.X, static_cast<float>(pos.Y) + base.Y);
    if (object) {
        RunMouseCickScript(object.get(), point);
        return;
    }
    if (CScriptCalls::CallLevel<bool>("IsClikThread")) return;
    CScriptCalls::CallLevel("wrong_click", point.X, point.Y);
    CScriptCalls::CallLevel("clear_cursor");
}

void CSceneWidget::CloseScene()
{
    const Ptr self(this);
    // Closing only marks the widget and tells the level scripts; the widget is not removed from
    // its parent here.
    m_Closed = true;
    CScriptCalls::CallLevel("quest.OnCloseScene", quillet::impl::Counted(this));
    CScriptCalls::CallLevel("quest.OnLevelChanged");
}

void CSceneWidget::SetCloseButtonText(const std::wstring& text)
{
    m_CloseButtonText = text;
    if (!m_CloseButton) return;
    m_CloseButton->SetText(text);
    const Vector<float> preferred = m_CloseButton->GetPreferredSize();
    m_CloseButton->SetSize(preferred.X, preferred.Y);
    UpdateCloseButtonPos();
}

void CSceneWidget::UpdateCloseButtonPos()
{
    if (!m_CloseButton) return;
    const Vector<float> button = m_CloseButton->GetSize();
    // The button is centred horizontally and flush with the bottom: an 820 by 620 widget and a 100
    // by 30 button give offset (360, 590).
    m_CloseButton->SetOffset(GetSize().X / 2 - button.X / 2, GetSize().Y - button.Y);
}

CBaseSceneObject::Ptr CSceneWidget::HitTest(const Vector<int>& pos) const
{
    if (!m_Scene) return nullptr;
    // The origin is truncated before it is subtracted: origin (10.7, 10) and pos (50, 50) give
    // scene point (40, 40).
    const Vector<float> point(static_cast<float>(pos.X - vorn::misc::TruncateToInt(m_Origin.X)),
                              static_cast<float>(pos.Y - vorn::misc::TruncateToInt(m_Origin.Y)));
    // Children are tested from the front, the reverse of drawing order, so the child drawn last
    // and on top wins. Groups are absent from the list, and their states stand in for them.
    for (auto childs = m_Scene->GetChilds(); !childs.IsEnd(); childs.Next()) {
        const CBaseSceneObject::Ptr& child = childs.Get();
        if (Clickable(*child) && child->HitTest(point)) return child;
    }
    for (auto areas = m_Scene->GetAreas(); !areas.IsEnd(); areas.Next()) {
        const CScene::AreaPtr& area = areas.Get();
        // Areas are tried only after every object, and only the disable flag rules one out, so a
        // hidden area still receives hits.
        if (!area->ReadObjectFlag(CBaseSceneObject::ObjectFlagDisable) && area->HitTest(point)) return area;
    }
    return nullptr;
}

void CSceneWidget::ApplyTemplate(const std::wstring& templateId, const vorn::core::CSettingsGroup& templates)
{
    const vorn::core::SettingsGroupPtr style =
        templates.GetChildByAttribute(L"scene_widget_template", L"id", templateId);
    if (!m_ShowBorder || !style) return;

    // A previous close button is removed before the new one is added, so applying a template again
    // does not stack buttons.
    if (m_CloseButton) RemoveWidget(m_CloseButton.get());
    m_CloseButton = new vorn::gui::CButtonWidget(vorn::graphics::CImage(), nullptr, L"", 0, 0);
    m_CloseButton->Load(*style, templates);
    m_CloseButton->SetOffset(40, 40);
    m_CloseButton->SetText(m_CloseButtonText);
    const Vector<float> preferred = m_CloseButton->GetPreferredSize();
    m_CloseButton->SetSize(preferred.X, preferred.Y);
    AddWidget(m_CloseButton);

    m_Background = new vorn::gui::CImageWidget(style->GetValue(L"background"), L"", 0, 0);
    m_Background->SetSize(GetSize().X, GetSize().Y);
    // The background is not added as a child widget; DoDraw draws it directly beneath the scene.
    m_Background->AddFlags(FlagHidden | FlagDisabled);

    const vorn::core::SettingsGroupPtr insetsGroup = style->GetChild(L"insets");
    vorn::gui::Insets<float> insets;
    try {
        insets = vorn::gui::ReadInsets(*insetsGroup);
    } catch (const vorn::core::BadCast& e) {
        vorn::gui::CWidgetLoadPath::RethrowBadCast(e, *insetsGroup, *this);
    }
    SetInsets(insets);
}

}  // namespace hobe
