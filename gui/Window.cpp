/*
 * A window with a background image, an optional tool tip, dragging, open and close sounds, show
 * and hide effects, and Lua hooks. Load reads the window template and the element, builds the
 * background and tool tip, and then runs the base load. Each input handler first offers the event
 * to a function in the Lua overload table. Only when no hook state exists does it fall back to
 * CBaseWindow, and the Super methods expose that fallback. The tool tip is placed by ShowToolTip,
 * its background is fitted around it in DoUpdate, and both are drawn after the window's children
 * in DoDraw.
 */
#include "gui/Window.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Image.h"
#include "graphics/Renderer.h"
#include "gui/ButtonWidget.h"
#include "gui/EffectFactory.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetLoadPath.h"
#include "platform/window/WinTypes.h"
#include "script/Lua.h"
#include "sound/AudioManager.h"

namespace vorn::gui {
namespace {

// Applied to the background, so it is anchored to every side of the window.
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// The rectangle shrunk by the insets.
misc::Rect<float> Shrink(const misc::Rect<float>& rect, const Insets<int>& insets)
{
    // Example: rect (10, 10, 100, 50) with insets left 2, top 3, right 4, bottom 5 gives (12, 13,
    // 94, 42).
    return misc::Rect<float>(rect.X + float(insets.Left), rect.Y + float(insets.Top),
                             rect.Width - float(insets.Left + insets.Right),
                             rect.Height - float(insets.Top + insets.Bottom));
}

// -1, 1 or 0 for the first of the two words the text contains, else the middle.
int Justification(const std::wstring& text, const wchar_t* before, const wchar_t* after)
{
    // The first word is tested first, so text holding both words yields -1. For example, "left
    // right" gives -1.
    if (text.find(before) != std::wstring::npos) return -1;
    if (text.find(after) != std::wstring::npos) return 1;
    return 0;
}

// The value kept between the two bounds, which may come in either order (a
// window larger than the screen).
float ClampBetween(float value, float bound1, float bound2)
{
    // Example: bounds 0 and -200, for a window 200 wider than the screen, clamp the value into
    // [-200, 0].
    return std::clamp(value, std::min(bound1, bound2), std::max(bound1, bound2));
}

// Every number -2: the sound type's own settings apply.
void PlaySound(const std::wstring& type)
{
    core::CApplicationBase* app = core::GetApplication();
    // With no application or no audio manager, no sound plays and nothing is reported.
    if (sound::CAudioManager* audio = app ? app->GetAudioManager() : nullptr) audio->Play(type, -2, -2, -2, -2, -2);
}

}  // namespace

// A window built this way has no background until Load, and GetPreferredSize reports zero.
CWindow::CWindow() : CBaseWindow(std::wstring()) {}

CWindow::CWindow(const graphics::CImage& sprite, const std::wstring& id)
    : CBaseWindow(id), m_Background(new CImageWidget(sprite, std::wstring(), 0, 0))
{
    // Gives the window the background's size and adds the background as a child.
    SetUpBackground();
}

CWindow::~CWindow() = default;

misc::Vector<float> CWindow::GetPreferredSize() const
{
    // With no background, the preferred size is the zero vector.
    if (!m_Background) return misc::Vector<float>();
    const misc::Vector<int> size = m_Background->GetImage().GetTextureSize();
    return misc::Vector<float>(float(size.X), float(size.Y));
}

void CWindow::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    // A refused element loads nothing. The base Load later enters the same element for this
    // window, which passes through.
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"window_template");

    style->GetString(L"open_sound", m_OpenSound);
    style->GetString(L"close_sound", m_CloseSound);
    style->GetString(L"show_effect", m_ShowEffect);
    style->GetString(L"hide_effect", m_HideEffect);

    // Cleared first, so a reload whose "lua" names no existing state leaves no state name behind.
    m_LuaName.clear();
    const std::wstring& luaName = element.GetValue(L"lua");
    // Only a name for which GetLua finds a state is kept. The warning is logged only for a
    // non-empty name.
    if (lua::CLua::GetLua(luaName)) {
        m_LuaName = luaName;
    } else if (!luaName.empty()) {
        // The id is read with the common keys, further on.
        core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                    L"Window \"%s\": no Lua state \"%s\"; no script hooks run",
                                    element.GetValue(L"id").c_str(), luaName.c_str());
    }
    element.GetString(L"on_action_script", m_ActionScript);
    element.GetString(L"lua_overload_table", m_OverloadTable);

    const core::SettingsGroupPtr insetsGroup = style->GetChild(L"insets");
    // A bad inset value is rethrown with the insets group as the element, after one error line is
    // logged.
    try {
        Insets<float> insets;
        insetsGroup->GetFloat(L"left", insets.Left);
        insetsGroup->GetFloat(L"top", insets.Top);
        insetsGroup->GetFloat(L"right", insets.Right);
        insetsGroup->GetFloat(L"bottom", insets.Bottom);
        SetInsets(insets);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, *insetsGroup, *this);
    }

    // Changed only when the key is present; any text other than "true" turns dragging off.
    if (element.IsValue(L"moveable")) m_CanDrag = element.GetValue(L"moveable") == L"true";
    element.GetString(L"default_button", m_DefaultButton);

    // The background image named by the template is built, and the tool tip is built only when the
    // template names a label template.
    m_Background = new CImageWidget(style->GetValue(L"background"), std::wstring(), 0, 0);
    if (!style->GetValue(L"label_template").empty()) LoadToolTip(*style, templates);
    SetUpBackground();

    // The base load runs last, after the background has been added as a child.
    CBaseWindow::Load(element, templates);
}

