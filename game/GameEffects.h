#pragma once

namespace tesk {

// Registers the game's window effects in the effect factory under
// "show_window_effect" and "hide_window_effect"; a second call changes
// nothing. The application's constructor calls it, so the names exist before
// the first window loads (a registration object of its own in this static
// library would be dropped by the linker).
void RegisterGameEffects();

}  // namespace tesk
