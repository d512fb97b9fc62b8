/*
 * Builds and runs the time line: a frame scale with a current-frame thumb above a grid of
 * animation bars that scrolls both ways, each bar with a label row beside it. Load reads the
 * numbers and image ids, then MakeLayout finds the required panels, places two scroll bars and
 * creates the scale bar and the bar and label containers. The Update methods size and place these,
 * and run again after bars are added or removed and after scroll changes. Frames map to x at
 * step_line pixels each, after scale_offset. OnChildAction keeps selection to one bar and moves
 * the current frame to a pressed key point. With Ctrl held, it makes the key points after that
 * point move with it as a group.
 */
#include "controls/TimeLineWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "controls/ControlSupport.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Font.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// The order matches the found array in MakeLayout, so a missing panel is reported under the right
// name.
const wchar_t* const kRequiredPanels[] = {L"button_close", L"panel_labels", L"panel_main", L"panel_scale",
                                          L"panel_animations"};

}  // namespace

// Load recomputes the total frames from "length" times the frames per second, replacing the number
// given here.
CTimeLineWidget::CTimeLineWidget(const std::wstring& id, int totalFrames, int framesPerSecond, float stepLine)
    : CWidget(id, 0, BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_TotalFrames(totalFrames),
      m_FramesPerSecond(framesPerSecond),
      m_StepLine(stepLine)
{
}

CTimeLineWidget::~CTimeLineWidget()
{
    // Scripts may keep bars alive after the time line: they must not call back.
    for (BarPair& pair : m_Bars) pair.first->DetachTimeLine();
}

// The frame is stored as given, without clamping; only callers such as FrameAt keep it in range.
void CTimeLineWidget::SetCurrentFrame(int frame, bool notify)
{
    m_CurrentFrame = frame;
    if (notify) SendToParent(*this, L"value_changed");
}

// Milliseconds per frame are divided out first as a whole number, so at 30 fps each frame counts
// 33 ms and frame 30 gives 990.
int CTimeLineWidget::FrameToTime(int frame) const
{
    return misc::SaturateToInt(int64_t(frame) * (1000 / m_FramesPerSecond));
}

// For example, 1500 ms at 30 fps gives 45.
int CTimeLineWidget::TimeToFrame(int ms) const
{
    return misc::SaturateToInt(int64_t(ms) * m_FramesPerSecond / 1000);
}

// For example, with step 4 and scale offset 10, x 27 gives (27 - 10) / 4 = 4.25, which becomes
// frame 4. GetPosByFrame maps frame 4 back to 26.
int CTimeLineWidget::GetFrameByPos(float x) const
{
    return misc::TruncateToInt((double(x) - m_ScaleOffset) / m_StepLine);
}

float CTimeLineWidget::GetPosByFrame(int frame) const
{
    return m_StepLine * float(frame) + m_ScaleOffset;
}

float CTimeLineWidget::GetFullWidth() const
{
    return float(m_TotalFrames) * m_StepLine + m_ScaleOffset;
}

// Every bar is taken to be as high as the first, which holds while all bars come from
// AddAnimationBar. With no bars the height is 0.
float CTimeLineWidget::GetBarHeight() const
{
    return m_Bars.empty() ? 0.0f : m_Bars.front().first->GetSize().Y;
}

std::wstring CTimeLineWidget::GetImageId(const std::wstring& key) const
{
    const auto found = m_ImageIds.find(key);
    return found == m_ImageIds.end() ? std::wstring() : found->second;
}

// Each key is optional. A bad step or offset is logged and the earlier value kept. A negative
// frames per second is logged, and any value below 1 becomes 20. The total is frames per second
// times length in seconds, for example 25 × 60 = 1500, and a missing length gives 0.
void CTimeLineWidget::ReadNumbers(const core::CSettingsGroup& element)
{
    core::CSubSystemLogClient& log = core::GetGuiLog();
    int length = 0;
    element.GetInt(L"length", length);
    if (element.IsValue(L"step_line")) {
        float step = 0;
        element.GetFloat(L"step_line", step);
        if (std::isfinite(step) && step > 0) {
            m_StepLine = step;
        } else {
            log.LogFormat(core::CLogClient::Warning,
                          L"Time line \"%s\": \"step_line\" %s is not a number above 0; it keeps %g",
                          GetId().c_str(), element.GetValue(L"step_line").c_str(), double(m_StepLine));
        }
    }
    if (element.IsValue(L"frames_per_second")) {
        int fps = 0;
        element.GetInt(L"frames_per_second", fps);
        if (fps < 0) {
            log.LogFormat(core::CLogClient::Warning,
                          L"Time line \"%s\": \"frames_per_second\" %d is negative; it takes 20", GetId().c_str(),
                          fps);
        }
        m_FramesPerSecond = fps;
    }
    // Below one frame a second there is no time line: 0 and less take 20.
    if (m_FramesPerSecond < 1) m_FramesPerSecond = 20;
    if (element.IsValue(L"scale_offset")) {
        float offset = 0;
        element.GetFloat(L"scale_offset", offset);
        if (std::isfinite(offset)) {
            m_ScaleOffset = offset;
        } else {
            log.LogFormat(core::CLogClient::Warning, L"Time line \"%s\": \"scale_offset\" %s is not finite; it keeps %g",
                          GetId().c_str(), element.GetValue(L"scale_offset").c_str(), double(m_ScaleOffset));
        }
    }
    // Only the exact text "true" turns dragging on; anything else present turns it off.
    if (element.IsValue(L"draggable")) m_Draggable = element.GetValue(L"draggable") == L"true";
    m_TotalFrames = misc::SaturateToInt(int64_t(m_FramesPerSecond) * length);
}

// A BadCast thrown while reading numbers is rethrown with this element and widget attached. The
// image ids are emptied and refilled on every load.
void CTimeLineWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    try {
        ReadNumbers(element);
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    m_Font = FindControlFont(element.GetValue(L"font"));
    m_ImageIds.clear();
    m_ImageIds[L"keypoint"] = element.GetValue(L"keypoint_image");
    m_ImageIds[L"anim_normal"] = element.GetValue(L"anim_image_normal");
    m_ImageIds[L"anim_assigned"] = element.GetValue(L"anim_image_assigned");
    m_ImageIds[L"anim_bar"] = element.GetValue(L"anim_bar_image");

    if (m_Background) RemoveWidget(m_Background.get());
    m_Background = new CImageWidget(element.GetValue(L"back_image"), std::wstring(), 0, 0);
    m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Background->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    AddWidget(m_Background);

    CWidget::Load(element, templates);
    if (!MakeLayout(element, templates)) return;
    // The scroll bars are reset before UpdateScale and UpdatePositions, both of which read their
    // values.
    UpdateSizes();
    UpdateVerticalScroll();
    UpdateHorizontalScroll();
    UpdateScale();
    UpdatePositions();
}

// The scroll bar is built with empty images and then loaded from the named child group of the
// element.
ScrollWidgetPtr CTimeLineWidget::MakeScroll(const core::CSettingsGroup& element, const wchar_t* group,
                                            const core::CSettingsGroup& templates)
{
    ScrollWidgetPtr scroll(new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                             graphics::CImage(), true, std::wstring(), 0, 0));
    scroll->Load(*element.GetChild(group), templates);
    scroll->SetWheelFactor(0);
    return scroll;
}

