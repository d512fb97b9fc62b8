/*
 * Tests replacing the main window through SetMainWindow while the fixture's loop runs. The next
 * pass takes the swap over and plays the old window's close sound, then the new one's open sound.
 * Each window's show and hide effect names read back empty once those effects have run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Effect.h"
#include "gui/EffectFactory.h"
#include "tests/gui/LoopFixture.h"

namespace vorn::gui::testing {
namespace {

// Registered for both test effect names. The test reads only whether each name is still set.
CEffect* MakeSwapEffect()
{
    return new CEffect;
}

using RootSwap = LoopFixture;

TEST_F(RootSwap, SwappingTheMainWindowHidesTheOldAndShowsTheNew)
{
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr other = MakeWindow("other", "other");
    std::vector<std::vector<std::string>> sounds;
    SetMain(main);
    script[2] = [&] {
        sounds.push_back(TakeSounds());
        app.SetMainWindow(other);  // taken over at the next pass
        sounds.push_back(TakeSounds());
    };
    script[3] = [&] {
        sounds.push_back(TakeSounds());
        app.SetMainWindow(main);
    };
    script[4] = [&] {
        sounds.push_back(TakeSounds());
        app.m_Integration.RequestQuit();
    };
    app.Run();
    // Pass 2 finds only the first main_open, and its swap plays nothing yet. Pass 3 finds the
    // first swap's sounds, and pass 4 the sounds of the swap back.
    EXPECT_EQ(sounds, (std::vector<std::vector<std::string>>{
                          {"main_open"}, {}, {"main_close", "other_open"}, {"other_close", "main_open"}}));
    EXPECT_EQ(app.GetMainWindow(), main);
}

TEST_F(RootSwap, TheSwapRunsTheShowAndHideEffectsOfTheWindows)
{
    EffectFactory::Instance().Register(L"test_swap_show", &MakeSwapEffect);
    EffectFactory::Instance().Register(L"test_swap_hide", &MakeSwapEffect);
    templates = Parse(R"(<GUITemplates>
  <window_template id="main" show_effect="test_swap_show" hide_effect="test_swap_hide" />
  <window_template id="other" show_effect="test_swap_show" hide_effect="test_swap_hide" />
</GUITemplates>)");
    const KeyWindowPtr main = MakeWindow("main", "main");
    const KeyWindowPtr other = MakeWindow("other", "other");
    std::vector<std::wstring> armed;  // the effect names not yet used
    const auto look = [&] {
        armed.push_back(main->GetShowEffect() + L"," + main->GetHideEffect() + L"," + other->GetShowEffect() + L"," +
                        other->GetHideEffect());
    };
    SetMain(main);
    script[2] = [&] {
        look();
        app.SetMainWindow(other);
    };
    script[3] = [&] {
        look();
        app.m_Integration.RequestQuit();
    };
    app.Run();
    // By pass 2 only main's show effect has run. By pass 3, main's hide and other's show have also
    // run, leaving only other's hide.
    EXPECT_EQ(armed,
              (std::vector<std::wstring>{L",test_swap_hide,test_swap_show,test_swap_hide", L",,,test_swap_hide"}));
}

}  // namespace
}  // namespace vorn::gui::testing
