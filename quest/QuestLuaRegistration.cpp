/*
 * Builds the single "hobe" namespace from the model, play and hint declarations, then installs it
 * into the given Lua state in one step.
 */
#include "quest/QuestLuaRegistration.h"

#include "quest/HintsLuaRegistration.h"
#include "quest/ModelLuaRegistration.h"
#include "quest/PlayLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace hobe {

void RegisterQuestEngineForLua(vorn::lua::CLua& lua)
{
    // All three sets go into one namespace before Install, so they are installed together.
    quillet::Namespace hobe("hobe");
    DeclareModelForLua(hobe);
    DeclarePlayClassesForLua(hobe);
    DeclareHintClassesForLua(hobe);
    lua.Install(hobe);
}

}  // namespace hobe
