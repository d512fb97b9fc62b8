#include "quest/QuestLuaRegistration.h"

#include "quest/PlayLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace hobe {

void RegisterQuestEngineForLua(vorn::lua::CLua& lua)
{
    quillet::Namespace hobe("hobe");
    DeclarePlayClassesForLua(hobe);
    lua.Install(hobe);
}

}  // namespace hobe
