#pragma once
#include <string>

#include "graphics/Image.h"
#include "gui/Widget.h"

namespace vorn::gui {

// A frame picture stretched as a box over the widget. It swallows the mouse
// moves and wheels over it and reports presses to its parent as
// "on_mouse_down", so nothing behind it sees them.
class CImageBoxWidget : public CWidget {
public:
    enum StretchModes { StretchNo = 0, StretchFit = 1, StretchWidth = 2, StretchHeight = 3, StretchFill = 4 };

    CImageBoxWidget(const std::wstring& imageId, const std::wstring& id, unsigned layer, int broadcastMask);
    ~CImageBoxWidget() override;

    void SetSize(float width, float height) override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // Insets from the "imagebox_template"; "frame_image", "stretch" and the
    // common keys from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    const graphics::CImage& GetImage() const { return m_Image; }
    // Stored only: the frame always fills the widget.
    int GetStretchMode() const { return m_StretchMode; }

private:
    graphics::CImage m_Image;
    int m_StretchMode = StretchFit;
};

}  // namespace vorn::gui
