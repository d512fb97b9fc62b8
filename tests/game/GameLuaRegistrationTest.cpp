/*
 * These tests check the Lua names the game registers. The fixture registers the framework and then
 * the game into its own "main" state, points the options and record singletons at a private saves
 * folder, and loads profiles from it. Scripts run through Do, values come back as strings from
 * Eval, and TakeErrors collects the errors the scripts raised. The tests cover scripted use of the
 * three singletons, the records iterator across Clear, profiles that outlive their deletion, the
 * published names, CharToInt, and what __HOBEBindGame gives to another state.
 */
#include <gtest/gtest.h>

#include "core/app/FrameworkLuaRegistration.h"
#include "game/GameLuaRegistration.h"
#include "tests/game/SaveFilesSupport.h"
#include "tests/script/ScriptFixture.h"

using namespace vorn;

namespace {

// The state "main" as the game registers it, over a saves folder of its own.
class GameLua : public test::ScriptFixture {
protected:
    // The base SetUp runs first so that Lua() exists. The saves folders are set before Load so
    // profiles come only from the test's folder.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        lua::RegisterFrameworkForLua(Lua());
        tesk::RegisterGameForLua(Lua());
        tesk::CGameOptions::Instance().SetSavesFolder(saves.Wide());
        tesk::CRecordTable::Instance().SetSavesFolder(saves.Wide());
        tesk::CProfileManager::Instance().Load();
    }
    void TearDown() override
    {
        // The singletons outlive the test: the next one starts from their start values.
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        ScriptFixture::TearDown();
    }
    // A folder of the test's own. Its fixture also collects the log lines that the deleted-profile
    // test counts.
    test::SavesFolder saves;
};

}  // namespace

TEST_F(GameLua, ScriptsDriveTheThreeSingletons)
{
    Do(R"(
        pm = tesk.g_ProfileManager.Instance()
        opt = tesk.g_GameOptions.Instance()
        rt = tesk.g_RecordTable.Instance()
        ann = pm.CreateProfile(_T("Ann"), true)
        ann.SetGameGUID(_T("game-a"))
        bob = pm.CreateProfile(_T("Bob"), false)
        opt.SetSoundVolume(55)
        opt.SetDificultyLevel(tesk.CGameOptions.DificultyLevelHard)
        opt.UpdateLocalSettings()
        opt.Save()
        pm.Save()
        rt.Clear()
        first = rt.AddRecord(ann, 10)
        rt.Save()
        mode = opt.GetScreenMode()
        mode.width = 800
        mode.bpp32 = true
        opt.SetScreenMode(mode)
    )");
    // Profiles are indexed in the order they were created. An index past the last one gives nil,
    // and a new profile's step type is -1.
    EXPECT_EQ(Eval("pm.EnumProfiles()"), "2");
    EXPECT_EQ(Eval("pm.GetCurrentProfile().GetName().c_str()"), "Ann");
    EXPECT_EQ(Eval("pm.GetProfile(1).GetName().c_str()"), "Bob");
    EXPECT_EQ(Eval("pm.GetProfile(_T('Bob')).GetStepType()"), "-1");
    EXPECT_EQ(Eval("pm.GetProfile(2)"), "nil");
    EXPECT_EQ(Eval("pm.GetSavesFolder().c_str()"), saves.folder);
    EXPECT_EQ(Eval("opt.GetSoundVolume()"), "55");
    EXPECT_EQ(Eval("opt.GetDificultyLevel()"), "1");
    EXPECT_EQ(Eval("opt.GetScreenMode().width .. ' ' .. tostring(opt.GetScreenMode().bpp32)"), "800 true");
    // Adding Ann's score to the cleared table returns position 1, and GetLastRecordPos reports the
    // same value.
    EXPECT_EQ(Eval("first .. ' ' .. rt.GetLastRecordPos()"), "1 1");
    // The two constants are joined as text, so "21" means the finished state is 2 and the comics
    // step is 1.
    EXPECT_EQ(Eval("tesk.CProfile.LevelStateTypeFinished .. tesk.CProfile.GameStepTypeComics"), "21");
    EXPECT_EQ(Eval("ann.GetSaveFileName().c_str() == pm.GetSavesFolder().c_str() .. '/' .. ann.GetGUID().c_str() .. "
                   "'.sav'"),
              "true");
    // The saves were written in the script's order: options after the volume change, and records
    // after Ann's record, which carries the game guid she was given.
    EXPECT_NE(saves.Read("options.xml").find("value=\"55\""), std::string::npos);
    EXPECT_NE(saves.Read("records.xml").find("name=\"Ann\" score=\"10\" game_guid=\"game-a\""), std::string::npos);
    EXPECT_EQ(Eval("tesk.misc.CreateGUIDString().c_str() ~= tesk.misc.CreateGUIDString().c_str()"), "true");
    EXPECT_EQ(TakeErrors().size(), 0u);
}