// Every missing panel is named in one error, for example "panel_scale, panel_animations". In that
// case nothing is cleared or rebuilt and false is returned.
bool CTimeLineWidget::MakeLayout(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const WidgetPtr close = GetWidget(L"button_close", false);
    const WidgetPtr labels = GetWidget(L"panel_labels", true);
    const WidgetPtr main = GetWidget(L"panel_main", true);
    const WidgetPtr scale = main ? main->GetWidget(L"panel_scale", true) : WidgetPtr();
    const WidgetPtr animations = main ? main->GetWidget(L"panel_animations", true) : WidgetPtr();
    const WidgetPtr found[] = {close, labels, main, scale, animations};
    std::wstring missing;
    for (size_t i = 0; i < std::size(found); ++i) {
        if (found[i]) continue;
        if (!missing.empty()) missing += L", ";
        missing += kRequiredPanels[i];
    }
    if (!missing.empty()) {
        core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                    L"Time line \"%s\": the layout lacks %s; the time line stays empty",
                                    GetId().c_str(), missing.c_str());
        return false;
    }

    // Until the new containers stand, the scroll bars' changes move nothing.
    Clear();
    // The old containers are taken out of whatever panel holds them before new ones are made.
    for (const WidgetPtr& container : {m_BarsContainer, m_LabelsContainer})
        if (CBaseWidget* parent = container ? container->GetParentWidget() : nullptr) parent->RemoveWidget(container.get());
    m_BarsContainer = nullptr;
    m_LabelsContainer = nullptr;
    m_Background->SetSize(m_Size.X, m_Size.Y);
    close->SetOffset(m_Size.X - close->GetSize().X, 0);

    if (m_VerticalScroll) RemoveWidget(m_VerticalScroll.get());
    m_VerticalScroll = MakeScroll(element, L"vertical_scroll", templates);
    // The vertical scroll bar sits on the right edge, starting below the scale's height.
    m_VerticalScroll->SetOffset(m_Size.X - m_VerticalScroll->GetSize().X, scale->GetSize().Y);
    AddWidget(m_VerticalScroll);

    // The main panel reaches to whichever of the close button and the vertical scroll bar lies
    // further left.
    main->SetSize(std::min(close->GetOffset().X, m_VerticalScroll->GetOffset().X) - main->GetOffset().X, m_Size.Y);
    main->SetFlags(FlagClipDraw);
    scale->SetSize(main->GetSize().X - scale->GetOffset().X, scale->GetSize().Y);

    if (m_HorizontalScroll) RemoveWidget(m_HorizontalScroll.get());
    m_HorizontalScroll = MakeScroll(element, L"horizontal_scroll", templates);
    m_HorizontalScroll->SetOffset(scale->GetOffset().X + main->GetOffset().X,
                                  m_Size.Y - m_HorizontalScroll->GetSize().Y);
    m_HorizontalScroll->SetSize(scale->GetSize().X, m_HorizontalScroll->GetSize().Y);
    AddWidget(m_HorizontalScroll);

    // The main panel loses the horizontal scroll bar's height, and the vertical scroll bar fills
    // the main panel below the scale.
    main->SetSize(main->GetSize().X, main->GetSize().Y - m_HorizontalScroll->GetSize().Y);
    m_VerticalScroll->SetSize(m_VerticalScroll->GetSize().X, main->GetSize().Y - scale->GetSize().Y);

    animations->SetOffset(0, scale->GetSize().Y);
    animations->SetSize(main->GetSize().X, main->GetSize().Y - animations->GetOffset().Y);

    // The old scale bar is removed from the old panel before m_ScalePanel is replaced.
    if (m_ScaleBar) m_ScalePanel->RemoveWidget(m_ScaleBar.get());
    m_ScalePanel = scale;
    // A picture panel starts disabled and would keep every press from the scale.
    scale->RemFlags(FlagHidden | FlagDisabled);
    // The size must be set before Load, because Load sizes the drawer from it and, through
    // UpdateVisibleRange, reads the scale panel just stored.
    m_ScaleBar = new CScaleBarWidget(this, element.GetValue(L"scale_bar_image"));
    m_ScaleBar->SetSize(scale->GetSize().X, scale->GetSize().Y);
    m_ScaleBar->RemFlags(FlagHidden | FlagDisabled);
    m_ScaleBar->Load(element, templates);
    scale->AddWidget(m_ScaleBar);

    animations->SetFlags(FlagClipDraw);
    m_BarsContainer = new CWidget(std::wstring(), 0, 0);
    animations->AddWidget(m_BarsContainer);

    labels->SetOffset(0, animations->GetOffset().Y);
    labels->SetSize(main->GetOffset().X, animations->GetSize().Y);
    labels->SetFlags(FlagClipDraw);
    m_LabelsContainer = new CWidget(std::wstring(), 0, 0);
    m_LabelsContainer->SetSize(main->GetOffset().X, 0);
    labels->AddWidget(m_LabelsContainer);

    // These are stored last, and the Update methods and IsBarInView do nothing useful until they
    // are set.
    m_MainPanel = main;
    m_AnimationsPanel = animations;
    return true;
}