// The label is loaded, centered horizontally and aligned to the top, hidden, and given zero
// insets. An optional box-image background is then built from the template.
void CWindow::LoadToolTip(const core::CSettingsGroup& style, const core::CSettingsGroup& templates)
{
    // The window template stands in as the label's element, so its
    // "label_template" names the label's own template.
    m_ToolTipLabel = new CLabelWidget;
    m_ToolTipLabel->Load(style, templates);
    m_ToolTipLabel->SetJustifications(CLabelWidget::JustifyCenterH, CLabelWidget::JustifyTop);
    m_ToolTipLabel->SetFlags(FlagHidden);
    m_ToolTipLabel->SetInsets(Insets<float>());

    const std::wstring& background = style.GetValue(L"tool_tip_background");
    if (!background.empty()) {
        m_ToolTipBackground = new CImageWidget(background, std::wstring(), 0, 0);
        m_ToolTipBackground->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    }

    // Insets, justification, word break and width are read only when there is a tool tip
    // background.
    if (m_ToolTipBackground) {
        const core::SettingsGroupPtr insetsGroup = style.GetChild(L"tool_tip_background_insets");
        try {
            // Inset values are truncated to int, so 2.9 becomes 2.
            const auto read = [&](const wchar_t* key) { return misc::TruncateToInt(insetsGroup->GetFloatValue(key)); };
            m_ToolTipInsets = Insets<int>(read(L"left"), read(L"right"), read(L"top"), read(L"bottom"));
        } catch (const core::BadCast& e) {
            CWidgetLoadPath::RethrowBadCast(e, *insetsGroup, *this);
        }
        const std::wstring& justification = style.GetValue(L"label_justification");
        // Example: "bottom right" gives 1 for both axes. Text with neither word of a pair gives 0
        // for that axis.
        m_ToolTipLabel->SetJustifications(Justification(justification, L"left", L"right"),
                                          Justification(justification, L"top", L"bottom"));
        const bool wordBreak = style.GetValue(L"multi_string_flag") == L"true";
        m_ToolTipLabel->SetWordBreak(wordBreak);
        // A fixed width is read only for word-broken labels, and the height is set to 0.
        if (wordBreak) {
            try {
                float width = 0;
                style.GetFloat(L"label_width", width);
                m_ToolTipLabel->SetSize(width, 0);
            } catch (const core::BadCast& e) {
                CWidgetLoadPath::RethrowBadCast(e, style, *this);
            }
        }
    }

    // Each color is applied only when its key is present.
    if (style.IsValue(L"tool_tip_color")) {
        graphics::Color color;
        style.GetColor(L"tool_tip_color", color);
        m_ToolTipLabel->SetColor(color);
    }
    if (style.IsValue(L"tool_tip_bkcolor")) {
        graphics::Color color;
        style.GetColor(L"tool_tip_bkcolor", color);
        m_ToolTipLabel->SetBkColor(color);
    }
}

