/*
 * Shows one picture stretched over the widget, with the picture's rectangle always reset to 0, 0
 * and the widget's size after each change of size or picture. Both constructors share Init, which
 * disables the widget and takes its size from the picture. Load applies the common keys first,
 * then sets the picture and fills a still-zero width or height from it.
 */
#include "gui/ImageWidget.h"

#include "core/SettingsGroup.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CImageWidget::CImageWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask), m_Image(imageId)
{
    Init();
}

CImageWidget::CImageWidget(const graphics::CImage& image, const std::wstring& id, unsigned layer, int broadcastMask)
    : CWidget(id, layer, broadcastMask), m_Image(image)
{
    Init();
}

void CImageWidget::Init()
{
    // Disabled, the widget lets input pass to what lies behind it.
    AddFlags(FlagDisabled);
    CWidget::SetSize(m_Image.GetRect().Width, m_Image.GetRect().Height);
    FitImage();
}

void CImageWidget::FitImage()
{
    m_Image.SetRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y));
}

void CImageWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    FitImage();
}

void CImageWidget::SetImage(const std::wstring& imageId)
{
    m_Image.SetTexture(imageId, true);
    // The new texture's own size is dropped: the widget keeps its size and the picture is
    // stretched to it.
    FitImage();
}

void CImageWidget::SetImage(const graphics::CImage& image)
{
    m_Image = image;
    FitImage();
}

void CImageWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    // The common keys come first, so a size they set wins over the picture's.
    CWidget::Load(element, templates);
    m_Image.SetTexture(element.GetValue(L"image"), true);
    const float width = m_Size.X != 0 ? m_Size.X : m_Image.GetRect().Width;
    const float height = m_Size.Y != 0 ? m_Size.Y : m_Image.GetRect().Height;
    SetSize(width, height);
}

void CImageWidget::DoDraw(graphics::CRenderer& renderer)
{
    // The picture draws first, under whatever the base draws.
    m_Image.Draw(renderer);
    CWidget::DoDraw(renderer);
}

}  // namespace vorn::gui