// Every bar is as wide as the whole time line, and each label takes the label container's width
// and its bar's height.
void CTimeLineWidget::UpdateSizes()
{
    if (!m_BarsContainer) return;
    const float fullWidth = GetFullWidth();
    const float barsHeight = GetBarHeight() * float(m_Bars.size());
    m_BarsContainer->SetSize(fullWidth, barsHeight);
    m_LabelsContainer->SetSize(m_LabelsContainer->GetSize().X, barsHeight);
    for (BarPair& pair : m_Bars) {
        pair.first->SetSize(fullWidth, pair.first->GetSize().Y);
        pair.second->SetSize(m_LabelsContainer->GetSize().X, pair.first->GetSize().Y);
    }
}

// The value goes back to 0 on every call, so adding or removing a bar scrolls to the top. One
// button step is one bar height, and the page is the visible height of the animations panel.
void CTimeLineWidget::UpdateVerticalScroll()
{
    if (!m_VerticalScroll || !m_AnimationsPanel) return;
    if (!m_Bars.empty()) m_VerticalScroll->SetButtonStep(GetBarHeight());
    m_VerticalScroll->SetMaxValue(GetBarHeight() * float(m_Bars.size()));
    m_VerticalScroll->SetValue(0);
    m_VerticalScroll->SetPageSize(m_AnimationsPanel->GetSize().Y);
}

