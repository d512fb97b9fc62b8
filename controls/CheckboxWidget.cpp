/*
 * Implements a check box from three child widgets (label, box image and check image) plus two gray
 * images that only Load creates, for the unspecified look. Check and SetUnspecifiedState decide
 * which images show. PlaceImages lays the parts out again whenever the text or the style changes.
 * With a non-zero fade time, the check image's alpha follows the fade timer: Check sets its
 * direction, and DoUpdate clamps and reads it on every update. Until Load runs the gray pointers
 * are null, and every gray step is skipped.
 */
#include "controls/CheckboxWidget.h"

#include <algorithm>
#include <cfloat>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "graphics/Image.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// Reads the widget's color, replaces only its alpha and writes it back, so red, green and blue are
// kept.
void SetAlpha(CWidget& widget, int alpha)
{
    graphics::Color color = widget.GetColor();
    color.Alpha = alpha;
    widget.SetColor(color);
}

}  // namespace

CCheckboxWidget::CCheckboxWidget(const graphics::CImage& box, const graphics::CImage& check,
                                 const graphics::CFont* font, const std::wstring& text, const std::wstring& id,
                                 unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask | BroadcastOnMouseMove),
      m_Box(new CImageWidget(box, std::wstring(), 0, 0)),
      m_Check(new CImageWidget(check, std::wstring(), 0, 0)),
      m_Label(new CLabelWidget(font, text, std::wstring(), 0, 0)),
      m_FadeTimer(nullptr)
{
    // The fade timer starts paused and set to run backwards; only ResumeFadeOnce unpauses it, once
    // a fade time is set.
    SetFadeDirection(-1);
    if (core::CTimer* timer = m_FadeTimer.Get()) timer->Pause(true);
    PlaceImages();
    AddWidget(m_Label);
    AddWidget(m_Box);
    AddWidget(m_Check);
    // The check image starts fully transparent; with the fade time still 0, the Check(false) below
    // also hides it.
    SetAlpha(*m_Check, 0);
    Check(false, true);
}

void CCheckboxWidget::SetFadeDirection(float k)
{
    if (core::CTimer* timer = m_FadeTimer.Get()) timer->SetK(k);
}

void CCheckboxWidget::ResumeFadeOnce()
{
    // The flag limits the unpause to one time: this class never pauses the timer again, so setting
    // the fade time back to 0 and then non-zero leaves the timer alone.
    if (m_FadeResumed) return;
    m_FadeResumed = true;
    if (core::CTimer* timer = m_FadeTimer.Get()) timer->Pause(false);
}

void CCheckboxWidget::PlaceImages()
{
    // The label takes its preferred width but the box's height, so both share one row and the
    // label's vertical centering lines its text up with the box.
    m_Label->SetSize(m_Label->GetPreferredSize().X, m_Box->GetSize().Y);
    // Location 0 ("left" in the template) puts the label first; any other value, including the
    // default 1, puts the box first. The indent is the gap between them.
    if (m_TextLocation == 0) {
        m_Label->SetOffset(0, 0);
        m_Box->SetOffset(m_Label->GetSize().X + m_Indent, 0);
    } else {
        m_Box->SetOffset(0, 0);
        m_Label->SetOffset(m_Box->GetSize().X + m_Indent, 0);
    }
    const misc::Vector<float> box = m_Box->GetSize(), check = m_Check->GetSize(), at = m_Box->GetOffset();
    // Centers the check on the box: a 20x20 box at (30,0) and a 12x12 check give the check an
    // offset of (34,4).
    m_Check->SetOffset(at.X + (box.X - check.X) / 2, at.Y + (box.Y - check.Y) / 2);
    if (m_GrayBox) m_GrayBox->SetOffset(at.X, at.Y);
    if (m_GrayCheck) m_GrayCheck->SetOffset(m_Check->GetOffset().X, m_Check->GetOffset().Y);
    // The widget spans the box, the indent and the label, and is as tall as the box; a negative
    // indent shrinks it.
    CWidget::SetSize(box.X + m_Label->GetSize().X + m_Indent, box.Y);
}

