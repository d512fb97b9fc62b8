/*
 * Thumb marker that centres itself horizontally on the x it is placed at and, on any press, sends
 * "selected" to its parent.
 */
#include "controls/ThumbWidget.h"

#include "controls/ControlSupport.h"

namespace vorn::gui {

CThumbWidget::CThumbWidget(const graphics::CImage& image) : CImageWidget(image, L"thumb", 0, 0) {}

void CThumbWidget::SetOffset(float x, float y)
{
    CImageWidget::SetOffset(x - m_Size.X / 2, y);
}

bool CThumbWidget::OnMouseDown(const misc::Vector<int>&, int, int, bool)
{
    SendToParent(*this, L"selected");
    return true;
}

}  // namespace vorn::gui