void CWindow::SetUpBackground()
{
    // The window takes the background's size. The background is then sized from m_Size, so the two
    // match whatever SetSize stored.
    const misc::Vector<float> size = m_Background->GetSize();
    SetSize(size.X, size.Y);
    m_Background->SetSize(m_Size.X, m_Size.Y);
    m_Background->SetAnchors(AllAnchors);
    graphics::CImage& sprite = m_Background->GetImage();
    // The box and integer-destination flags are added to the sprite's existing flags rather than
    // replacing them.
    sprite.SetFlags(sprite.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    AddWidget(m_Background);
}

lua::CLua* CWindow::GetScriptState() const
{
    // Null when no state name is stored. The state is looked up again on every call.
    return m_LuaName.empty() ? nullptr : lua::CLua::GetLua(m_LuaName);
}

lua::CLua* CWindow::GetHookState() const
{
    // Hooks run only when both an overload table and a script state exist.
    return m_OverloadTable.empty() ? nullptr : GetScriptState();
}

// Returns false when there is no hook state, so the caller runs its default handling. Otherwise it
// calls the table's function named by the name, passing the window first, and stores its boolean
// result.
template <class... A>
bool CWindow::CallHook(const char* name, bool& result, const A&... args)
{
    lua::CLua* lua = GetHookState();
    if (!lua) return false;
    result = lua->CallLuaFunction<bool>(m_OverloadTable + "." + name, static_cast<CWindow*>(this), args...);
    return true;
}

template <class... A>
bool CWindow::CallHook(const char* name, const A&... args)
{
    lua::CLua* lua = GetHookState();
    if (!lua) return false;
    lua->CallLuaFunction(m_OverloadTable + "." + name, static_cast<CWindow*>(this), args...);
    return true;
}

void CWindow::OnChildAction(const std::wstring& action, CWidget* sender)
{
    // The hook takes the place of the action script. The action script runs only when there is no
    // hook state and it is named.
    if (CallHook("OnChildAction", action, sender)) return;
    lua::CLua* lua = GetScriptState();
    if (lua && !m_ActionScript.empty())
        lua->CallLuaFunction(m_ActionScript, static_cast<CWindow*>(this), action, sender);
}

bool CWindow::OnChar(wchar_t character, int modifiers, int keyData, bool broadcast)
{
    bool handled = false;
    // The character reaches Lua as a narrow string in the system code page.
    const std::string narrow = misc::ToNarrow(std::wstring(1, character), misc::kSystemCodePage);
    if (CallHook("OnChar", handled, narrow, modifiers, keyData, broadcast)) return handled;
    return CBaseWindow::OnChar(character, modifiers, keyData, broadcast);
}

bool CWindow::OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    // Held so that the window stays alive through PressDefaultButton, even if a hook or base
    // handler drops its last other reference.
    const WindowPtr self(this);
    bool handled = false;
    if (!CallHook("OnKeyDown", handled, virtualKey, modifiers, keyData, broadcast))
        handled = CBaseWindow::OnKeyDown(virtualKey, modifiers, keyData, broadcast);
    // Only an unhandled Enter key presses the default button.
    if (handled || virtualKey != platform::VK_RETURN) return handled;
    return PressDefaultButton();
}

bool CWindow::PressDefaultButton()
{
    // Nothing is pressed when no default button is named or while a child window is open.
    if (m_DefaultButton.empty() || GetChildWindow()) return false;
    const WidgetPtr found = GetWidget(m_DefaultButton, true);
    // A found widget that is not a button gives a null pointer and is ignored.
    const boost::intrusive_ptr<CButtonWidget> button(dynamic_cast<CButtonWidget*>(found.get()));
    if (!button || button->GetButtonState() == CButtonWidget::StateDisabled) return false;
    // The button and every widget it stands in must take input and be seen.
    for (const CBaseWidget* w = button.get(); w && w != this;) {
        if (w->HasFlags(FlagHidden | FlagDisabled | FlagDead)) return false;
        const auto* inner = dynamic_cast<const CWidget*>(w);
        w = inner ? inner->GetParentWidget() : nullptr;
    }
    button->OnButtonPressed();
    return true;
}

bool CWindow::OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    bool handled = false;
    if (CallHook("OnKeyUp", handled, virtualKey, modifiers, keyData, broadcast)) return handled;
    return CBaseWindow::OnKeyUp(virtualKey, modifiers, keyData, broadcast);
}

bool CWindow::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    bool handled = false;
    if (CallHook("OnDoubleClick", handled, pos, modifiers, broadcast)) return handled;
    return CBaseWindow::OnDoubleClick(pos, modifiers, broadcast);
}

bool CWindow::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    bool handled = false;
    if (CallHook("OnMouseWheel", handled, pos, delta, modifiers, broadcast)) return handled;
    return CBaseWindow::OnMouseWheel(pos, delta, modifiers, broadcast);
}