void CCheckboxWidget::Check(bool checked, bool notify)
{
    // Undoes any unspecified look: the real check comes back and both gray images hide.
    m_Check->RemFlags(FlagHidden);
    if (m_GrayCheck) m_GrayCheck->AddFlags(FlagHidden);
    if (m_GrayBox) m_GrayBox->AddFlags(FlagHidden);
    // Without a fade the change is immediate: checked gives full alpha, unchecked hides the image.
    if (m_FadeTime == 0) {
        if (checked) SetAlpha(*m_Check, 255);
        else m_Check->AddFlags(FlagHidden);
    } else {
        // With a fade only the timer's direction changes; DoUpdate then moves alpha toward 255 or
        // 0 over m_FadeTime.
        SetFadeDirection(checked ? 1 : -1);
        core::CTimer* timer = m_FadeTimer.Get();
        // Leaving the unspecified state, where the timer sat at 0, jumps it to the full fade time:
        // a checked box shows its check at once, and an unchecked one fades it out from full.
        if (m_CheckState == StateUnspecified && timer) timer->SetTime(m_FadeTime);
    }
    // The state is set after the visuals and before the notification, so a "check_changed" handler
    // reads the new state.
    m_CheckState = checked ? StateChecked : StateUnchecked;
    if (notify) OnCheckChanged();
}

void CCheckboxWidget::SetUnspecifiedState()
{
    // No "check_changed" is sent for this state.
    m_CheckState = StateUnspecified;
    if (m_FadeTime != 0) {
        // With a fade, the timer goes to 0 and runs down, so alpha stays 0 until Check picks a
        // direction.
        SetFadeDirection(-1);
        if (core::CTimer* timer = m_FadeTimer.Get()) timer->SetTime(0);
    }
    m_Check->AddFlags(FlagHidden);
    if (m_GrayCheck) m_GrayCheck->RemFlags(FlagHidden);
    if (m_GrayBox) m_GrayBox->RemFlags(FlagHidden);
}

void CCheckboxWidget::SetText(const std::wstring& text)
{
    m_Label->SetText(text);
    PlaceImages();
}

void CCheckboxWidget::SetCheckTime(float milliseconds)
{
    // NaN and the infinities are logged and leave the current fade time unchanged.
    if (!IsFiniteControlValue(milliseconds, *this, L"SetCheckTime")) return;
    // A fade cannot run backwards: a negative time is none.
    milliseconds = std::max(milliseconds, 0.0f);
    const bool wasZero = m_FadeTime == 0;
    m_FadeTime = milliseconds;
    if (wasZero && m_FadeTime != 0) ResumeFadeOnce();
}

void CCheckboxWidget::OnCheckChanged()
{
    SendToParent(*this, L"check_changed");
}

void CCheckboxWidget::DoUpdate()
{
    // With no fade, alpha stays as Check set it.
    if (m_FadeTime == 0) return;
    core::CTimer* timer = m_FadeTimer.Get();
    float time = 0;
    if (timer) {
        // Writing the clamped time back keeps the timer from running past either end, so a
        // reversed direction starts the fade at once. For example, a fade time of 200 with the
        // timer at 50 gives alpha int(50/200*255) = 63; with no timer, alpha is 0.
        time = std::clamp(timer->GetTime(), 0.0f, m_FadeTime);
        timer->SetTime(time);
    }
    SetAlpha(*m_Check, int(time / m_FadeTime * 255));
}

misc::Vector<float> CCheckboxWidget::GetPreferredSize() const
{
    // Uses the box texture's size and the label's current width; the indent is not counted.
    const misc::Vector<int> texture = m_Box->GetImage().GetTextureSize();
    return misc::Vector<float>(float(texture.X) + m_Label->GetSize().X, float(texture.Y));
}

