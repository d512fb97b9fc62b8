/*
 * Prepares a caller's Lua state for the quest engine and starts a level through the quest script.
 * The function returns that script's integer, or 0 with a logged warning when no state is given.
 */
#include "quest/LevelStart.h"

#include "core/SubSystemLogClient.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/Level.h"
#include "quest/MiniGamesLuaRegistration.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"

namespace hobe {

int StartLevel(vorn::lua::CLua* lua, vorn::gui::CWindow* window, CLevel* level, const std::wstring& text1,
               const vorn::core::CSettings* settings, const std::string& initText, const std::wstring& text2,
               const std::wstring& text3, bool flag)
{
    if (!lua) {
        vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning,
                                           L"StartLevel: no Lua state was given; the level is not started.");
        return 0;
    }
    // The level is held for the whole call, so it stays alive while the scripts run, even if they
    // drop every other reference to it.
    const CLevel::Ptr heldLevel(level);
    // The framework goes in first because the mini-game registration needs vorn.gui. All
    // registrations come before quest.lua loads, so the script sees them.
    vorn::lua::RegisterFrameworkForLua(*lua);
    RegisterQuestEngineForLua(*lua);
    vornminigames::RegisterMiniGamesForLua(*lua);
    // The init text becomes a function body. For example, "x = 1" yields "__g_InitScript =
    // function () x = 1 end".
    lua->Run("__g_InitScript = function () " + initText + " end");
    lua->LoadScript(L"scripts/game_engine/quest.lua");
    return lua->CallLuaFunction<int>("quest.StartLevel", quillet::impl::Counted(window), quillet::impl::Counted(level),
                                     text1, settings, text2, text3, flag);
}

}  // namespace hobe
