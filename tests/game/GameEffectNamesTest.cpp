// The game's window effect names exist as soon as the application is made,
// in a program that only names the effect factory.
#include <gtest/gtest.h>

#include <memory>

#include "game/App.h"
#include "gui/EffectFactory.h"
#include "tests/core/app/AppTestSupport.h"

using namespace vorn;

TEST(GameEffectNames, BothWindowEffectNamesAreMadeOnceTheApplicationExists)
{
    test::AppFixture fixture(test::GameXml("product=\"EffectNamesTest\""));
    const std::unique_ptr<tesk::CApp> app = std::make_unique<tesk::CApp>();
    for (const wchar_t* name : {L"show_window_effect", L"hide_window_effect"}) {
        gui::EffectPtr effect;
        EXPECT_NO_THROW(effect = gui::EffectFactory::Instance().Create(name)) << name;
        EXPECT_NE(effect, nullptr);
    }
}
