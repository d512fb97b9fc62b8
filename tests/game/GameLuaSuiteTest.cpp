// The Lua suite of tests/game/lua: the gui suite's fixture with what the game
// registers besides the framework (the game's and the quest engine's
// classes), an XML text as a settings group (__xml), an object as native code
// hands it to a script, neither owned nor kept (__raw), and Lua states owned
// by native code that a file makes (__state), releases as their owner does
// (__release_state) or deletes outright (__delete_state).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/GameLuaRegistration.h"
#include "quest/QuestLuaRegistration.h"
#include "script/LuaCall.h"
#include "script/ObjectRecord.h"
#include "tests/gui/LuaSuite.h"

namespace {

constexpr const char* kFolder = "tests/game/lua/";

class GameLuaSuite : public vorn::gui::testing::LuaSuiteFixture, public ::testing::WithParamInterface<std::string> {
protected:
    GameLuaSuite() : LuaSuiteFixture(kFolder)
    {
        tesk::RegisterGameForLua(*state);
        hobe::RegisterQuestEngineForLua(*state);
        Bind<GameLuaSuite, &GameLuaSuite::Xml>("__xml");
        Bind<GameLuaSuite, &GameLuaSuite::Raw>("__raw");
        Bind<GameLuaSuite, &GameLuaSuite::MakeState>("__state");
        Bind<GameLuaSuite, &GameLuaSuite::ReleaseState>("__release_state");
        Bind<GameLuaSuite, &GameLuaSuite::DeleteState>("__delete_state");
    }

    int Xml(lua_State* L)
    {
        const vorn::core::SettingsGroupPtr group = Parse(luaL_checkstring(L, 1));
        quillet::impl::PushArgument(*state, L, static_cast<const vorn::core::CSettingsGroup*>(group.get()));
        return 1;
    }
    int Raw(lua_State* L)
    {
        const quillet::impl::ObjectRecord* record = quillet::impl::ToObject(L, 1);
        if (!record) return luaL_argerror(L, 1, "a bound object expected");
        quillet::impl::PushObject(*state, L, record->object, record->cls, false, record->isConst != 0);
        return 1;
    }
    int MakeState(lua_State* L)
    {
        const std::string name = luaL_checkstring(L, 1);
        states[name].reset(new vorn::lua::CLua(platform::Utf8ToWide(name), false));
        return 0;
    }
    int ReleaseState(lua_State* L)
    {
        states[luaL_checkstring(L, 1)].reset();
        return 0;
    }
    int DeleteState(lua_State* L)
    {
        delete states[luaL_checkstring(L, 1)].release();
        return 0;
    }

    std::map<std::string, vorn::lua::CLua::Owner> states;
};

}  // namespace

TEST_P(GameLuaSuite, FilePassesEveryCheck)
{
    const std::vector<std::string> failed = RunFile(GetParam());
    std::string all;
    for (const std::string& line : failed) all += line + "\n";
    EXPECT_TRUE(failed.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Files, GameLuaSuite, ::testing::ValuesIn(vorn::gui::testing::SuiteFiles(kFolder)),
                         &vorn::gui::testing::SuiteTestName);
