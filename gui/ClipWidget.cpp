/*
 * Shows one animation clip as a widget. SetSize keeps the widget's size and the clip's size equal.
 * Load picks the clip and sizes the widget to the clip's view size. DoUpdate advances the clip
 * each frame and DoDraw draws it. Putting the widget under a parent restarts the clip from its
 * beginning.
 */
#include "gui/ClipWidget.h"

#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "graphics/Renderer.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {

CClipWidget::CClipWidget(const std::wstring& id, unsigned layer, int broadcastMask) : CWidget(id, layer, broadcastMask)
{
}

CClipWidget::~CClipWidget() = default;

void CClipWidget::SetSize(float width, float height)
{
    CBaseWidget::SetSize(width, height);
    m_Clip.SetSize(width, height);
}

misc::Vector<float> CClipWidget::GetPreferredSize() const
{
    return m_Clip.GetViewSize();
}

void CClipWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    if (path.IsRefused()) return;
    const std::string clip = element.GetNarrowValue(L"clip");
    // With no "clip" key the current clip stays, and the size below is taken from it.
    if (!clip.empty()) m_Clip.Load(clip, true);
    const misc::Vector<float> size = GetPreferredSize();
    SetSize(size.X, size.Y);
    CWidget::Load(element, templates);
}

void CClipWidget::DoDraw(graphics::CRenderer& renderer)
{
    // The clip is drawn centred on its position, which stays at the origin.
    const graphics::CRenderer::StateGuard state(renderer);
    const misc::Vector<float>& size = m_Clip.GetSize();
    // Shifting by half the size puts the clip's centre in the middle of the widget, so the clip's
    // top-left corner meets the widget's.
    renderer.ApplyMatrix(misc::MatrixTranslation(size.X / 2, size.Y / 2));
    m_Clip.Draw(renderer);
}

void CClipWidget::DoUpdate()
{
    m_Clip.Update();
}

void CClipWidget::SetParent(CBaseWidget* parent)
{
    CWidget::SetParent(parent);
    m_Clip.Stop();
    m_Clip.Play();
}

}  // namespace vorn::gui
