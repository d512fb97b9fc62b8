#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "graphics/Image.h"
#include "gui/Widget.h"

namespace vorn::gui {

// One sprite stretched over the widget's rectangle: window backgrounds,
// button state pictures, image boxes. Made disabled, so input passes through
// it to whatever lies behind.
class CImageWidget : public CWidget {
public:
    // The widget takes the size of the sprite's destination.
    CImageWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer, int broadcastMask);
    CImageWidget(const graphics::CImage& image, const std::wstring& id, unsigned layer, int broadcastMask);

    void SetSize(float width, float height) override;
    // The common keys, then "image"; a width or height still 0 becomes the
    // picture's.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    // Both keep the widget's size and stretch the new sprite over it.
    void SetImage(const std::wstring& imageId);
    void SetImage(const graphics::CImage& image);
    graphics::CImage& GetImage() { return m_Image; }
    const graphics::CImage& GetImage() const { return m_Image; }

private:
    void Init();
    void FitImage();

    graphics::CImage m_Image;
};

using ImageWidgetPtr = boost::intrusive_ptr<CImageWidget>;

}  // namespace vorn::gui
