#pragma once
// A headless application (window, renderer, resources, GUI root) on a manual
// clock, with a state that has the framework published into it, its reports
// and every log record captured. The game folder holds the font "f" (every
// letter 10 wide on a line 20 high), the 200 x 150 picture "back" and the
// 80 x 20 picture "bar"; the window templates are those of the window tests.
// Native objects reach the chunks as fields of the global table "test".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/graphics/TextFixture.h"
#include "tests/gui/WindowFixture.h"
#include "tests/script/ScriptFixture.h"

namespace vorn::gui::testing {

class GuiLuaFixture : public ::testing::Test {
protected:
    GuiLuaFixture() : files(test::GameXml(""))
    {
        EXPECT_TRUE(app.Init());
        EXPECT_TRUE(app.ChangeScreenMode(false, true, 400, 300));
        Write("images/glyphs.png", test::EncodePngArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF)));
        Write("images/back.png", test::EncodePngArgb(200, 150, std::vector<uint32_t>(200 * 150, 0xFF808080)));
        Write("images/bar.png", test::EncodePngArgb(80, 20, std::vector<uint32_t>(80 * 20, 0xFF202020)));
        Write("fonts/font.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>" +
                                    test::FixedFontBody("abcdefghijklmnopqrstuvwxyz") + "</data>");
        app.GetResourceManager()->LoadResources(
            Parse(R"(<Resources><image id="glyphs" file="images/glyphs.png"/>)"
                  R"(<image id="back" file="images/back.png"/><image id="bar" file="images/bar.png"/>)"
                  R"(<font id="f" file="fonts/font.xml" image="glyphs"/></Resources>)"));
        templates = Parse(kWindowTemplates);

        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        state = std::make_unique<lua::CLua>(L"gui_lua_test", false);
        lua::RegisterFrameworkForLua(*state);
        Publish("templates", static_cast<const core::CSettingsGroup*>(templates.get()));
    }
    ~GuiLuaFixture() override
    {
        state.reset();
        lua::CLua::SetErrorSink(nullptr);
    }

    void Write(const std::string& name, const std::string& bytes) { files.Game().Write(name, bytes); }
    // The first element of an XML text, kept alive with its tree.
    core::SettingsGroupPtr Parse(const std::string& xml)
    {
        const std::string name = "properties/tree" + std::to_string(trees.size()) + ".xml";
        Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
        auto settings = std::make_shared<core::CSettings>();
        settings->LoadXml(platform::Utf8ToWide(files.Game().File(name)));
        trees.push_back(settings);
        return settings->GetFirstChild();
    }

    // test.<name> = the object, by pointer (not owned by Lua).
    template <class T>
    void Publish(const char* name, T* object)
    {
        quillet::Namespace batch("test");
        batch.AddConstant(quillet::Constant(name, object));
        state->Install(batch);
    }
    // test.<name> = the first element of an XML text.
    void PublishXml(const char* name, const std::string& xml)
    {
        Publish(name, static_cast<const core::CSettingsGroup*>(Parse(xml).get()));
    }

    // Runs a chunk that must not raise a Lua error.
    void Run(const std::string& chunk) { ASSERT_TRUE(state->Run(chunk)) << Errors(); }

    // The value of a Lua expression through tostring.
    std::string Eval(const std::string& expression) { return test::EvalToString(state->GetLuaState(), expression); }

    // Steps the clock and the timer tree in frames of at most 50 ms.
    void Step(double ms)
    {
        do {
            const double frame = ms < 50 ? ms : 50;
            clock.Advance(frame);
            app.GetTimeManager().Update();
            ms -= frame;
        } while (ms > 0);
    }

    void Collect() { lua_gc(state->GetLuaState(), LUA_GCCOLLECT, 0); }

    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }
    std::vector<std::string> TakeErrors() { return std::exchange(errors, {}); }

    platform::ManualClock clock{0};
    test::AppFixture files;
    test::TestApp app;
    std::vector<core::SettingsGroupPtr> trees;
    core::SettingsGroupPtr templates;
    std::vector<std::string> errors;
    std::unique_ptr<lua::CLua> state;
};

}  // namespace vorn::gui::testing
