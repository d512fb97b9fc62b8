// The time line's bars, key points and spans.
#include <algorithm>
#include <climits>
#include <iterator>

#include "controls/ControlSupport.h"
#include "controls/TimeLineWidget.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"

namespace vorn::gui {

using Selectable = CTimeLineWidget::CSelectable;
using KeyPoint = CTimeLineWidget::CKeyPointWidget;
using Animation = CTimeLineWidget::CAnimationWidget;
using Bar = CTimeLineWidget::CAnimationBarWidget;

Selectable::CSelectable(const graphics::CImage& image, const std::wstring& id, unsigned layer, int broadcastMask)
    : CButtonWidget(image, nullptr, id, layer, broadcastMask)
{
}

// A press selects only when the button base takes it and leaves the pressed state. The modifiers
// held at that moment are kept, because later drags and group moves test them for Ctrl and Alt.
bool Selectable::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const bool taken = CButtonWidget::OnMouseDown(pos, button, modifiers, broadcast);
    if (taken && GetButtonState() == StatePressed) {
        m_SelectionModifiers = modifiers;
        m_Selected = true;
        ShowSelected(true);
        OnSelected();
    }
    return taken;
}

// Every release is claimed here and never reaches the button base, so the pressed look set on
// selection stays in place.
bool Selectable::OnMouseUp(const misc::Vector<int>&, int, int, bool)
{
    return true;
}

void Selectable::OnSelected()
{
    SendToParent(*this, L"selected");
}

void Selectable::ShowSelected(bool selected)
{
    // Only the look changes here; m_Selected is left to OnMouseDown and SetSelected.
    ShowState(selected ? StatePressed : StateNormal);
}

KeyPoint::CKeyPointWidget(const graphics::CImage& image) : CSelectable(image, L"keypoint", 0, 0) {}

KeyPoint::~CKeyPointWidget() = default;

// The y given is ignored, so key points always sit at the bar's top, centred on x. For example, a
// 10-wide point placed at x 50 gets offset 45.
void KeyPoint::SetOffset(float x, float)
{
    CSelectable::SetOffset(x - m_Size.X / 2, 0);
}

// A locked key point ignores every frame change, including bar drags and group moves. With notify
// false no value_changed is sent, which InsertKeyPoint relies on when it sets the first frame.
void KeyPoint::SetFrame(int frame, bool notify)
{
    if (m_Lock) return;
    m_Frame = frame;
    if (notify) SendToParent(*this, L"value_changed");
}

// An empty id, or a texture that cannot be found, leaves any image already registered for that
// state in place.
void KeyPoint::AddStateImage(int state, const std::wstring& imageId)
{
    core::CApplicationBase* app = core::GetApplication();
    core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    const graphics::CAnimatedTexture* texture = resources && !imageId.empty() ? resources->GetTexture(imageId) : nullptr;
    if (texture) m_StateImages[state] = texture;
}

// After the button image, frame 0 of the texture registered for m_State is drawn centred over it.
// For example, a 12x8 texture on a 20x20 point lands at (4, 6). A state with no registered texture
// adds nothing.
void KeyPoint::DoDraw(graphics::CRenderer& renderer)
{
    CSelectable::DoDraw(renderer);
    const auto found = m_StateImages.find(m_State);
    if (found == m_StateImages.end()) return;
    const graphics::CAnimatedTexture* texture = found->second.Get();
    const graphics::CTexture* frame = texture ? texture->GetTexture(0) : nullptr;
    if (!frame) return;
    const misc::Vector<int> size(frame->GetWidth(), frame->GetHeight());
    renderer.RenderTexture(frame, (m_Size.X - float(size.X)) / 2, (m_Size.Y - float(size.Y)) / 2,
                           graphics::Color(255, 255, 255, 255));
}

// The span's own button image is empty; its pictures come from SetStateImages in UpdateImage. Both
// updates do nothing until both key points and both textures exist.
Animation::CAnimationWidget(CKeyPointWidget* left, CKeyPointWidget* right, const graphics::CImage& normal,
                            const graphics::CImage& assigned)
    : CSelectable(graphics::CImage(), L"animation", 0, 0),
      m_Left(left),
      m_Right(right),
      m_NormalImage(normal),
      m_AssignedImage(assigned)
{
    UpdateLayout();
    UpdateImage();
}

