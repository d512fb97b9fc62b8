#pragma once
#include <boost/intrusive_ptr.hpp>

#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::gui {

// A panel over a background image that the user drags around its parent;
// its children move with it. It sees every move and release, so a drag goes
// on outside it and ends wherever the button is released.
class CToolbarWidget : public CWidget {
public:
    CToolbarWidget();

    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    // A press no child takes starts a drag, when the panel is draggable.
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    // All keys from the element; the tool bar has no template.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    bool IsDraggable() const { return m_Draggable; }
    bool IsDragging() const { return m_Dragging; }
    const ImageWidgetPtr& GetBackground() const { return m_Background; }

private:
    void FollowPointer(const misc::Vector<int>& pos);

    bool m_Draggable = true;
    bool m_Dragging = false;
    misc::Vector<float> m_Grab;
    ImageWidgetPtr m_Background;
};

using ToolbarWidgetPtr = boost::intrusive_ptr<CToolbarWidget>;

}  // namespace vorn::gui