// This scroll counts in frames. For example, offset 20, step 4 and 100 frames give a maximum of
// 105, a button step of 5.25, and a page of the panel width divided by 4.
void CTimeLineWidget::UpdateHorizontalScroll()
{
    if (!m_HorizontalScroll || !m_ScalePanel) return;
    const float maxValue = m_ScaleOffset / m_StepLine + float(m_TotalFrames);
    m_HorizontalScroll->SetMaxValue(maxValue);
    m_HorizontalScroll->SetButtonStep(maxValue / 20);
    m_HorizontalScroll->SetValue(0);
    m_HorizontalScroll->SetPageSize(m_ScalePanel->GetSize().X / m_StepLine);
}

// Since the maximum is fullWidth / step, the offset works out to -value × step pixels. For
// example, value 10 at step 4 moves the bar 40 px left.
void CTimeLineWidget::UpdateScale()
{
    if (!m_HorizontalScroll || !m_BarsContainer) return;
    const float fullWidth = GetFullWidth();
    m_ScaleBar->SetSize(fullWidth, m_ScaleBar->GetSize().Y);
    m_ScaleBar->SetOffset(-(m_HorizontalScroll->GetValue() * fullWidth / m_HorizontalScroll->GetMaxValue()),
                          m_ScaleBar->GetOffset().Y);
}

// The vertical maximum equals the total bar height, so y is simply -value. The labels follow only
// vertically. Bars and labels are stacked from the top in list order.
void CTimeLineWidget::UpdatePositions()
{
    if (!m_VerticalScroll || !m_HorizontalScroll || !m_BarsContainer) return;
    const float barsHeight = GetBarHeight() * float(m_Bars.size());
    const float y = -(m_VerticalScroll->GetValue() * barsHeight / m_VerticalScroll->GetMaxValue());
    m_BarsContainer->SetOffset(
        m_ScalePanel->GetOffset().X -
            GetFullWidth() * m_HorizontalScroll->GetValue() / m_HorizontalScroll->GetMaxValue(),
        y);
    m_LabelsContainer->SetOffset(0, y);
    float top = 0;
    for (BarPair& pair : m_Bars) {
        pair.first->SetOffset(pair.first->GetOffset().X, top);
        pair.second->SetOffset(pair.second->GetOffset().X, top);
        top += pair.first->GetSize().Y;
    }
}

// Nothing is redone per update; layout follows Load, bar changes and scroll notifications.
void CTimeLineWidget::DoUpdate() {}