// After Clear, the table still has record slots with score 0, and the iterator moved past the
// first slot keeps working. Its write to Score lands in slot 1 of the C++ list. Counting from slot
// 1 up to the end gives 9, so the cleared table holds 10 slots.
TEST_F(GameLua, TheRecordsIteratorSurvivesClearAndReportsTheEnd)
{
    Do(R"(
        rt = tesk.g_RecordTable.Instance()
        p = tesk.CProfile()
        p.SetName(_T("Pat"))
        p.SetGameGUID(_T("g"))
        rt.Clear()
        rt.AddRecord(p, 7)
        it = rt.GetRecords()
        top = it.Get().Name.c_str() .. "/" .. it.Get().Score
        it.Next()
        rt.Clear()
        afterClear = it.Get().Score
        it.Get().Score = 3
        seen = 0
        while not it.IsEnd() do seen = seen + 1; it.Next() end
    )");
    EXPECT_EQ(Eval("top"), "Pat/7");
    EXPECT_EQ(Eval("afterClear"), "0");
    EXPECT_EQ(Eval("seen"), "9");
    EXPECT_EQ(tesk::CRecordTable::Instance().GetRecordList()[1].score, 3);
    // Earlier errors are discarded, so only the error from reading past the end is counted.
    TakeErrors();
    Do("it.Get()");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("past the last record"), std::string::npos) << errors[0];
}

TEST_F(GameLua, AProfileStaysReadableAfterItIsDeleted)
{
    // The Lua handle keeps the profile readable after DeleteProfile and a full garbage collection.
    // Because the deleted profile was the current one, there is no current profile afterwards.
    Do(R"(
        pm = tesk.g_ProfileManager.Instance()
        gone = pm.CreateProfile(_T("Gone"), true)
        pm.DeleteProfile(_T("Gone"))
        collectgarbage()
        name = gone.GetName().c_str()
        blank = tesk.CProfile()
    )");
    EXPECT_EQ(Eval("name"), "Gone");
    EXPECT_EQ(Eval("pm.GetCurrentProfile()"), "nil");
    EXPECT_EQ(Eval("pm.EnumProfiles()"), "0");
    // The three values are joined as text: step type -1, zero points and an empty guid give
    // "-10[]".
    EXPECT_EQ(Eval("blank.GetStepType() .. blank.GetPointsCount() .. '[' .. blank.GetGUID().c_str() .. ']'"), "-10[]");
    // A profile without a guid has no save file.
    EXPECT_EQ(Eval("blank.GetSaveFileName().c_str()"), "");
    EXPECT_EQ(saves.fixture.CountContaining(L"has no usable guid"), 1);
}

TEST_F(GameLua, MainPublishesEveryNameOfTheGameBatch)
{
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"__HOBEBindGame", "function"},
        {"tesk.CharToInt", "function"},
        {"tesk.misc.CreateGUIDString", "function"},
        {"tesk.CProfile", "table"},
        {"tesk.CProfileManager", "table"},
        {"tesk.g_ProfileManager.Instance", "function"},
        {"tesk.CGameOptions", "table"},
        {"tesk.g_GameOptions.Instance", "function"},
        {"tesk.RecordInfo", "table"},
        {"tesk.CRecordTable", "table"},
        {"tesk.CRecordTable.RecordsIteratorT", "table"},
        {"tesk.g_RecordTable.Instance", "function"},
        {"tesk.CFontViewerWindow", "table"},
        {"tesk.CFontViewerWindowPtrT", "table"},
        {"tesk.CGameOptions.DificultyLevelNoirmal", "number"},
        {"tesk.CGameOptions.DificultyLevelHard", "number"},
        {"tesk.CProfile.GameStepTypeLevel", "number"},
        {"tesk.CProfile.LevelStateTypeFinished", "number"},
        // Only a state bound with "__HOBEBindGame" has the shortcuts.
        {"tesk.GetDificultyLevel", "nil"},
        {"tesk.SetDificultyLevel", "nil"},
        {"tesk.GetSoundVolume", "nil"},
        {"tesk.GetMusicVolume", "nil"},
        {"tesk.AddEffectToWidget", "nil"},
        {"tesk.AddRemoveEffectToWidget", "nil"},
        {"tesk.misc.RenderFlashlightEffect", "nil"},
    };
    // Each name is checked with Lua's type(). The streamed name shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string("type(") + c.name + ")"), c.type) << c.name;
    EXPECT_EQ(Eval("tesk.CGameOptions.DificultyLevelHard"), "1");
    EXPECT_EQ(TakeErrors().size(), 0u);
}

