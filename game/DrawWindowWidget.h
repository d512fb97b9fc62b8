#pragma once
#include <boost/intrusive_ptr.hpp>

#include "gui/BaseWindow.h"
#include "gui/Widget.h"

namespace tesk {

// Takes over the drawing of a window that is being hidden: it stands in the
// window's place (offset and size) inside the parent window and draws the
// window with its own transform, colour and effects, so the hide animation
// runs on it after the window itself has left the widget tree.
class CDrawWindowWidget : public vorn::gui::CWidget {
public:
    // Holds the window, takes its offset and size, and moves the window to (0, 0).
    explicit CDrawWindowWidget(vorn::gui::CBaseWindow* window);
    ~CDrawWindowWidget() override;

    // A new drawing widget for the window, added to the window's parent window
    // when it has one.
    static boost::intrusive_ptr<CDrawWindowWidget> Attach(vorn::gui::CBaseWindow* window);

    void DoDraw(vorn::graphics::CRenderer& renderer) override;

    vorn::gui::CBaseWindow* GetWindow() const { return m_Window.get(); }

private:
    vorn::gui::BaseWindowPtr m_Window;
};

}  // namespace tesk
