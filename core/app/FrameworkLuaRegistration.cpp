#include "core/app/FrameworkLuaRegistration.h"

#include "core/app/CoreLuaRegistration.h"
#include "script/LuaRegistration.h"
#include "script/StdTypesRegistration.h"

namespace vorn::lua {

void RegisterFrameworkForLua(CLua& lua)
{
    core::RegisterCoreForLua(lua);
    RegisterStdTypesForLua(lua);
    RegisterLuaForLua(lua);
}

}  // namespace vorn::lua