TEST_F(GameLua, CharToIntGivesTheSignedByte)
{
    // Each byte is read as a signed char. Lua's decimal escape \200 is byte 200, which gives 200 -
    // 256 = -56. Byte 127 stays 127, and byte 128 becomes -128.
    EXPECT_EQ(Eval("tesk.CharToInt('A')"), "65");
    EXPECT_EQ(Eval("tesk.CharToInt('\\200')"), "-56");
    EXPECT_EQ(Eval("tesk.CharToInt('\\127')"), "127");
    EXPECT_EQ(Eval("tesk.CharToInt('\\128')"), "-128");
    EXPECT_EQ(TakeErrors().size(), 0u);
}

TEST_F(GameLua, BindGameGivesAnotherStateTheShortcutsAndLeavesMainAlone)
{
    // This state has the framework but not the game registration. Everything the game adds to it
    // comes from the bind call that main makes.
    lua::CLua level(L"game_lua_level", false);
    lua::RegisterFrameworkForLua(level);
    Do("__HOBEBindGame(vorn.lua.CLua.GetLua(_T('game_lua_level')))");
    EXPECT_EQ(Eval("type(tesk.GetDificultyLevel)"), "nil");

    tesk::CGameOptions::Instance().SetSoundVolume(60.7f);
    tesk::CGameOptions::Instance().SetMusicVolume(33.9f);
    ASSERT_TRUE(level.Run(R"(
        sound = tesk.GetSoundVolume()
        music = tesk.GetMusicVolume()
        tesk.SetDificultyLevel(tesk.CGameOptions.DificultyLevelHard)
        level = tesk.GetDificultyLevel()
        kinds = type(tesk.misc.RenderFlashlightEffect) .. ' ' .. type(tesk.AddEffectToWidget) .. ' ' ..
                type(tesk.AddRemoveEffectToWidget) .. ' ' .. type(tesk.CProfile) .. ' ' ..
                type(tesk.g_ProfileManager.Instance) .. ' ' .. type(tesk.g_GameOptions) .. ' ' ..
                type(tesk.CharToInt) .. ' ' .. tesk.CGameOptions.DificultyLevelNoirmal
    )"));
    // The volumes 60.7 and 33.9 come back as 60 and 33, so the shortcuts drop the fraction.
    // Setting the difficulty through the bound state changes the C++ singleton itself.
    EXPECT_EQ(test::EvalToString(level.GetLuaState(), "sound .. ' ' .. music .. ' ' .. level"), "60 33 1");
    // The bound state gets the shortcuts, the profile class and the profile manager's Instance,
    // but not g_GameOptions or CharToInt.
    EXPECT_EQ(test::EvalToString(level.GetLuaState(), "kinds"), "function function function table function nil nil 0");
    EXPECT_EQ(tesk::CGameOptions::Instance().GetDificultyLevel(), 1);
    EXPECT_EQ(TakeErrors().size(), 0u);
}

// When main binds itself, it keeps the full options class, ApplyOptionsChanges included, and gains
// the shortcuts as well. Both paths read the same volume of 42.
TEST_F(GameLua, MainBindingItselfKeepsTheFullOptionsClass)
{
    lua::CLua main(L"game_lua_main", false);
    lua::RegisterFrameworkForLua(main);
    tesk::RegisterGameForLua(main);
    ASSERT_TRUE(main.Run(R"(
        __HOBEBindGame(vorn.lua.CLua.GetLua(_T('game_lua_main')))
        opt = tesk.g_GameOptions.Instance()
        opt.SetSoundVolume(42)
        result = opt.GetSoundVolume() .. ' ' .. tesk.GetSoundVolume() .. ' ' .. type(opt.ApplyOptionsChanges) .. ' ' ..
                 tesk.CGameOptions.DificultyLevelHard .. ' ' .. type(tesk.misc.RenderFlashlightEffect)
    )"));
    EXPECT_EQ(test::EvalToString(main.GetLuaState(), "result"), "42 42 function 1 function");
    EXPECT_EQ(TakeErrors().size(), 0u);
}
