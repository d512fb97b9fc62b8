/*
 * Runs the hint generator on small levels built by the fixture and checks what it leaves behind.
 * That includes the hints file read back by HintsFile, the hints.log beside it and the messages
 * that files counts. Each object's script uses gen calls to take, drop, set flags, open scenes and
 * complete the level. MakeGenerator builds the generator, and Generate explores the states those
 * scripts reach. Tests cover node counts, exact file bytes, bad level ids, unwritable files,
 * scenes outside the level, pop-ups and the limits on scenes and nodes.
 */
#include <gtest/gtest.h>

#include <string>

#include "quest/HintSearch.h"
#include "tests/quest/HintLevelFixture.h"

namespace vorn::test {
namespace {

using Flags = hobe::CBaseSceneObject::SceneObjectFlags;

// Each int is cast to char, so values up to 0xFF can be listed plainly beside small numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

using LevelHintsGeneratorTest = HintLevelTest;

TEST_F(LevelHintsGeneratorTest, OneTakeThatWinsGivesTwoNodesThroughTheClickFlow)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"A", "gen.Take('A') gen.Complete()");
    // One click takes A and completes the level, so the start node and the won node make two
    // states.
    EXPECT_TRUE(MakeGenerator().Generate()) << Errors();
    EXPECT_EQ(generator->GetStatesCount(), 2u);
    // The whole file is compared byte for byte, so any change to the layout the generator writes
    // fails here.
    EXPECT_EQ(HintsFile(),
              Bytes({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 1, 1, 0x84, 0, 0}));
    EXPECT_EQ(ReadFileBytes(files.Game().File("hints/hints.log")), "-in\n-out\n");
    // Left as in node 0.
    EXPECT_EQ(box->EnumObjects(), 0u);
    EXPECT_EQ(level->FindObjectById(L"A", false, true)->GetObjectFlags(), 0);
}

TEST_F(LevelHintsGeneratorTest, AKeyUsedOnADoorIsPlayedFromTheBox)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"key", "gen.Take('key')");
    // The door acts only when the key is held, so the key must be taken first and then used from
    // the box.
    AddObject(main, L"door", "if gen.Held() == 'key' then gen.Drop('key') gen.Flags('door', 1) gen.Complete() end");
    ASSERT_TRUE(MakeGenerator().Generate()) << Errors();
    const std::string file = HintsFile();
    // Node 1 (key in the box) has the door clicked holding the key (slot 0).
    const std::string useKey = Bytes({1, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF});
    EXPECT_NE(file.find(useKey), std::string::npos);
    EXPECT_NE(ReadFileBytes(files.Game().File("hints/hints.log")).find("click on key\n"), std::string::npos);
}

TEST_F(LevelHintsGeneratorTest, ClickingOneAlwaysTakeableObjectTakesThemAll)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"a", "gen.Take('a')", Flags::ObjectCanAlwaysTake);
    AddObject(main, L"b", "gen.Take('b')", Flags::ObjectCanAlwaysTake);
    AddArea(main, L"c", "gen.Flags('c', 20)", Flags::ObjectCanAlwaysTake);
    AddObject(main, L"exit", "if gen.Holds('a') and gen.Holds('b') and gen.FlagsOf('c') == 20 then gen.Complete() end");
    ASSERT_TRUE(MakeGenerator().Generate()) << Errors();
    // Node 0: three moves into the same node, each with its own taken slot.
    EXPECT_EQ(generator->GetStatesCount(), 3u);
    const std::string file = HintsFile();
    const std::string node0 = Bytes({1, 0, 16, 16, 0, 16, 3, 0}) + Bytes({1, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0}) +
                              Bytes({1, 1, 0, 0xFF, 0xFF, 1, 0, 1, 0}) +
                              Bytes({1, 3, 0, 0xFF, 0xFF, 1, 0, 0xFF, 0xFF}) + Bytes({1, 0, 0x94, 0x94, 0, 20});
    // The first node starts after the 8 header bytes, the slot count and the node count.
    EXPECT_EQ(file.substr(8, node0.size()), node0);
}

TEST_F(LevelHintsGeneratorTest, ALevelThatCannotBeWonWritesNothingAndSaysSoOnce)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"A", "gen.Take('A')");
    // A is taken but the level is never completed, so no state wins, Generate gives false and the
    // file stays empty.
    EXPECT_FALSE(MakeGenerator().Generate());
    EXPECT_EQ(HintsFile(), "");
    // The message naming the level must be logged exactly once.
    EXPECT_EQ(files.CountContaining(L"Уровень 'L1' не может быть пройден"), 1);
}

TEST_F(LevelHintsGeneratorTest, ALevelWithoutSlotsIsNotPlayed)
{
    // A scene with no objects gives no slots, so nothing is played and the log stays empty.
    AddScene(L"main");
    EXPECT_FALSE(MakeGenerator().Generate());
    EXPECT_EQ(ReadFileBytes(files.Game().File("hints/hints.log")), "");
}