bool CCheckboxWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Only hit presses toggle; broadcast presses are ignored and not consumed.
    if (broadcast) return false;
    // An unspecified box becomes checked, as an unchecked one does; a checked one becomes
    // unchecked.
    Check(m_CheckState != StateChecked, true);
    PlayControlSound(m_ClickSound);
    // The click sound plays on every toggle, then the sound for the new state; an empty name plays
    // nothing.
    PlayControlSound(IsChecked() ? m_CheckedSound : m_UncheckedSound);
    return true;
}

bool CCheckboxWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    CWidget::OnMouseMove(pos, modifiers, broadcast);
    // Positions are local to the widget and the size is truncated, so with a width of 80.7 an x of
    // 80 counts as outside.
    const bool outside =
        pos.X < 0 || pos.X >= misc::TruncateToInt(m_Size.X) || pos.Y < 0 || pos.Y >= misc::TruncateToInt(m_Size.Y);
    // Only a broadcast move outside clears the hover; a hit move, or a broadcast move inside, sets
    // it.
    if (broadcast && outside) {
        if (m_HoverState != 0) SendToParent(*this, L"lost_over");
        m_HoverState = 0;
        return false;
    }
    // "overed" is sent once per entry, not on every move.
    if (m_HoverState != 0) return true;
    m_HoverState = 1;
    SendToParent(*this, L"overed");
    return true;
}

void CCheckboxWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    // All old parts are detached first, since each one is replaced below.
    RemoveWidget(m_Label.get());
    RemoveWidget(m_Box.get());
    RemoveWidget(m_Check.get());
    RemoveWidget(m_GrayCheck.get());
    RemoveWidget(m_GrayBox.get());
    RemoveDeadChildren();

    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"checkbox_template");
    try {
        m_Box = new CImageWidget(style->GetValue(L"box_image"), std::wstring(), 0, 0);
        m_Check = new CImageWidget(style->GetValue(L"check_image"), std::wstring(), 0, 0);
        m_GrayBox = new CImageWidget(style->GetValue(L"gray_box_image"), std::wstring(), 0, 0);
        m_GrayCheck = new CImageWidget(style->GetValue(L"gray_check_image"), std::wstring(), 0, 0);
        style->GetBoundedFloat(L"indent", m_Indent, -misc::kMaxCoordinate, misc::kMaxCoordinate);
        style->GetString(L"sound_on_check", m_ClickSound);
        style->GetString(L"sound_on_check_true", m_CheckedSound);
        style->GetString(L"sound_on_check_false", m_UncheckedSound);

        m_Label = new CLabelWidget(FindControlFont(style->GetValue(L"font")), element.GetValue(L"text"), std::wstring(),
                                   0, 0);
        m_Label->SetJustifications(CLabelWidget::JustifyLeft, CLabelWidget::JustifyCenterV);

        const std::wstring& location = style->GetValue(L"text_loc");
        // Any other or missing "text_loc" keeps the previous location.
        if (location == L"left") m_TextLocation = 0;
        else if (location == L"right") m_TextLocation = 1;
        // Laid out with the new sizes and indent before the children are added back.
        PlaceImages();

        style->GetBoundedFloat(L"check_time", m_FadeTime, 0, FLT_MAX);
        // Read after the layout and bounded to 0 and above; a non-zero time unpauses the timer on
        // its first use.
        if (m_FadeTime != 0) ResumeFadeOnce();
    } catch (const core::BadCast& e) {
        // A conversion error from any template value is rethrown naming the element and this
        // widget.
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    AddWidget(m_Label);
    AddWidget(m_Box);
    AddWidget(m_Check);
    // The gray images are added last; the Check call below then hides both.
    AddWidget(m_GrayCheck);
    AddWidget(m_GrayBox);
    // Only the exact text "true" checks the box, and the change is sent to the parent.
    Check(element.GetValue(L"checked") == L"true", true);
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
