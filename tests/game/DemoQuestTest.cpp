#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "platform/system/Text.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// The demo started headless and run until main.lua's "Run" has opened the menu.
class DemoQuest : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
    }
    void TearDown() override
    {
        misc::SetFileWatchingDisabled(false);
        // No test may leave a script error behind; a failure shows the warnings and errors.
        EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    void Start() { test::StartDemo(app, fixture); }

    test::AppFixture fixture{""};
    tesk::CApp app;
};

}  // namespace

// The hand-written quest of the demo loads whole in the game's folder and
// the quest's own Save writes it back byte for byte.
TEST_F(DemoQuest, DemoQuestLoadsAndSavesBackByteForByte)
{
    Start();
    hobe::CQuest quest;
    quest.Load();
    ASSERT_EQ(quest.EnumLevels(), 2u);
    const hobe::CLevel* level = quest.GetLevelById(L"L1");
    ASSERT_NE(level, nullptr);
    const hobe::CScene* scene = level->GetSceneById(L"study");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->ReadFlag(hobe::CScene::FlagMainScene));
    EXPECT_EQ(scene->EnumObjects(), 7u);
    EXPECT_EQ(scene->EnumAreas(), 1u);
    EXPECT_NE(scene->IsContentArea(L"desk"), nullptr);
    const auto* door = dynamic_cast<const hobe::CSceneGroup*>(scene->IsContentObject(L"door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->EnumChilds(), 2u);
    EXPECT_TRUE(door->IsCurrent(L"closed"));
    EXPECT_FALSE(door->IsCurrent(L"open"));

    const std::string saved = fixture.Game().File("saved_quest.xml");
    ASSERT_TRUE(quest.Save(platform::Utf8ToWide(saved)));
    EXPECT_TRUE(test::ReadFileBytes(saved) == test::ReadFileBytes(kDemo + "properties/quest.xml"))
        << test::ReadFileBytes(saved);
    EXPECT_EQ(fixture.CountContaining(L"Error using texture"), 0);
}
