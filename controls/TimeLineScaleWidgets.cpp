// The time line's frame scale: the scale bar and its tick and label drawer.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "controls/TimeLineWidget.h"
#include "core/SettingsGroup.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"

namespace vorn::gui {

using ScaleBar = CTimeLineWidget::CScaleBarWidget;
using ScaleDrawer = CTimeLineWidget::CScaleDrawerWidget;

// Only broadcast moves and releases are acted on by OnMouseMove and OnMouseUp.
ScaleBar::CScaleBarWidget(CTimeLineWidget* timeLine, const std::wstring& imageId)
    : CImageWidget(imageId, L"scale_bar", 0, BroadcastOnMouseMove | BroadcastOnMouseUp), m_TimeLine(timeLine)
{
}

ScaleBar::~CScaleBarWidget() = default;

// The drawer and thumb are rebuilt on each load, and the old ones are removed first so they do not
// stack up. This reads the bar's own size and the time line's scale panel, so MakeLayout sizes the
// bar and sets the panel before calling it. The drawer starts at the scale offset.
void ScaleBar::Load(const core::CSettingsGroup& element, const core::CSettingsGroup&)
{
    const float scaleOffset = m_TimeLine->GetScaleOffset();
    if (m_Drawer) RemoveWidget(m_Drawer.get());
    m_Drawer = new CScaleDrawerWidget(m_TimeLine);
    m_Drawer->SetSize(m_Size.X - scaleOffset, m_Size.Y);
    m_Drawer->SetOffset(scaleOffset, 0);
    AddWidget(m_Drawer);
    if (m_Thumb) RemoveWidget(m_Thumb.get());
    m_Thumb = new CThumbWidget(graphics::CImage(element.GetValue(L"thumb_image")));
    m_Thumb->SetOffset(scaleOffset, 0);
    m_Thumb->RemFlags(FlagHidden | FlagDisabled);
    AddWidget(m_Thumb);
    UpdateVisibleRange();
}

// A horizontal scroll moves the bar, so the drawer's range of frames is worked out again.
void ScaleBar::SetOffset(float x, float y)
{
    CImageWidget::SetOffset(x, y);
    UpdateVisibleRange();
}

void ScaleBar::SetSize(float width, float height)
{
    CImageWidget::SetSize(width, height);
    if (m_Drawer) m_Drawer->SetSize(width, height);
}

// The first frame is the scrolled distance past the panel and scale offset, in steps, rounded up
// unless it lies within 0.001 above a whole number. For example, with step 2, bar offset -105,
// panel x 0, scale offset 5 and panel width 300: first is 50, and last is (300 + 5) / 2 + 50 =
// 202.5, passed on as 202.
void ScaleBar::UpdateVisibleRange()
{
    const WidgetPtr& panel = m_TimeLine->GetScalePanel();
    if (!m_Drawer || !panel) return;
    const double step = m_TimeLine->GetStepLine();
    const double scaleOffset = m_TimeLine->GetScaleOffset();
    const double panelX = panel->GetOffset().X;
    const double a = -double(m_Offset.X);
    const double high = double(m_Size.X) - panelX - scaleOffset;
    const double first = std::max(0.0, std::min(a - panelX - scaleOffset, high)) / step;
    const double below = std::floor(first);
    const double rounded = first - below < 0.001 ? below : std::ceil(first);
    const double seen = std::max(0.0, std::min(a, panelX + scaleOffset));
    const double last = (double(panel->GetSize().X) + seen) / step + rounded;
    m_Drawer->SetVisibleFrames(misc::TruncateToInt(rounded), misc::TruncateToInt(last));
}

// The thumb is placed at the current frame on every update; its own SetOffset centres it there.
void ScaleBar::DoUpdate()
{
    if (m_Thumb) m_Thumb->SetOffset(m_TimeLine->GetPosByFrame(m_TimeLine->GetCurrentFrame()), 0);
}

// The result is clamped to 0..total-1, for example 150 becomes 99 when there are 100 frames. The
// min and max keep the clamp valid when the total is 0 or less.
int ScaleBar::FrameAt(int x) const
{
    const int frame = m_TimeLine->GetFrameByPos(float(x));
    const int total = m_TimeLine->GetTotalFrames();
    const int end = total == INT_MIN ? INT_MIN : total - 1;
    return std::clamp(frame, std::min(0, end), std::max(0, end));
}

// A direct press jumps the current frame to the pressed point and starts a thumb drag; broadcast
// presses only reach the base.
bool ScaleBar::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const bool taken = CImageWidget::OnMouseDown(pos, button, modifiers, broadcast);
    if (broadcast) return taken;
    m_TimeLine->SetCurrentFrame(FrameAt(pos.X), true);
    m_ThumbDragging = true;
    return true;
}

