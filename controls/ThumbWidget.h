#pragma once
#include <boost/intrusive_ptr.hpp>

#include "graphics/Image.h"
#include "gui/ImageWidget.h"

namespace vorn::gui {

// The time line's current-frame marker: centred on the x it is placed at; a
// press on it tells its parent that it was grabbed.
class CThumbWidget : public CImageWidget {
public:
    explicit CThumbWidget(const graphics::CImage& image);

    void SetOffset(float x, float y) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
};

using ThumbWidgetPtr = boost::intrusive_ptr<CThumbWidget>;

}  // namespace vorn::gui
