#include <gtest/gtest.h>

#include <string>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "quest/EffectsList.h"
#include "quest/Level.h"
#include "quest/LuaThreadManager.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"

using namespace vorn;

namespace {

const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// Where main.lua puts the panel on the screen, and its scale.
const int kPanelX = 16, kPanelY = 16;
const float kPanelScale = 0.4f;
const int kFrameMs = 50;

// The demo started headless and run until main.lua's "Run" has loaded the
// quest and opened the menu.
class QuestPanel : public ::testing::Test {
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
        EXPECT_EQ(fixture.CountContaining(L"main.lua: "), 0);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    void Start() { test::StartDemo(app, fixture); }

    // The door group main.lua switches, read through its panel table.
    hobe::CSceneGroup* Door()
    {
        lua::CLua* lua = lua::CLua::GetLua(L"main");
        if (!lua) return nullptr;
        EXPECT_TRUE(lua->Run("function QuestPanelTestDoor() return questPanel.door end"));
        return lua->CallLuaFunction<hobe::CSceneGroup*>("QuestPanelTestDoor");
    }

    test::AppFixture fixture{""};
    tesk::CApp app;
};

float Alpha(const hobe::CSceneGroup& door, const wchar_t* state)
{
    const hobe::CBaseSceneObject* object = door.GetStateById(state);
    return object ? object->GetAlphaOverride() : -2;
}

}  // namespace

// The hand-written quest of the demo loads whole in the game's folder and
// the quest's own Save writes it back byte for byte.
TEST_F(QuestPanel, DemoQuestLoadsAndSavesBackByteForByte)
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

// The menu's drawing shows the study in its panel over the landscape: the
// backdrop covers the panel and the desk area's outline is drawn in yellow
// along the desk's top edge.
TEST_F(QuestPanel, MenuDrawsTheMainSceneOfLevelL1InThePanel)
{
    Start();
    for (int pass = 0; pass < 3; ++pass) app.Tick();
    const platform::gfx::Image frame = test::Frame(app);
    const std::string landscape = fixture.Game().File("images/landscape.jpg");
    const int width = int(480 * kPanelScale), height = int(300 * kPanelScale);
    EXPECT_GT(test::DrawnOverLandscape(frame, landscape, kPanelX, kPanelY, width, height), width * height * 9 / 10);

    // The desk's top edge runs from (24, 212) to (336, 212) in the scene.
    const int edgeY = kPanelY + int(212 * kPanelScale);
    int yellow = 0;
    for (int y = edgeY - 1; y <= edgeY + 1; ++y)
        for (int x = kPanelX + int(40 * kPanelScale); x < kPanelX + int(320 * kPanelScale); ++x) {
            const uint32_t pixel = frame.At(x, y);
            const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            yellow += r > 200 && g > 200 && b < 80;
        }
    EXPECT_GT(yellow, 80);

    // The closed door shows in the panel; the picture of the open one is
    // brightest in its middle, the closed one is plain wood there.
    const uint32_t doorPixel = frame.At(kPanelX + int(400 * kPanelScale), kPanelY + int(150 * kPanelScale));
    EXPECT_LT((doorPixel >> 8) & 0xFF, 160u);
}

// A thread of main.lua's scheduler, run by ManageThreads each frame, switches
// the door every two seconds of the manager's timer; the states cross-fade for
// half a second, the old one drawn while it fades out.
TEST_F(QuestPanel, DoorSwitchesEveryTwoSecondsWithAHalfSecondFade)
{
    Start();
    platform::ManualClock clock{platform::MonotonicMs()};
    hobe::CSceneGroup* door = Door();
    ASSERT_NE(door, nullptr);
    const hobe::CLuaThreadManager& manager = hobe::CLuaThreadManager::Instance();
    auto step = [&] {
        clock.Advance(kFrameMs);
        app.Tick();
    };

    // The first switch comes within two seconds of the panel's start.
    const float begin = manager.GetElapsedTime();
    while (door->IsCurrent(L"closed") && manager.GetElapsedTime() < begin + 2500) step();
    ASSERT_TRUE(door->IsCurrent(L"open"));
    ASSERT_FALSE(door->IsCurrent(L"closed"));
    const float switched = manager.GetElapsedTime();

    // Half-way through the fade both states are drawn, their alphas crossing.
    while (manager.GetElapsedTime() < switched + 250) step();
    const float in = Alpha(*door, L"open"), out = Alpha(*door, L"closed");
    EXPECT_GT(in, 0.2f);
    EXPECT_LT(in, 0.8f);
    EXPECT_NEAR(in + out, 1.0f, 0.11f);
    app.Render();

    // After the fade the hidden state is no longer drawn.
    while (manager.GetElapsedTime() < switched + 600) step();
    EXPECT_EQ(Alpha(*door, L"open"), -1.0f);
    EXPECT_EQ(Alpha(*door, L"closed"), -1.0f);

    // Two seconds after the first switch the door is closed again, not before;
    // the switch was seen at the end of its frame, so it may come one frame early.
    while (manager.GetElapsedTime() < switched + 2000 - 2 * kFrameMs) step();
    EXPECT_TRUE(door->IsCurrent(L"open"));
    while (door->IsCurrent(L"open") && manager.GetElapsedTime() < switched + 2000 + kFrameMs) step();
    EXPECT_TRUE(door->IsCurrent(L"closed"));
    EXPECT_FALSE(door->IsCurrent(L"open"));
    EXPECT_GT(Alpha(*door, L"open"), -1.0f);
}

// A fade still running when the game ends goes with it: the effects list
// outlives the application, the fade's timer does not.
TEST(QuestPanelEnd, AFadeRunningWhenTheGameEndsEndsWithIt)
{
    misc::SetFileWatchingDisabled(true);
    test::AppFixture fixture{""};
    test::CopyDemo(fixture.Game());
    boost::intrusive_ptr<hobe::CSceneGroup> door;
    {
        tesk::CApp app;
        ASSERT_NO_FATAL_FAILURE(test::StartDemo(app, fixture));
        platform::ManualClock clock{platform::MonotonicMs()};
        lua::CLua* lua = lua::CLua::GetLua(L"main");
        ASSERT_NE(lua, nullptr);
        ASSERT_TRUE(lua->Run("function QuestPanelTestDoor() return questPanel.door end"));
        door = lua->CallLuaFunction<hobe::CSceneGroup*>("QuestPanelTestDoor");
        ASSERT_NE(door, nullptr);
        for (int frame = 0; frame < 3000 / kFrameMs && door->IsCurrent(L"closed"); ++frame) {
            clock.Advance(kFrameMs);
            app.Tick();
        }
        ASSERT_TRUE(door->IsCurrent(L"open"));
        ASSERT_GT(hobe::CEffectsList::Instance().GetCount(), 0u);
    }
    EXPECT_EQ(hobe::CEffectsList::Instance().GetCount(), 0u);
    EXPECT_EQ(Alpha(*door, L"open"), -1.0f);
    EXPECT_EQ(Alpha(*door, L"closed"), -1.0f);
    misc::SetFileWatchingDisabled(false);
}
