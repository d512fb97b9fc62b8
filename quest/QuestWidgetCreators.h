#pragma once

namespace hobe {

// Registers the quest engine's widget names in the widget factory. Called
// explicitly before the first GUI file loads: a registration object in a
// static library would be dropped by the linker.
void RegisterQuestWidgetCreators();

}  // namespace hobe