void CWindow::DoDraw(graphics::CRenderer& renderer)
{
    // The hook draws before the base draw. The tool tip is drawn after the children, background
    // first, so it appears above them.
    CallHook("DoDraw", &renderer);
    CBaseWindow::DoDraw(renderer);
    if (!m_ToolTipLabel || m_ToolTipLabel->HasFlags(FlagHidden)) return;
    if (m_ToolTipBackground) m_ToolTipBackground->Draw(renderer);
    m_ToolTipLabel->Draw(renderer);
}

void CWindow::DoUpdate()
{
    // The label is updated before its rectangle is read, so the background fits this update's
    // bounds.
    CallHook("DoUpdate");
    // Held: an update may replace them.
    const boost::intrusive_ptr<CLabelWidget> label = m_ToolTipLabel;
    const boost::intrusive_ptr<CImageWidget> background = m_ToolTipBackground;
    if (label) label->Update();
    if (label && background) {
        const misc::Rect<float> bounds = label->GetPoly().GetBoundingRect();
        const misc::Rect<float> box = Shrink(bounds, m_ToolTipInsets);
        // Coordinates and size are truncated toward zero; for example, 12.7 becomes 12.
        background->SetOffset(float(misc::TruncateToInt(box.X)), float(misc::TruncateToInt(box.Y)));
        background->SetSize(float(misc::TruncateToInt(box.Width)), float(misc::TruncateToInt(box.Height)));
    }
    if (background) background->Update();
    CBaseWindow::DoUpdate();
}

void CWindow::ShowToolTip(const misc::Vector<float>& point, const std::wstring& text)
{
    if (!m_ToolTipLabel) return;
    m_ToolTipLabel->SetText(text);
    // Clearing every flag shows the label.
    m_ToolTipLabel->SetFlags(0);
    m_ToolTipLabel->ResizeToFitText(true);
    const misc::Vector<float> size = m_ToolTipLabel->GetSize();
    // Centered horizontally under the point. Example: point (100, 50) with label size 80 by 20
    // gives (60, 50, 80, 20).
    misc::Rect<float> box(point.X - size.X * 0.5f, point.Y, size.X, size.Y);
    // With insets left 4, top 2, right 4, bottom 2, the box becomes (64, 52, 72, 16).
    if (m_ToolTipBackground) box = Shrink(box, m_ToolTipInsets);
    if (box.X < 0) {
        box.X = 0;
    } else if (box.X + box.Width > m_Size.X) {
        // In a window 120 wide, 64 plus 72 is past the edge, so X becomes 48.
        box.X = m_Size.X - box.Width;
    }
    if (box.Y < 0) {
        box.Y = 0;
    } else if (box.Y + box.Height > m_Size.Y) {
        box.Y = m_Size.Y - box.Height;
    }
    if (m_ToolTipBackground) {
        // Moves back by the left and top insets. The example ends at offset (44, 50).
        box.X -= float(m_ToolTipInsets.Left);
        box.Y -= float(m_ToolTipInsets.Top);
    }
    m_ToolTipLabel->SetOffset(box.X, box.Y);
}

bool CWindow::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    // Outside a drag, the move goes to the hook or, failing that, to the base window.
    if (!m_Dragging) {
        bool handled = false;
        if (CallHook("OnMouseMove", handled, pos, modifiers, broadcast)) return handled;
        return CBaseWindow::OnMouseMove(pos, modifiers, broadcast);
    }
    // The wanted move is the pointer's distance from the point where the drag began.
    const misc::Vector<float> wanted(float(pos.X) - m_DragStart.X, float(pos.Y) - m_DragStart.Y);
    core::CApplicationBase* app = core::GetApplication();
    const graphics::CRenderer* renderer = app ? app->GetRenderer() : nullptr;
    // With no application or renderer, the window moves without clamping.
    if (!renderer) {
        SetOffset(m_Offset.X + wanted.X, m_Offset.Y + wanted.Y);
        return true;
    }
    const std::pair<unsigned, unsigned> screen = renderer->GetSourceResolution();
    const float width = float(misc::TruncateToInt(m_Size.X));
    const float height = float(misc::TruncateToInt(m_Size.Y));
    const misc::Vector<float> abs = GetAbsPos(true);
    // Example: on a screen 800 wide, a window 300 wide is kept with its absolute X in [0, 500].
    const float x = ClampBetween(abs.X + wanted.X, 0, float(screen.first) - width);
    const float y = ClampBetween(abs.Y + wanted.Y, 0, float(screen.second) - height);
    // The offset shifts by exactly as much as the clamped absolute position moved.
    SetOffset(m_Offset.X + x - abs.X, m_Offset.Y + y - abs.Y);
    return true;
}

