#pragma once

namespace vorn::lua {
class CLua;
}

namespace tesk {

// Installs the batch "tesk" of the profiles: CProfile, CProfileManager and
// the table "g_ProfileManager".
void RegisterProfilesForLua(vorn::lua::CLua& lua);

// Installs what the game layer gives the scripts of the state "main": the
// global "__HOBEBindGame" (which binds the profiles and the game's shortcuts
// into the state it is given), the profiles, then the batch "tesk" with
// CharToInt, the guid maker, the options and the records with their
// singletons, and the font viewer window.
void RegisterGameForLua(vorn::lua::CLua& lua);

// The character's code as a signed 8-bit value.
int CharToInt(char character);

}  // namespace tesk
