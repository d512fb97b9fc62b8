/*
 * Default hooks, each doing nothing, so an effect overrides only those it needs.
 */
#include "gui/Effect.h"

namespace vorn::gui {

void CEffect::InitWidget(CBaseWidget&) {}

void CEffect::UpdateWidget(CBaseWidget&) {}

void CEffect::OnBeforeDraw(CBaseWidget&, graphics::CRenderer&) {}

void CEffect::OnAfterDraw(CBaseWidget&, graphics::CRenderer&) {}

}  // namespace vorn::gui