// The span is given in the bars container's own coordinates, the ones KeepInView compares key
// point offsets against.
void CTimeLineWidget::GetVisibleSpan(float& left, float& right) const
{
    left = m_BarsContainer ? -m_BarsContainer->GetOffset().X : 0.0f;
    right = left + (m_AnimationsPanel ? m_AnimationsPanel->GetSize().X : 0.0f);
}

// y is relative to the bars container. A bar counts as in view while any part of it lies within
// the panel's height: a 20-high bar at -15 still does.
bool CTimeLineWidget::IsBarInView(float y, float height) const
{
    if (!m_BarsContainer || !m_AnimationsPanel) return false;
    const float top = y + m_BarsContainer->GetOffset().Y;
    return top + height > 0 && top < m_AnimationsPanel->GetSize().Y;
}

// Returns null before a successful layout. The height comes from the panel_animation_bar model, or
// 0 without one, and UpdateSizes sets the width.
CTimeLineWidget::CAnimationBarWidget* CTimeLineWidget::AddAnimationBar(const std::wstring& text, int userData)
{
    if (!m_BarsContainer) return nullptr;
    const WidgetPtr model = GetWidget(L"panel_animation_bar", true);
    const float height = model ? model->GetSize().Y : 0.0f;
    AnimationBarPtr bar(new CAnimationBarWidget(this, GetImageId(L"anim_bar"), userData));
    bar->SetSize(0, height);
    bar->RemFlags(FlagHidden | FlagDisabled);
    m_BarsContainer->AddWidget(bar);
    LabelWidgetPtr label(new CLabelWidget(m_Font.Get(), text, std::wstring(), 0, 0));
    label->SetJustifications(0, 0);
    m_LabelsContainer->AddWidget(label);
    m_Bars.emplace_back(bar, label);
    UpdateSizes();
    UpdateVerticalScroll();
    UpdatePositions();
    return bar.get();
}

CTimeLineWidget::CAnimationBarWidget* CTimeLineWidget::GetAnimationBarByUserData(int userData) const
{
    for (const BarPair& pair : m_Bars)
        if (pair.first->GetUserData() == userData) return pair.first.get();
    return nullptr;
}

// Any group touching the bar ends first. The bar is then unhooked from the time line, so a script
// still holding it cannot call back.
bool CTimeLineWidget::RemoveAnimationBar(CAnimationBarWidget* bar)
{
    const auto found =
        std::find_if(m_Bars.begin(), m_Bars.end(), [bar](const BarPair& pair) { return pair.first.get() == bar; });
    if (found == m_Bars.end()) return false;
    for (const GroupEntry& entry : m_Group)
        if (entry.bar.get() == bar) EndGroup();
    if (m_GroupBar.get() == bar) EndGroup();
    // The copy keeps the bar and its label alive past the erase.
    const BarPair pair = *found;
    m_Bars.erase(found);
    pair.first->DetachTimeLine();
    m_BarsContainer->RemoveWidget(pair.first.get());
    m_LabelsContainer->RemoveWidget(pair.second.get());
    UpdateSizes();
    UpdateVerticalScroll();
    UpdatePositions();
    return true;
}

// The bars are moved out first, so m_Bars is already empty while each bar clears and reports its
// key points.
void CTimeLineWidget::Clear()
{
    EndGroup();
    const Bars bars = std::move(m_Bars);
    m_Bars.clear();
    for (const BarPair& pair : bars) {
        pair.first->Clear();
        pair.first->DetachTimeLine();
        if (m_BarsContainer) m_BarsContainer->RemoveWidget(pair.first.get());
        if (m_LabelsContainer) m_LabelsContainer->RemoveWidget(pair.second.get());
    }
    UpdateVerticalScroll();
}

// OnChildAction deselects every other bar on each selection, so normally at most one bar answers
// here.
CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::GetSelectedKeyPoint() const
{
    for (const BarPair& pair : m_Bars)
        if (CKeyPointWidget* selected = pair.first->GetSelectedKeyPoint()) return selected;
    return nullptr;
}

CTimeLineWidget::CAnimationWidget* CTimeLineWidget::GetSelectedAnimation() const
{
    for (const BarPair& pair : m_Bars)
        if (CAnimationWidget* selected = pair.first->GetSelectedAnimation()) return selected;
    return nullptr;
}

