/*
 * Wraps a window in a plain widget that takes the window's place in its parent window. The wrapper
 * draws itself and then the window, so effects on the wrapper apply to the window.
 */
#include "game/DrawWindowWidget.h"

namespace tesk {

CDrawWindowWidget::CDrawWindowWidget(vorn::gui::CBaseWindow* window) : CWidget(L"", 0, 0), m_Window(window)
{
    if (!m_Window) return;
    SetOffset(m_Window->GetOffset().X, m_Window->GetOffset().Y);
    SetSize(m_Window->GetSize().X, m_Window->GetSize().Y);
    m_Window->SetOffset(0, 0);
}

CDrawWindowWidget::~CDrawWindowWidget() = default;

boost::intrusive_ptr<CDrawWindowWidget> CDrawWindowWidget::Attach(vorn::gui::CBaseWindow* window)
{
    boost::intrusive_ptr<CDrawWindowWidget> drawer(new CDrawWindowWidget(window));
    if (window && window->GetParentWindow()) window->GetParentWindow()->AddWidget(drawer);
    return drawer;
}

void CDrawWindowWidget::DoDraw(vorn::graphics::CRenderer& renderer)
{
    CWidget::DoDraw(renderer);
    // A local reference keeps the window alive for the whole draw.
    if (const vorn::gui::BaseWindowPtr window = m_Window) window->Draw(renderer);
}

}  // namespace tesk
