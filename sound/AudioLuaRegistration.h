#pragma once

namespace vorn::lua {
class CLua;
}

namespace vorn::sound {

// The namespace vorn.sound: the class CAudioManager with the methods scripts
// call on the application's manager.
void RegisterAudioForLua(lua::CLua& lua);

}  // namespace vorn::sound