bool ScaleBar::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (!broadcast) return false;
    if (m_ThumbDragging) m_TimeLine->SetCurrentFrame(FrameAt(pos.X), true);
    return CImageWidget::OnMouseMove(pos, modifiers, broadcast);
}

bool ScaleBar::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (!broadcast) return false;
    m_ThumbDragging = false;
    return CImageWidget::OnMouseUp(pos, button, modifiers, broadcast);
}

// A press on the thumb starts the same drag as a press on the bar; later moves then follow the
// pointer.
void ScaleBar::OnChildAction(const std::wstring& action, CWidget* sender)
{
    if (sender && action == L"selected" && sender->GetId() == L"thumb") m_ThumbDragging = true;
}

ScaleDrawer::CScaleDrawerWidget(CTimeLineWidget* timeLine) : CWidget(L"drawer", 0, 0), m_TimeLine(timeLine) {}

ScaleDrawer::~CScaleDrawerWidget() = default;

// Example: 25 fps at step 2 gives 50 px a second, and a 40 px label needs 40/50 + 1 = 1 second, so
// a label every 25 frames. At step 0.02 a second is 0.5 px: floor(40/0.5) + 1 = 81 seconds, 2025
// frames. The result is capped at INT_MAX.
int ScaleDrawer::LabelEvery(int framesPerSecond, float stepLine, int labelWidth)
{
    // A whole number of seconds wider than a label. Below a pixel a second
    // the seconds are counted on the fractional width, or the labels would
    // fall on top of each other.
    const int64_t fps = std::max(1, framesPerSecond);
    const double fractional = double(framesPerSecond) * stepLine;
    double seconds;
    if (fractional > 0 && fractional < 1)
        seconds = std::floor(double(labelWidth) / fractional) + 1;
    else
        seconds = double(labelWidth / std::max<int64_t>(1, misc::TruncateToInt(fractional)) + 1);
    return int(std::min(double(fps) * seconds, double(INT_MAX)));
}

// Minutes are not wrapped at the hour and grow past two digits. For example, 125.7 seconds gives
// "02:05".
std::wstring ScaleDrawer::TimeLabel(double seconds)
{
    const long long minutes = static_cast<long long>(std::trunc(seconds / 60));
    const long long wholeSeconds = static_cast<long long>(std::trunc(seconds)) % 3600 % 60;
    wchar_t text[48];
    std::swprintf(text, std::size(text), L"%s%lld:%s%lld", minutes < 10 ? L"0" : L"", minutes,
                  wholeSeconds < 10 ? L"0" : L"", wholeSeconds);
    return text;
}

void ScaleDrawer::DoDraw(graphics::CRenderer& renderer)
{
    const graphics::CFont* font = m_TimeLine->GetFont();
    const int labelWidth = font ? font->GetStringWidth(L"00:00") : 0;
    const int fps = m_TimeLine->GetFramesPerSecond();
    const float step = m_TimeLine->GetStepLine();
    // Lines closer than a pixel would only cover each other: at most one a
    // pixel is drawn, so a frame's work follows the scale's width, not the
    // number of frames it shows. Labels fall on drawn lines.
    const int64_t stride = step >= 1 ? 1 : int64_t(std::min(std::ceil(1.0 / double(step)), double(INT_MAX)));
    // The label interval is rounded up to a multiple of the stride. For example, stride 4 turns
    // 2025 into 2028.
    const int64_t every = (int64_t(LabelEvery(fps, step, labelWidth)) + stride - 1) / stride * stride;
    const int64_t stepDivisor = std::max(1, misc::TruncateToInt(step));
    // Labels before frame 0 would read as negative times.
    int64_t start = std::max<int64_t>(0, int64_t(m_FirstVisibleFrame) - labelWidth / stepDivisor);
    start -= start % stride;
    const int64_t end = std::min(m_TimeLine->GetTotalFrames(), m_LastVisibleFrame);
    const graphics::Color white(255, 255, 255, 255);
    const float height = m_Size.Y;
    for (int64_t frame = start; frame < end; frame += stride) {
        // x is measured from the drawer's left edge, which sits at the scale offset inside the
        // bar.
        const float x = step * float(frame);
        const bool labelled = frame % every == 0;
        if (frame >= m_FirstVisibleFrame)
            renderer.RenderLine(misc::Vector<float>(x, 0), misc::Vector<float>(x, labelled ? height / 2 : height / 3),
                                white);
        if (!labelled || !font) continue;
        const std::wstring label = TimeLabel(double(frame) / fps);
        const float width = float(font->GetStringWidth(label));
        renderer.RenderString(font, label.c_str(), x - width / 2, height / 2, -1, -1, 0, white,
                              graphics::Color(0, 0, 0, 0));
    }
    CWidget::DoDraw(renderer);
}

}  // namespace vorn::gui
