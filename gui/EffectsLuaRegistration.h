#pragma once

namespace quillet {
class Namespace;
}

namespace vorn::gui {

// CEffect, CPositionChangeEffect and CColorChangeEffect of vorn.gui, each
// followed by its holder class. A timed effect given nil for its timer runs
// under the root timer.
void DeclareEffectsForLua(quillet::Namespace& gui);

}  // namespace vorn::gui