void CTimeLineWidget::SetScrollValue(bool vertical, float value)
{
    if (const ScrollWidgetPtr& scroll = GetScroll(vertical)) scroll->SetValue(value);
}

float CTimeLineWidget::GetScrollValue(bool vertical) const
{
    const ScrollWidgetPtr& scroll = GetScroll(vertical);
    return scroll ? scroll->GetValue() : 0.0f;
}

// Bumping the version lets a MoveGroup in progress notice that the group ended.
void CTimeLineWidget::EndGroup()
{
    m_Group.clear();
    m_GroupBar = nullptr;
    m_GroupLeader = nullptr;
    ++m_GroupVersion;
}

// The group ends when the removed point is its leader or a member taken from that bar.
void CTimeLineWidget::OnKeyPointRemoved(const CAnimationBarWidget& bar, const CKeyPointWidget& keyPoint)
{
    if (m_GroupLeader.get() == &keyPoint) return EndGroup();
    for (const GroupEntry& entry : m_Group) {
        if (entry.bar.get() != &bar) continue;
        for (const auto& member : entry.members)
            if (member.first.get() == &keyPoint) return EndGroup();
    }
}

// Members are the other key points at or after the leader's frame, on the sender's bar or on every
// bar with Alt, each stored with its distance. The gap is the smallest step, over those bars, from
// the point before to the first point at or after the leader.
void CTimeLineWidget::PrepareGroup(CAnimationBarWidget& sender, CKeyPointWidget& leader)
{
    m_GroupBar = &sender;
    m_GroupLeader = &leader;
    std::vector<CAnimationBarWidget*> taken;
    if (leader.GetSelectionModifiers() & AltPressed) {
        for (const BarPair& pair : m_Bars) taken.push_back(pair.first.get());
    } else {
        taken.push_back(&sender);
    }
    bool haveGap = false;
    int gap = 0;
    for (CAnimationBarWidget* bar : taken) {
        GroupEntry entry{bar, {}};
        const CKeyPointWidget* previous = nullptr;
        bool gapSeen = false;
        for (const KeyPointPtr& keyPoint : bar->GetKeyPointList()) {
            const int64_t distance = int64_t(keyPoint->GetFrame()) - leader.GetFrame();
            const bool follows = distance >= 0;
            if (keyPoint.get() != &leader && follows)
                entry.members.emplace_back(keyPoint, misc::SaturateToInt(distance));
            if (!gapSeen && (keyPoint.get() == &leader || follows)) {
                gapSeen = true;
                if (previous) {
                    const int step = misc::SaturateToInt(int64_t(keyPoint->GetFrame()) - previous->GetFrame());
                    gap = haveGap ? std::min(gap, step) : step;
                    haveGap = true;
                }
            }
            previous = keyPoint.get();
        }
        m_Group.push_back(std::move(entry));
    }
    // Example: leader at 20 with 12 before it, and another bar with 15 and 22, gives gaps 8 and 7.
    // The lower bound becomes 13, so the leader stops at 14 and 22 follows to 16, still after 15.
    if (haveGap) sender.SetSelection(&leader, misc::SaturateToInt(int64_t(leader.GetFrame()) - gap), nullptr);
}

void CTimeLineWidget::MoveGroup()
{
    // Each member's change reaches the script, which may end the group: the
    // walk goes over a copy and stops once the group is no longer the same.
    const unsigned version = m_GroupVersion;
    const AnimationBarPtr groupBar = m_GroupBar;
    const KeyPointPtr leader = m_GroupLeader;
    const std::vector<GroupEntry> group = m_Group;
    // The copies of the group, bar and leader keep them alive if the script ends the group during
    // the walk.
    groupBar->ClearSelection();
    leader->ShowSelected(false);
    for (const GroupEntry& entry : group) {
        for (const auto& member : entry.members) {
            entry.bar->SelectOnly(member.first.get());
            member.first->ShowSelected(true);
            // Each member is set to the leader's frame plus its stored distance. It is selected
            // alone on its bar while the change is reported.
            member.first->SetFrame(misc::SaturateToInt(int64_t(leader->GetFrame()) + member.second), true);
            member.first->ShowSelected(false);
            if (version != m_GroupVersion) return;
        }
        entry.bar->ClearSelection();
    }
    groupBar->SelectOnly(leader.get());
    leader->ShowSelected(true);
}