Animation::~CAnimationWidget() = default;

bool Animation::HasPictures() const
{
    return m_Left && m_Right && m_NormalImage.GetTexture() && m_AssignedImage.GetTexture();
}

// The span starts at the centre of its left key point. Its width is the distance between the two
// points' offsets, so it ends at the right point's centre. For example, offsets 45 and 95 on
// 10-wide points give x 50 and width 50. Its height is that of the picture in use.
void Animation::UpdateLayout()
{
    if (!HasPictures()) return;
    const graphics::CImage& image = m_Assigned ? m_AssignedImage : m_NormalImage;
    float width = m_Right->GetOffset().X - m_Left->GetOffset().X;
    // Crossed key points leave a sliver rather than a negative width.
    if (!(width > 0)) width = 0.001f;
    SetOffset(m_Left->GetOffset().X + m_Left->GetSize().X / 2, 0);
    SetSize(width, float(image.GetTextureSize().Y));
}

void Animation::UpdateImage()
{
    if (!HasPictures()) return;
    SetStateImages(m_Assigned ? m_AssignedImage : m_NormalImage);
    ShowSelected(m_Selected);
}

void Animation::DoUpdate()
{
    CSelectable::DoUpdate();
    UpdateLayout();
    // The assigned look follows the left key point's interpolate flag, so a change made directly
    // on the key point shows here on the next update.
    if (m_Left && m_Assigned != m_Left->IsInterpolate()) {
        m_Assigned = m_Left->IsInterpolate();
        UpdateImage();
        // The other picture may be of another height: the span shows it right away.
        UpdateLayout();
    }
}

// The flag is written through to the left key point as well. Otherwise DoUpdate would find it
// different and switch the look straight back.
void Animation::SetAssigned(bool assigned)
{
    m_Assigned = assigned;
    if (m_Left) m_Left->SetInterpolate(assigned);
    UpdateImage();
}