TEST_F(LevelHintsGeneratorTest, ALevelIdThatNamesNoFileWritesNothing)
{
    // The ids are empty, dot paths, hold a separator, or hold a NUL, built with an explicit length
    // of 3 because the literal would stop at the NUL; each still generates, logs one message and
    // writes no file under its name.
    for (const std::wstring& id : {std::wstring(L""), std::wstring(L"."), std::wstring(L".."), std::wstring(L"a/b"),
                                   std::wstring(L"a\\b"), std::wstring(L"a\0b", 3)}) {
        hobe::CScene* main = AddScene(L"main");
        AddObject(main, L"A", "gen.Take('A') gen.Complete()");
        level->SetId(id);
        const int before = files.CountContaining(L"names no hints file");
        EXPECT_TRUE(MakeGenerator().Generate());
        EXPECT_EQ(files.CountContaining(L"names no hints file"), before + 1);
        // Removing the scene ends each pass with no scene, so the next pass starts again from its
        // own main.
        level->RemoveScene(main);
    }
    EXPECT_EQ(ReadFileBytes(files.Game().File("a/b")), "");
    EXPECT_EQ(ReadFileBytes(files.Game().File("hints/a/b")), "");
}

TEST_F(LevelHintsGeneratorTest, AHintsFileThatCannotBeWrittenIsAnError)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"A", "gen.Take('A') gen.Complete()");
    // A plain file at hints/L1/blocker makes hints/L1 a directory, so the hints file cannot be
    // written; Generate still returns true and the error is logged once.
    files.Game().Write("hints/L1/blocker", "x");
    EXPECT_TRUE(MakeGenerator().Generate());
    EXPECT_EQ(files.CountContaining(L"quest/30: Hints of level \"L1\": cannot write"), 1);
}

TEST_F(LevelHintsGeneratorTest, ScenesNotInTheLevelAreRefusedWithAWarning)
{
    hobe::CScene* main = AddScene(L"main");
    // Opening a scene the level lacks is refused, so IsOpen stays false and the script goes on to
    // take A and win.
    AddObject(main, L"A", "gen.Open('nowhere') if not gen.IsOpen('nowhere') then gen.Take('A') gen.Complete() end");
    EXPECT_TRUE(MakeGenerator().Generate()) << Errors();
    EXPECT_EQ(generator->GetStatesCount(), 2u);
    EXPECT_GE(files.CountContaining(L"scene \"nowhere\" is not in the level"), 2);
}

TEST_F(LevelHintsGeneratorTest, APopUpOpensAndItsClosingMoveLeadsBack)
{
    hobe::CScene* main = AddScene(L"main");
    AddScene(L"box", true);
    AddObject(main, L"lid", "gen.Open('box')");
    hobe::CScene* popUp = nullptr;
    // The loop keeps the last scene listed, which is the pop-up added after main.
    for (auto scenes = level->GetScenes(); !scenes.IsEnd(); scenes.Next()) popUp = scenes.Get().get();
    AddObject(popUp, L"gem", "gen.Take('gem') gen.Complete()");
    ASSERT_TRUE(MakeGenerator().Generate()) << Errors();
    EXPECT_EQ(generator->GetStatesCount(), 3u);
    EXPECT_NE(ReadFileBytes(files.Game().File("hints/hints.log")).find("close 2\n"), std::string::npos);
    // Node 1 (mask 3): the closing move back to node 0 with every slot 0xFFFF.
    EXPECT_NE(HintsFile().find(Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF})), std::string::npos);
}

TEST_F(LevelHintsGeneratorTest, ANinthSceneWarnsOncePerRun)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"A", "gen.Take('A') gen.Complete()");
    for (int i = 1; i < 9; ++i) AddScene(L"s" + std::to_wstring(i), true);
    MakeGenerator().Generate();
    generator->Generate();
    // Each Generate run warns once about the ninth scene, so two runs give two messages.
    EXPECT_EQ(files.CountContaining(L"only the first 8 of its 9 scenes"), 2);
}

TEST_F(LevelHintsGeneratorTest, AFullPoolSaysSoOncePerRun)
{
    hobe::CScene* main = AddScene(L"main");
    for (const wchar_t* id : {L"a", L"b", L"c", L"d"})
        AddObject(main, id, "gen.Take('" + std::string(1, char(id[0])) + "')");
    AddObject(main, L"exit", "if gen.Holds('d') then gen.Complete() end");
    // The node limit of four stops the search before every state is reached, and the full pool is
    // reported once.
    MakeGenerator().SetMaxNodes(4);
    generator->Generate();
    EXPECT_EQ(generator->GetStatesCount(), 4u);
    EXPECT_EQ(files.CountContaining(L"maximum node count reached!"), 1);
}

}  // namespace
}  // namespace vorn::test
