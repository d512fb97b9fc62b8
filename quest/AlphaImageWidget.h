#pragma once
#include <boost/intrusive_ptr.hpp>
#include <string>

#include "gui/ImageWidget.h"

namespace hobe {

// An image widget that takes the mouse only over the opaque pixels of the
// frame it shows: presses elsewhere pass to the widgets behind it. The local
// point is taken directly as the pixel, so a stretched widget tests its
// unscaled picture.
class CAlphaImageWidget : public vorn::gui::CImageWidget {
public:
    CAlphaImageWidget();
    CAlphaImageWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer, int broadcastMask);
    CAlphaImageWidget(const vorn::graphics::CImage& image, const std::wstring& id, unsigned layer,
                      int broadcastMask);

    // The base handling first; over an opaque point in the hit pass the parent
    // is told "mouse_move" and the move is consumed.
    bool OnMouseMove(const vorn::misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // Consumed only in the hit pass over an opaque point; nothing else runs.
    bool OnMouseDown(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const vorn::misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // The image widget's keys, then the pixel copy of frame 0 is made at once.
    void Load(const vorn::core::CSettingsGroup& element, const vorn::core::CSettingsGroup& templates) override;

    // Whether the pixel at the widget-local point, in the frame shown at the
    // animation's current time, has an alpha other than 0.
    bool IsOpaque(const vorn::misc::Vector<int>& pos) const;

private:
    bool OnMouseButton(const vorn::misc::Vector<int>& pos, bool broadcast) const;
};

using AlphaImageWidgetPtr = boost::intrusive_ptr<CAlphaImageWidget>;

}  // namespace hobe
