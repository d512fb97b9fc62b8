/*
 * Draws a button from one texture cut into four equal-width columns, one per state (normal, over,
 * pressed, disabled), each column a hidden child image widget. The mouse handlers move m_State and
 * call ShowStates to pick the pair of pictures to cross-fade, and DoUpdate sets that pair's alphas
 * and mixes the label colour from the fade timer on every update. Load takes fade time, sounds,
 * image, label and colours from the element's template. The "overed", "lost_over" and "pressed"
 * actions go to the parent widget.
 */
#include "gui/ButtonWidget.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "graphics/Image.h"
#include "gui/Cursor.h"
#include "gui/WidgetLoadPath.h"
#include "sound/AudioManager.h"

namespace vorn::gui {
namespace {

namespace color_detail = graphics::color_detail;

// A state picture's widget colour with another alpha.
void SetAlpha(CWidget& widget, int alpha)
{
    graphics::Color color = widget.GetColor();
    color.Alpha = alpha;
    widget.SetColor(color);
}

}  // namespace

// Broadcast moves and releases are added so the button still hears the pointer leave it and a
// release made outside it.
CButtonWidget::CButtonWidget(const graphics::CImage& image, CLabelWidget* label, const std::wstring& id, unsigned layer,
                             int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Label(label),
      m_FadeTimer(nullptr)
{
    // The size is the larger of the label and one column: a 400x50 texture gives 100x50, so an
    // 80x30 label still gets a 100x50 button.
    misc::Vector<float> size = m_Label ? m_Label->GetSize() : misc::Vector<float>();
    if (SetStateImages(image)) {
        const misc::Vector<int> texture = image.GetTextureSize();
        size.X = std::max(size.X, float(texture.X / 4));
        size.Y = std::max(size.Y, float(texture.Y));
    }
    // Added after the pictures, so the label is in front of them.
    AddWidget(m_Label);
    CWidget::SetSize(size.X, size.Y);
    ShowStates(StateNormal, StateOver);
    // ShowStates leaves the direction at -1; 1 turns the pair back to the normal picture.
    SetFadeDirection(1);
}

CButtonWidget::~CButtonWidget() = default;

bool CButtonWidget::SetStateImages(const graphics::CImage& image)
{
    // Without a texture the old pictures stay and the caller keeps its size.
    if (!image.GetTexture()) return false;
    const misc::Vector<int> texture = image.GetTextureSize();
    const int width = texture.X / 4;
    for (int state = StateNormal; state <= StateDisabled; ++state) {
        // A replaced picture stays in the child list, hidden for good.
        if (m_StateImages[state]) m_StateImages[state]->AddFlags(FlagHidden);
        ImageWidgetPtr picture(new CImageWidget(image, std::wstring(), 0, 0));
        picture->SetSize(m_Size.X, m_Size.Y);
        picture->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
        // Column state * width: in a 400-wide texture, index 2 takes x 200 to 299.
        picture->GetImage().SetSourceRect(misc::Rect<int>(state * width, 0, width, texture.Y));
        picture->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
        picture->AddFlags(FlagHidden);
        m_StateImages[state] = picture;
    }
    // Each one added goes in front: the normal picture ends up frontmost.
    for (int state = StateDisabled; state >= StateNormal; --state) AddWidget(m_StateImages[state]);
    return true;
}

// Shows only the pictures from and to, both opaque, and starts fading toward to. Every call here
// passes from < to, so from is the front picture of the pair.
void CButtonWidget::ShowStates(int from, int to)
{
    m_FadeFrom = from;
    m_FadeTo = to;
    SetFadeDirection(-1);
    for (int state = StateNormal; state <= StateDisabled; ++state) {
        const ImageWidgetPtr& picture = m_StateImages[state];
        if (!picture) continue;
        SetAlpha(*picture, 255);
        if (state == from || state == to) picture->RemFlags(FlagHidden);
        else picture->AddFlags(FlagHidden);
    }
    // The label starts in from's colour; DoUpdate mixes it from there.
    if (m_Label) m_Label->SetColor(m_LabelColors[from]);
}

// Shows one picture with no fade: equal from and to make DoUpdate return at once.
void CButtonWidget::ShowState(int state)
{
    m_State = state;
    m_FadeFrom = m_FadeTo = state;
    for (int each = StateNormal; each <= StateDisabled; ++each) {
        const ImageWidgetPtr& picture = m_StateImages[each];
        if (!picture) continue;
        SetAlpha(*picture, 255);
        if (each == state) picture->RemFlags(FlagHidden);
        else picture->AddFlags(FlagHidden);
    }
    if (m_Label) m_Label->SetColor(m_LabelColors[state]);
}

void CButtonWidget::SetFadeDirection(float k)
{
    m_FadeDirection = k;
    if (core::CTimer* timer = m_FadeTimer.Get()) timer->SetK(k);
}

void CButtonWidget::DoUpdate()
{
    // Nothing to fade: a single state is shown, or one of the pictures is missing.
    if (m_FadeFrom == m_FadeTo || !m_StateImages[m_FadeFrom] || !m_StateImages[m_FadeTo]) return;
    const graphics::Color& from = m_LabelColors[m_FadeFrom];
    const graphics::Color& to = m_LabelColors[m_FadeTo];
    int alpha = 0;
    graphics::Color label;
    core::CTimer* timer = m_FadeTimer.Get();
    if (m_FadeTime > 0 && timer) {
        const float time = std::clamp(timer->GetTime(), 0.0f, m_FadeTime);
        // Written back so the timer never runs past either end of the fade.
        timer->SetTime(time);
        const float f = time / m_FadeTime;
        // Fade time 0.2 and time 0.05 give f = 0.25: the from picture gets alpha 63 and the to
        // picture stays opaque behind it.
        alpha = int(f * 255);
        // Computed wide: colours from the settings may hold any 32-bit channel.
        const auto mix = [f](int32_t a, int32_t b) {
            // f = 1 gives from's channel and f = 0 gives to's; a channel going from 0 to 200 at f
            // = 0.25 becomes 150.
            return color_detail::ClampReal(double(a) + (double(b) - double(a)) * (1.0 - double(f)));
        };
        label = graphics::Color(mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue),
                                mix(from.Alpha, to.Alpha));
    } else {
        // Without a fade (or without a timer tree to run one) the pictures switch at once.
        alpha = m_FadeDirection > 0 ? 255 : 0;
        // Direction above zero shows from fully; otherwise from turns transparent and to takes
        // over.
        label = m_FadeDirection > 0 ? from : to;
    }
    SetAlpha(*m_StateImages[m_FadeFrom], alpha);
    SetAlpha(*m_StateImages[m_FadeTo], alpha == 255 ? 0 : 255);
    if (m_Label) m_Label->SetColor(label);
}

// Uses the same rule as the constructor, with the normal picture's texture.
misc::Vector<float> CButtonWidget::GetPreferredSize() const
{
    misc::Vector<float> size = m_Label ? m_Label->GetPreferredSize() : misc::Vector<float>();
    if (const ImageWidgetPtr& normal = m_StateImages[StateNormal]) {
        const misc::Vector<int> texture = normal->GetImage().GetTextureSize();
        size.X = std::max(size.X, float(texture.X / 4));
        size.Y = std::max(size.Y, float(texture.Y));
    }
    return size;
}

bool CButtonWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    // The base handler runs first, so children get the move even when the button is disabled.
    CWidget::OnMouseMove(pos, modifiers, broadcast);
    // The state, not FlagDisabled: that flag keeps every event away already.
    if (m_State == StateDisabled) return false;
    // A hit-pass move is inside by definition. A broadcast move is tested against the truncated
    // size, so a width of 100.7 covers x 0 to 99.
    const bool inside = !broadcast || (pos.X >= 0 && pos.X < misc::TruncateToInt(m_Size.X) && pos.Y >= 0 &&
                                       pos.Y < misc::TruncateToInt(m_Size.Y));
    if (inside) {
        CCursor::Instance().SetCursor(CCursor::CursorHand);
        SetFadeDirection(-1);
        // Sound and "overed" come only on entering from the normal state, not on every move.
        if (m_State != StatePressed && m_State != StateOver) {
            PlaySound(m_OverSound);
            m_State = StateOver;
            SendAction(L"overed");
        }
        return true;
    }
    // Leaving while pressed fades back but keeps the state, so the release can still tell it began
    // on this button.
    if (m_State == StatePressed) {
        SetFadeDirection(1);
        return false;
    }
    if (m_State == StateOver) SendAction(L"lost_over");
    m_State = StateNormal;
    SetFadeDirection(1);
    return false;
}

