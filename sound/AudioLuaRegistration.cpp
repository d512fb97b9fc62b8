/*
 * Exposes the audio manager to scripts. A quillet class description of CAudioManager pairs each
 * script method name with the member it calls. The class is placed in a namespace "sound", which
 * is merged into a namespace "vorn", and only that outer namespace is installed into the Lua
 * state.
 */
#include "sound/AudioLuaRegistration.h"

#include <string>

#include "script/Lua.h"
#include "script/Quillet.h"
#include "sound/AudioManager.h"

namespace vorn::sound {

void RegisterAudioForLua(lua::CLua& lua)
{
    using quillet::Overload;
    using M = CAudioManager;
    quillet::Namespace sound("sound");
    sound.AddClass(quillet::Class<M>("CAudioManager")
                       .Method("PauseAll", &M::PauseAll)
                       .Method("GetGlobalVolume", &M::GetGlobalVolume)
                       .Method("SetGlobalVolume", &M::SetGlobalVolume)
                       .Method("SetVolume", Overload<bool(unsigned, float, float, float)>(&M::SetVolume))
                       .Method("SetVolume", Overload<bool(const std::wstring&, float, float, float)>(&M::SetVolume))
                       .Method("GetVolume", &M::GetVolume)
                       .Method("GetPriority", &M::GetPriority)
                       .Method("GetRepeatCount", &M::GetRepeatCount)
                       .Method("GetBalance", &M::GetBalance)
                       .Method("GetSpeed", &M::GetSpeed)
                       .Method("GetLength", &M::GetLength)
                       .Method("Play", &M::Play)
                       .Method("StopAll", &M::StopAll)
                       .Method("Stop", &M::Stop)
                       .Method("IsSound", Overload<bool(const std::wstring&) const>(&M::IsSound))
                       .Method("IsSound", Overload<bool(unsigned) const>(&M::IsSound))
                       .Method("SetGroupVolume", &M::SetGroupVolume)
                       .Method("GetGroupVolume", &M::GetGroupVolume)
                       .Method("StopGroup", &M::StopGroup)
                       .Method("UnloadAllOnDemandSounds", &M::UnloadAllOnDemandSounds));
    // Install receives only the outer namespace, so the class must be added and "sound" merged
    // before this call.
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(sound);
    lua.Install(vornBatch);
}

}  // namespace vorn::sound
