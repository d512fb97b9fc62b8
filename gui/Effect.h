#pragma once
#include <boost/intrusive_ptr.hpp>

#include "core/RefCountedObj.h"

namespace vorn::graphics {
class CRenderer;
}

namespace vorn::gui {

class CBaseWidget;

// Something attached to a widget that changes it over time: the widget calls
// its hooks from its update and draw traversals, and drops it at the first
// update after it was marked dead.
class CEffect : public misc::CRefCountedObj {
public:
    CEffect() = default;

    // Called once, when the effect is added to the widget.
    virtual void InitWidget(CBaseWidget& widget);
    // Called at every update of the widget while the effect lives.
    virtual void UpdateWidget(CBaseWidget& widget);
    // Called by the widget's Draw around its own drawing, in its local coordinates.
    virtual void OnBeforeDraw(CBaseWidget& widget, graphics::CRenderer& renderer);
    virtual void OnAfterDraw(CBaseWidget& widget, graphics::CRenderer& renderer);

    void SetDead(bool dead) { m_Dead = dead; }
    bool IsDead() const { return m_Dead; }

private:
    bool m_Dead = false;
};

using EffectPtr = boost::intrusive_ptr<CEffect>;

}  // namespace vorn::gui
