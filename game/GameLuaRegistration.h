#pragma once

namespace vorn::lua {
class CLua;
}

namespace tesk {

// Installs the batch "tesk" of the profiles: CProfile, CProfileManager and
// the table "g_ProfileManager".
void RegisterProfilesForLua(vorn::lua::CLua& lua);

// Installs what the game layer gives the scripts of the state "main": the
// profiles, then the batch "tesk" with the guid maker, the options and the
// records with their singletons.
void RegisterGameForLua(vorn::lua::CLua& lua);

}  // namespace tesk
