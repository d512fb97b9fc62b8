#include <gtest/gtest.h>

#include "core/FileWatcher.h"
#include "game/App.h"
#include "platform/window/WinTypes.h"
#include "quest/AlphaEffect.h"
#include "quest/EffectsList.h"
#include "quest/ImageObject.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"

using namespace vorn;

namespace {

// The game started in a folder of its own with the given first script; its
// Lua error reports are collected instead of shown.
struct StartedGame {
    explicit StartedGame(const std::string& mainScript) : fixture(test::GameXml("product=\"OnCloseTest\""))
    {
        misc::SetFileWatchingDisabled(true);
        fixture.Game().Write("scripts/main.lua", mainScript);
        lua::CLua::SetErrorSink([this](const std::string& text) { errors += text + "\n"; });
    }
    ~StartedGame()
    {
        app.reset();
        lua::CLua::SetErrorSink(nullptr);
        misc::SetFileWatchingDisabled(false);
    }
    bool AskToClose()
    {
        auto* integration = static_cast<core::CStandaloneApplication*>(app->GetSystemIntegration());
        app->WindowProc(integration->GetWindow(), platform::WM_CLOSE, 0, 0);
        return integration->IsQuitRequested();
    }

    test::AppFixture fixture;
    std::unique_ptr<tesk::CApp> app = std::make_unique<tesk::CApp>();
    std::string errors;
};

}  // namespace

TEST(GameApp, OnlyAnExplicitFalseFromOnCloseKeepsTheWindowOpen)
{
    struct Case {
        const char* script;
        bool closes;
        const char* report;  // part of the Lua error report, empty for none
    } cases[] = {
        {"quest = { OnClose = function() return false end }", false, ""},
        {"quest = { OnClose = function() return true end }", true, ""},
        {"", true, "can't find function quest.OnClose."},
        {"quest = {}", true, "can't find function quest.OnClose."},
        {"quest = { OnClose = function() error('broken close') end }", true, "broken close"},
        {"quest = { OnClose = function() end }", true, "return value can't be converted"},
        {"quest = { OnClose = function() return 0 end }", true, "return value can't be converted"},
        {"quest = setmetatable({}, { __index = function() error('broken lookup') end })", true, "broken lookup"},
    };
    for (const Case& c : cases) {
        StartedGame game(c.script);
        ASSERT_TRUE(game.app->Init()) << c.script;
        game.errors.clear();
        EXPECT_EQ(game.AskToClose(), c.closes) << c.script;
        if (*c.report) EXPECT_NE(game.errors.find(c.report), std::string::npos) << c.script << "\n" << game.errors;
        else EXPECT_EQ(game.errors, "") << c.script;
    }
}

// A fade still running when the game ends goes with it: the effects list
// outlives the application, the fade's timer does not, and the faded object
// is drawn as before the fade.
TEST(GameApp, AFadeRunningWhenTheGameEndsEndsWithIt)
{
    StartedGame game("");
    ASSERT_TRUE(game.app->Init());
    const hobe::CBaseSceneObject::Ptr object(new hobe::CImageObject);
    hobe::CEffectsList& effects = hobe::CEffectsList::Instance();
    effects.AddEffect(hobe::EffectPtr(new hobe::CAlphaEffect(object, true, false, 10000)));
    effects.Update();
    ASSERT_EQ(effects.GetCount(), 1u);
    ASSERT_EQ(object->GetAlphaOverride(), 0.0f);
    game.app.reset();
    EXPECT_EQ(effects.GetCount(), 0u);
    EXPECT_EQ(object->GetAlphaOverride(), -1.0f);
    effects.Update();
    EXPECT_EQ(object->GetAlphaOverride(), -1.0f);
}
