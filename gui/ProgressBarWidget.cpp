/*
 * Builds a progress bar from two child image widgets: the frame spans the whole bar, and the
 * progress widget is narrowed to value times width with clip drawing on, while its sprite keeps
 * the full bar rectangle. SetSize, SetImages and SetValue each call LayOutProgress, so both stay
 * in step with m_Size and m_Value.
 */
#include "gui/ProgressBarWidget.h"

#include <algorithm>
#include <cmath>

#include "core/SettingsGroup.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CProgressBarWidget::CProgressBarWidget() : CProgressBarWidget(L"", 0, 0) {}

CProgressBarWidget::CProgressBarWidget(const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask),
      m_Frame(new CImageWidget(L"", L"", 0, 0)),
      m_Progress(new CImageWidget(L"", L"", 0, 0))
{
    // Added second, the progress picture lies in front of the frame.
    AddWidget(m_Frame);
    AddWidget(m_Progress);
    m_Progress->AddFlags(FlagClipDraw);
}

CProgressBarWidget::~CProgressBarWidget() = default;

void CProgressBarWidget::SetSize(float width, float height)
{
    CBaseWidget::SetSize(width, height);
    m_Frame->SetSize(width, height);
    LayOutProgress();
}

void CProgressBarWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    SetImages(graphics::CImage(element.GetValue(L"frame")), graphics::CImage(element.GetValue(L"progress")));
    CWidget::Load(element, templates);
    const misc::Vector<int> picture = m_Progress->GetImage().GetTextureSize();
    // A size still within 0.001 of 0 after the common keys takes the progress picture's texture
    // size, e.g. a 0 width with a 200 by 16 texture gives 200.
    const float width = std::fabs(m_Size.X) < 0.001f ? float(picture.X) : m_Size.X;
    const float height = std::fabs(m_Size.Y) < 0.001f ? float(picture.Y) : m_Size.Y;
    SetSize(width, height);
}

void CProgressBarWidget::SetImages(const graphics::CImage& frame, const graphics::CImage& progress)
{
    m_Frame->SetImage(frame);
    m_Frame->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    m_Progress->SetImage(progress);
    m_Progress->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    LayOutProgress();
}

void CProgressBarWidget::SetValue(float value)
{
    m_Value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    LayOutProgress();
}

void CProgressBarWidget::LayOutProgress()
{
    // E.g. value 0.25 on a width of 200 makes the widget 50 wide while the sprite stays 200 wide,
    // so the clip shows its left quarter.
    m_Progress->SetSize(m_Value * m_Size.X, m_Size.Y);
    m_Progress->GetImage().SetRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y));
}

}  // namespace vorn::gui