bool CButtonWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    CWidget::OnMouseDown(pos, button, modifiers, broadcast);
    // Only the hit pass presses; a broadcast down elsewhere leaves the button as it is.
    if (m_State == StateDisabled || broadcast) return false;
    m_State = StatePressed;
    ShowStates(StateOver, StatePressed);
    return true;
}

bool CButtonWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    CWidget::OnMouseUp(pos, button, modifiers, broadcast);
    const bool inside = pos.X >= 0 && float(pos.X) < m_Size.X && pos.Y >= 0 && float(pos.Y) < m_Size.Y;
    if (m_State == StateDisabled) {
        // Every release comes in both passes: the click on the button is the hit pass.
        if (inside && !broadcast) PlaySound(m_DisabledPressSound);
        return false;
    }
    // The first pass to see the release clears the pressed state, so OnButtonPressed runs once
    // even though the release arrives in both passes.
    const bool wasPressed = m_State == StatePressed;
    if (wasPressed) ShowStates(StateNormal, StateOver);
    m_State = inside ? StateOver : StateNormal;
    if (inside && wasPressed) OnButtonPressed();
    // Claims only the hit-pass release.
    return !broadcast;
}

bool CButtonWidget::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    // A double click counts as another press, and the following release completes it.
    return OnMouseDown(pos, LeftButton, modifiers, broadcast);
}