bool CWindow::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Any press hides the tool tip before anything else runs.
    HideToolTip();
    bool handled = false;
    if (!CallHook("OnMouseDown", handled, pos, button, modifiers, broadcast)) {
        handled = CBaseWindow::OnMouseDown(pos, button, modifiers, broadcast);
    }
    if (handled) return true;
    // A broadcast press never starts a drag.
    if (broadcast) return false;
    const float x = float(pos.X), y = float(pos.Y);
    // A drag starts only on a movable window when the press falls inside the window's own size.
    m_Dragging = m_CanDrag && x >= 0 && y >= 0 && x < m_Size.X && y < m_Size.Y;
    m_DragStart = misc::Vector<float>(x, y);
    return m_Dragging;
}

bool CWindow::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Reset before the hook, so a mouse-up ends a drag even when the hook handles it.
    m_Dragging = false;
    bool handled = false;
    if (CallHook("OnMouseUp", handled, pos, button, modifiers, broadcast)) return handled;
    return CBaseWindow::OnMouseUp(pos, button, modifiers, broadcast);
}

// The Super methods bypass CWindow's hooks, dragging and default button.
bool CWindow::SuperOnChar(wchar_t character, int modifiers, int keyData, bool broadcast)
{
    return CBaseWindow::OnChar(character, modifiers, keyData, broadcast);
}

bool CWindow::SuperOnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    return CBaseWindow::OnKeyDown(virtualKey, modifiers, keyData, broadcast);
}

bool CWindow::SuperOnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast)
{
    return CBaseWindow::OnKeyUp(virtualKey, modifiers, keyData, broadcast);
}

bool CWindow::SuperOnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    return CBaseWindow::OnMouseMove(pos, modifiers, broadcast);
}

bool CWindow::SuperOnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    return CBaseWindow::OnMouseDown(pos, button, modifiers, broadcast);
}

bool CWindow::SuperOnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    return CBaseWindow::OnMouseUp(pos, button, modifiers, broadcast);
}

bool CWindow::SuperOnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    return CBaseWindow::OnDoubleClick(pos, modifiers, broadcast);
}

bool CWindow::SuperOnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    return CBaseWindow::OnMouseWheel(pos, delta, modifiers, broadcast);
}

void CWindow::SuperOnChildAction(const std::wstring& action, CWidget* sender)
{
    // Calls CBaseWidget's handler directly, passing over CBaseWindow's.
    CBaseWidget::OnChildAction(action, sender);
}

bool CWindow::StartEffect(const std::wstring& name, const wchar_t* what)
{
    try {
        // An unknown name throws UnknownName, which is logged as a warning and returns false.
        AddEffect(EffectFactory::Instance().Create(name));
        return true;
    } catch (const EffectFactory::UnknownName&) {
        core::GetGuiLog().LogFormat(core::CLogClient::Warning, L"Window \"%s\": unknown %s effect \"%s\"; none runs",
                                    m_Id.c_str(), what, name.c_str());
        return false;
    }
}

void CWindow::AddChildWindow(const BaseWindowPtr& window)
{
    // Adding a non-null child window hides the tool tip first.
    if (window) HideToolTip();
    CBaseWindow::AddChildWindow(window);
}

void CWindow::Show()
{
    PlaySound(m_OpenSound);
    // The open sound plays on every call. The show effect runs once, and its name is cleared
    // whether or not it started.
    if (m_ShowEffect.empty()) return;
    StartEffect(m_ShowEffect, L"show");
    m_ShowEffect.clear();
}

bool CWindow::Hide()
{
    HideToolTip();
    PlaySound(m_CloseSound);
    // The hide effect's name is cleared only when it starts, so an unknown name is tried again on
    // the next hide.
    if (!m_HideEffect.empty() && StartEffect(m_HideEffect, L"hide")) m_HideEffect.clear();
    return true;
}

void CWindow::HideToolTip()
{
    // Setting the flags replaces all of the label's flags with FlagHidden alone.
    if (m_ToolTipLabel) m_ToolTipLabel->SetFlags(FlagHidden);
}

}  // namespace vorn::gui
