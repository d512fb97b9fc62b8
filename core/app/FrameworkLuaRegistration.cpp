#include "core/app/FrameworkLuaRegistration.h"

#include "core/app/CoreLuaRegistration.h"
#include "script/LuaRegistration.h"
#include "script/StdTypesRegistration.h"
#include "sound/AudioLuaRegistration.h"

namespace vorn::lua {

void RegisterFrameworkForLua(CLua& lua)
{
    core::RegisterCoreForLua(lua);
    RegisterStdTypesForLua(lua);
    RegisterLuaForLua(lua);
    sound::RegisterAudioForLua(lua);
}

}  // namespace vorn::lua