void CButtonWidget::OnButtonPressed()
{
    PlaySound(m_PressSound);
    SendAction(L"pressed");
}

void CButtonWidget::SetText(const std::wstring& text)
{
    if (m_Label) m_Label->SetText(text);
}

std::wstring CButtonWidget::GetText() const
{
    return m_Label ? m_Label->GetText() : std::wstring();
}

void CButtonWidget::SetLabelColor(int state, const graphics::Color& color)
{
    // A state outside the four is ignored.
    if (state >= StateNormal && state <= StateDisabled) m_LabelColors[state] = color;
}

void CButtonWidget::DisableButton(bool disable)
{
    const int target = disable ? StateDisabled : StateNormal;
    // Already in the target state: nothing changes.
    if (m_State == target) return;
    m_State = target;
    if (!disable) {
        ShowStates(StateNormal, StateOver);
        // The normal picture at once; the next move over the button turns it.
        SetFadeDirection(1);
        return;
    }
    // Equal fade ends stop DoUpdate from touching the alphas while disabled.
    m_FadeTo = m_FadeFrom;
    for (int state = StateNormal; state <= StateDisabled; ++state) {
        const ImageWidgetPtr& picture = m_StateImages[state];
        if (!picture) continue;
        if (state == StateDisabled) {
            SetAlpha(*picture, 255);
            picture->RemFlags(FlagHidden);
        } else {
            picture->AddFlags(FlagHidden);
        }
    }
}

void CButtonWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // A refused load leaves the widget as it was.
    if (path.IsRefused()) return;
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"button_template");
    try {
        style->GetFloat(L"image_fade_time", m_FadeTime);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    style->GetString(L"sound_on_press", m_PressSound);
    style->GetString(L"sound_on_over", m_OverSound);
    style->GetString(L"sound_on_disabled_press", m_DisabledPressSound);

    // A template without a usable image keeps the pictures already made.
    SetStateImages(graphics::CImage(style->GetValue(L"image")));

    // The label is replaced only when the template names a label template; the label loads its own
    // keys from the same template.
    if (!style->GetValue(L"label_template").empty()) {
        // The old label would go on drawing its text under the new one.
        if (m_Label) RemoveWidget(m_Label.get());
        m_Label = new CLabelWidget;
        m_Label->Load(*style, templates);
        m_Label->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
        m_Label->SetText(element.GetValue(L"text"));
        m_Label->ResizeToFitText(true);
    }

    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    if (m_Label) {
        // The label covers the whole button and is added in front of the pictures.
        m_Label->SetSize(m_Size.X, m_Size.Y);
        AddWidget(m_Label);
    }

    static const wchar_t* const colorKeys[] = {L"color_normal", L"color_over", L"color_pressed", L"color_disabled"};
    for (int state = StateNormal; state <= StateDisabled; ++state)
        style->GetColor(colorKeys[state], m_LabelColors[state]);

    // The colours are read first, so ShowStates gives the label the normal colour.
    ShowStates(StateNormal, StateOver);
    SetFadeDirection(1);
    // Only the exact value "true" disables; any other value enables, which does nothing if the
    // button is already normal.
    DisableButton(element.GetValue(L"disabled") == L"true");

    CWidget::Load(element, templates);
}

void CButtonWidget::PlaySound(const std::wstring& type) const
{
    // An empty sound name plays nothing.
    if (type.empty()) return;
    core::CApplicationBase* app = core::GetApplication();
    if (sound::CAudioManager* audio = app ? app->GetAudioManager() : nullptr) audio->Play(type, -2, -2, -2, -2, -2);
}

void CButtonWidget::SendAction(const wchar_t* action)
{
    // Without a parent the action is dropped.
    if (CBaseWidget* parent = GetParentWidget()) parent->OnChildAction(action, this);
}

}  // namespace vorn::gui
