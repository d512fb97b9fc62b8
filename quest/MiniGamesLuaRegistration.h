#pragma once

namespace vorn::lua {
class CLua;
}

namespace vornminigames {

// The table "vornminigames": CMiniGameWidget with its holder class
// "CMiniGameWidgetPtrT", and "g_MainLua", the state registered as
// "hobe_level" when this runs (nil without one). vorn.gui must be installed
// in the state first.
void RegisterMiniGamesForLua(vorn::lua::CLua& lua);

}  // namespace vornminigames