// The key point reference is kept because SetCurrentFrame notifies the parent, which may change
// selection or remove things. The group is prepared only if the point is still selected on a bar
// still attached here.
void CTimeLineWidget::OnChildAction(const std::wstring& action, CWidget* sender)
{
    if (!sender) return;
    if (action == L"key_point_selected" || action == L"animation_selected") {
        auto* bar = dynamic_cast<CAnimationBarWidget*>(sender);
        for (const BarPair& pair : m_Bars)
            if (pair.first.get() != bar) pair.first->DeselectAll();
        if (action == L"key_point_selected") {
            EndGroup();
            if (CKeyPointWidget* selected = bar ? bar->GetSelectedKeyPoint() : nullptr) {
                const KeyPointPtr keep(selected);
                SetCurrentFrame(selected->GetFrame(), true);
                if ((selected->GetSelectionModifiers() & ControlPressed) && bar->GetSelectedKeyPoint() == selected &&
                    bar->GetTimeLine() == this)
                    PrepareGroup(*bar, *selected);
            }
        }
        SendToParent(*this, action.c_str());
        return;
    }
    if (action == L"key_point_changed") {
        // The group moves only while its leader is still the selected key point.
        if (m_GroupLeader && m_GroupLeader.get() == GetSelectedKeyPoint()) MoveGroup();
        SendToParent(*this, L"key_point_changed");
        return;
    }
    if (action == L"key_point_changing_ended") {
        SendToParent(*this, L"key_point_changing_ended");
        return;
    }
    // A horizontal change moves the scale and the bars; a vertical one moves only the bars and
    // labels.
    if (action == L"value_changed") {
        if (sender == m_HorizontalScroll.get()) {
            UpdateScale();
            UpdatePositions();
        } else if (sender == m_VerticalScroll.get()) {
            UpdatePositions();
        }
        return;
    }
    if (action == L"pressed" && sender->GetId() == L"button_close") SendToParent(*this, L"timeline_close");
}

// Drags are measured in the parent's coordinates, which stay fixed while the widget itself moves.
misc::Vector<float> CTimeLineWidget::ToParent(const misc::Vector<int>& pos) const
{
    const misc::Vector<float> point = misc::Vector<float>(float(pos.X), float(pos.Y)) * m_Matrix;
    return misc::Vector<float>(point.X + m_Offset.X, point.Y + m_Offset.Y);
}

// The time line drags itself only on a direct press that no child took, and only when it has a
// parent.
bool CTimeLineWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const bool taken = CWidget::OnMouseDown(pos, button, modifiers, broadcast);
    if (taken || broadcast) return taken;
    if (!m_Draggable || !GetParentWidget()) return false;
    m_DragStartPoint = ToParent(pos);
    m_DragStartOffset = m_Offset;
    m_Dragging = true;
    return true;
}

// The offset always follows from the start point, so no error builds up over many moves. Every
// broadcast move is claimed.
bool CTimeLineWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    CWidget::OnMouseMove(pos, modifiers, broadcast);
    if (!broadcast) return false;
    if (m_Dragging) {
        const misc::Vector<float> point = ToParent(pos);
        SetOffset(m_DragStartOffset.X + point.X - m_DragStartPoint.X,
                  m_DragStartOffset.Y + point.Y - m_DragStartPoint.Y);
    }
    return true;
}

bool CTimeLineWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    CWidget::OnMouseUp(pos, button, modifiers, broadcast);
    if (!broadcast) return false;
    if (m_Dragging) {
        const misc::Vector<float> point = ToParent(pos);
        SetOffset(m_DragStartOffset.X + point.X - m_DragStartPoint.X,
                  m_DragStartOffset.Y + point.Y - m_DragStartPoint.Y);
        m_Dragging = false;
    }
    return true;
}

bool CTimeLineWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    return CWidget::OnMouseWheel(pos, delta, modifiers, broadcast);
}

}  // namespace vorn::gui