// Only broadcast moves and releases are acted on by OnMouseMove and OnMouseUp; non-broadcast ones
// are refused there.
Bar::CAnimationBarWidget(CTimeLineWidget* timeLine, const std::wstring& imageId, int userData)
    : CImageWidget(imageId, L"animation_bar", 0, BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_TimeLine(timeLine),
      m_UserData(userData)
{
}

Bar::~CAnimationBarWidget()
{
    // Key points and spans out of view are not children but still point here.
    for (const KeyPointPtr& keyPoint : m_KeyPoints)
        if (keyPoint->GetParentWidget() == this) keyPoint->ResetParent();
    for (const AnimationPtr& span : m_Animations)
        if (span->GetParentWidget() == this) span->ResetParent();
}

// This undoes parenthood only for widgets this bar is parent of. A current child goes through
// RemoveWidget; a key point or span out of view, which is not in m_Children, only has its parent
// cleared.
void Bar::Detach(CWidget* widget)
{
    if (widget->GetParentWidget() != this) return;
    if (std::find(m_Children.begin(), m_Children.end(), WidgetPtr(widget)) != m_Children.end()) {
        RemoveWidget(widget);
    } else {
        widget->ResetParent();
    }
}

// m_Children is rebuilt on every update from only the spans and key points that overlap the
// visible horizontal span. It is left empty when the bar is scrolled out vertically.
void Bar::KeepInView()
{
    m_InView.clear();
    if (m_TimeLine && m_TimeLine->IsBarInView(m_Offset.Y, m_Size.Y)) {
        float left = 0, right = 0;
        m_TimeLine->GetVisibleSpan(left, right);
        for (const AnimationPtr& span : m_Animations) {
            const KeyPoint* from = span->GetLeft();
            const KeyPoint* to = span->GetRight();
            // A span is tested on the box from its leftmost to its rightmost key point plus one
            // point width, so a span with crossed key points is still found.
            const float x0 = std::min(from->GetOffset().X, to->GetOffset().X);
            const float x1 = std::max(from->GetOffset().X, to->GetOffset().X) + from->GetSize().X;
            if (x1 < left || x0 > right) continue;
            span->UpdateLayout();
            m_InView.push_back(span);
        }
        for (const KeyPointPtr& keyPoint : m_KeyPoints) {
            const float x = keyPoint->GetOffset().X;
            if (x + keyPoint->GetSize().X < left || x > right) continue;
            m_InView.push_back(keyPoint);
        }
    }
    // Widgets removed since the last update leave for good.
    for (const WidgetPtr& child : m_Children)
        if (child->HasFlags(FlagDead) && child->GetParentWidget() == this) child->ResetParent();
    // Higher layers come first, and the stable sort keeps list order among equal layers.
    std::stable_sort(m_InView.begin(), m_InView.end(),
                     [](const WidgetPtr& a, const WidgetPtr& b) { return a->GetLayer() > b->GetLayer(); });
    // When the view is unchanged, the child list and its order flag are not touched.
    if (m_InView == m_Children) return;
    m_Children.swap(m_InView);
    ChildListChanged();
    m_ChildOrderDirty = true;
}

void Bar::Report(const wchar_t* action, CWidget* sender)
{
    if (m_TimeLine) m_TimeLine->OnChildAction(action, sender);
}

// Layers are renumbered in list order, spans from 100 and key points from 200. With fewer than 100
// spans, every key point therefore sorts ahead of every span in KeepInView.
void Bar::RenumberLayers()
{
    unsigned layer = 100;
    for (const AnimationPtr& span : m_Animations) span->SetLayer(layer++);
    layer = 200;
    for (const KeyPointPtr& keyPoint : m_KeyPoints) keyPoint->SetLayer(layer++);
}

// A frame already held returns that key point unchanged; value and interpolate are not applied to
// it. Otherwise the new point goes before the first later frame.
KeyPoint* Bar::InsertKeyPoint(int frame, bool interpolate, int value)
{
    auto before = m_KeyPoints.begin();
    for (; before != m_KeyPoints.end(); ++before) {
        if ((*before)->GetFrame() == frame) return before->get();
        if ((*before)->GetFrame() > frame) break;
    }
    // The rest of the list is searched as well, so a later key point holding the frame is still
    // found where the list is not in frame order.
    for (auto rest = before; rest != m_KeyPoints.end(); ++rest)
        if ((*rest)->GetFrame() == frame) return rest->get();

    const std::wstring keyImage = m_TimeLine ? m_TimeLine->GetImageId(L"keypoint") : std::wstring();
    KeyPointPtr keyPoint(new KeyPoint(graphics::CImage(keyImage)));
    keyPoint->SetValue(value);
    keyPoint->SetFrame(frame, false);
    keyPoint->SetInterpolate(interpolate);
    m_KeyPoints.insert(before, keyPoint);
    AddWidget(keyPoint);

    // Example with points 10 and 30 and span 10–30. Inserting 5 adds span 5–10 before it.
    // Inserting 20 turns the old span into 20–30 and adds 10–20 before it. Inserting 40 appends
    // 30–40. With no spans yet, the first two points are paired.
    if (m_KeyPoints.size() >= 2) {
        KeyPoint* left = m_KeyPoints.front().get();
        KeyPoint* right = std::next(m_KeyPoints.begin())->get();
        auto place = m_Animations.end();
        // The walk stops at the first span the frame falls against.
        for (auto span = m_Animations.begin(); span != m_Animations.end(); ++span) {
            KeyPoint* spanLeft = (*span)->GetLeft();
            KeyPoint* spanRight = (*span)->GetRight();
            if (frame < spanLeft->GetFrame()) {
                left = keyPoint.get();
                right = spanLeft;
                place = span;
                break;
            }
            if (frame > spanLeft->GetFrame() && frame < spanRight->GetFrame()) {
                left = spanLeft;
                right = keyPoint.get();
                (*span)->SetLeft(keyPoint.get());
                place = span;
                break;
            }
            if (frame > spanRight->GetFrame() && std::next(span) == m_Animations.end()) {
                left = spanRight;
                right = keyPoint.get();
                place = m_Animations.end();
                break;
            }
        }
        const std::wstring normal = m_TimeLine ? m_TimeLine->GetImageId(L"anim_normal") : std::wstring();
        const std::wstring assigned = m_TimeLine ? m_TimeLine->GetImageId(L"anim_assigned") : std::wstring();
        // Inserting before the chosen place keeps m_Animations in the same left-to-right order as
        // the key points.
        AnimationPtr span(new Animation(left, right, graphics::CImage(normal), graphics::CImage(assigned)));
        m_Animations.insert(place, span);
        AddWidget(span);
    }
    RenumberLayers();
    return keyPoint.get();
}

// Removing the first point drops the first span, and removing the last drops the last span. A
// middle point merges its two spans: with points 10, 20 and 30, removing 20 leaves span 10–30.
bool Bar::RemoveKeyPoint(CKeyPointWidget* keyPoint)
{
    const auto found = std::find_if(m_KeyPoints.begin(), m_KeyPoints.end(),
                                    [keyPoint](const KeyPointPtr& each) { return each.get() == keyPoint; });
    if (found == m_KeyPoints.end()) return false;
    // The extra reference keeps the key point alive past the erase, so the time line can still be
    // handed it.
    const KeyPointPtr keep = *found;
    if (!m_Animations.empty()) {
        if (found == m_KeyPoints.begin()) {
            Detach(m_Animations.front().get());
            m_Animations.pop_front();
        } else if (std::next(found) == m_KeyPoints.end()) {
            Detach(m_Animations.back().get());
            m_Animations.pop_back();
        } else {
            const auto ending = std::find_if(m_Animations.begin(), m_Animations.end(),
                                             [keyPoint](const AnimationPtr& span) { return span->GetRight() == keyPoint; });
            if (ending != m_Animations.end() && std::next(ending) != m_Animations.end()) {
                const auto following = std::next(ending);
                (*ending)->SetRight((*following)->GetRight());
                Detach(following->get());
                m_Animations.erase(following);
            }
        }
    }
    // A drag on the removed point ends with it, so OnMouseMove cannot move a point that is gone.
    if (m_SelectedKeyPoint == keyPoint) {
        m_SelectedKeyPoint = nullptr;
        m_Dragging = false;
    }
    if (m_NextKeyPoint == keyPoint) m_NextKeyPoint = nullptr;
    Detach(keyPoint);
    m_KeyPoints.erase(found);
    if (m_TimeLine) m_TimeLine->OnKeyPointRemoved(*this, *keyPoint);
    return true;
}

KeyPoint* Bar::GetKeyPointByFrame(int frame) const
{
    for (const KeyPointPtr& keyPoint : m_KeyPoints)
        if (keyPoint->GetFrame() == frame) return keyPoint.get();
    return nullptr;
}

// Returns the last key point at or before the frame and stops at the first later one. With frames
// 10, 20 and 30, frame 25 gives 20 and frame 5 gives null.
KeyPoint* Bar::GetNearestKeyPointByFrame(int frame) const
{
    KeyPoint* last = nullptr;
    for (const KeyPointPtr& keyPoint : m_KeyPoints) {
        if (keyPoint->GetFrame() > frame) return last;
        last = keyPoint.get();
    }
    return last;
}

Animation* Bar::GetSelectedAnimation() const
{
    for (const AnimationPtr& span : m_Animations)
        if (span->IsSelected()) return span.get();
    return nullptr;
}

// The key point list is moved out first, so the bar is already empty when the time line hears of
// each removal.
void Bar::Clear()
{
    const bool hadTimeLine = m_TimeLine != nullptr;
    for (const AnimationPtr& span : m_Animations) Detach(span.get());
    m_Animations.clear();
    const KeyPoints keyPoints = std::move(m_KeyPoints);
    m_KeyPoints.clear();
    for (const KeyPointPtr& keyPoint : keyPoints) Detach(keyPoint.get());
    m_Dragging = false;
    m_SelectedKeyPoint = nullptr;
    m_NextKeyPoint = nullptr;
    if (hadTimeLine && m_TimeLine)
        for (const KeyPointPtr& keyPoint : keyPoints) m_TimeLine->OnKeyPointRemoved(*this, *keyPoint);
}

// Selection flags and looks are cleared everywhere, but m_Dragging is left as it is.
void Bar::DeselectAll()
{
    for (const KeyPointPtr& keyPoint : m_KeyPoints) {
        keyPoint->SetSelected(false);
        keyPoint->ShowSelected(false);
    }
    for (const AnimationPtr& span : m_Animations) {
        span->SetSelected(false);
        span->ShowSelected(false);
    }
    m_SelectedKeyPoint = nullptr;
}

// A lowerBound of -1 means "the previous key point's frame", and a null next means "the following
// key point". With no point before, the bound stays -1, so OnMouseMove lets the drag reach frame
// 0.
void Bar::SetSelection(CKeyPointWidget* keyPoint, int lowerBound, CKeyPointWidget* next)
{
    m_SelectedKeyPoint = keyPoint;
    m_DragLowerBound = lowerBound;
    m_NextKeyPoint = next;
    const auto found = std::find_if(m_KeyPoints.begin(), m_KeyPoints.end(),
                                    [keyPoint](const KeyPointPtr& each) { return each.get() == keyPoint; });
    if (found == m_KeyPoints.end()) return;
    if (m_DragLowerBound == -1 && found != m_KeyPoints.begin()) m_DragLowerBound = (*std::prev(found))->GetFrame();
    if (!m_NextKeyPoint && std::next(found) != m_KeyPoints.end()) m_NextKeyPoint = std::next(found)->get();
}

// A selection on this bar first clears every other selection on it. A key point then starts a
// drag; either kind is reported to the time line with this bar as sender.
void Bar::OnChildAction(const std::wstring& action, CWidget* sender)
{
    if (!sender) return;
    if (action == L"selected") {
        DeselectAll();
        if (auto* keyPoint = dynamic_cast<KeyPoint*>(sender)) {
            SetSelection(keyPoint, -1, nullptr);
            keyPoint->SetSelected(true);
            keyPoint->ShowSelected(true);
            m_Dragging = true;
            Report(L"key_point_selected", this);
        } else if (auto* span = dynamic_cast<Animation*>(sender)) {
            span->SetSelected(true);
            span->ShowSelected(true);
            Report(L"animation_selected", this);
        }
        return;
    }
    // Frame changes are passed on with the key point itself as sender.
    if (action == L"value_changed" && dynamic_cast<KeyPoint*>(sender)) Report(L"key_point_changed", sender);
}

// Bounds exclude both neighbours: previous 10 and next 30 give 11..29, so a pointer at frame 45
// yields 29. With Ctrl held the upper end is the last frame instead. The INT_MAX and INT_MIN
// checks keep the ±1 from overflowing.
bool Bar::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (!broadcast) return false;
    KeyPoint* keyPoint = m_SelectedKeyPoint;
    if (!m_Dragging || !keyPoint || !m_TimeLine) return true;
    int upper = m_TimeLine->GetTotalFrames();
    if (!(keyPoint->GetSelectionModifiers() & ControlPressed) && m_NextKeyPoint) upper = m_NextKeyPoint->GetFrame();
    int lower = m_DragLowerBound == INT_MAX ? INT_MAX : m_DragLowerBound + 1;
    upper = upper == INT_MIN ? INT_MIN : upper - 1;
    // The swap keeps std::clamp's low-not-above-high precondition when the neighbours are
    // adjacent.
    if (upper < lower) std::swap(lower, upper);
    const int frame = std::clamp(m_TimeLine->GetFrameByPos(float(pos.X)), lower, upper);
    if (frame != keyPoint->GetFrame()) keyPoint->SetFrame(frame, true);
    static_cast<void>(modifiers);
    return true;
}

// A drag ends on any broadcast release. The sender reported is the selected key point, which is
// null if it was removed meanwhile.
bool Bar::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (!broadcast) return false;
    if (m_Dragging) {
        m_Dragging = false;
        Report(L"key_point_changing_ended", m_SelectedKeyPoint);
    }
    return CImageWidget::OnMouseUp(pos, button, modifiers, broadcast);
}

// Key points are placed from their frames on every update, and the view is rebuilt after that.
// Without a time line nothing moves.
void Bar::DoUpdate()
{
    if (!m_TimeLine) return;
    for (const KeyPointPtr& keyPoint : m_KeyPoints)
        keyPoint->SetOffset(m_TimeLine->GetPosByFrame(keyPoint->GetFrame()), keyPoint->GetOffset().Y);
    KeepInView();
}

}  // namespace vorn::gui
