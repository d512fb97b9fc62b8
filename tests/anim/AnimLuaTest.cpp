#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Folders.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/script/ScriptFixture.h"
#include "tests/support/TempFolder.h"

using namespace vorn;

namespace {

// The process's application for the objects' timers, resources and a
// headless renderer, in a game folder of its own that is the current folder.
class AnimApp : public core::CApplicationBase {
public:
    AnimApp()
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_CACHE_HOME", m_Cache.Path().c_str(), 1);
        platform::SetCurrentFolder(m_Game.Path());
        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        m_Renderer->InitWindow(false, true, 64, 48);
    }
    ~AnimApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
        core::SetApplication(nullptr);
        platform::SetCurrentFolder(m_OldCwd);
    }

    const test::TempFolder& Game() const { return m_Game; }
    graphics::CRenderer& Renderer() { return *m_Renderer; }

private:
    test::TempFolder m_Cache, m_Game;
    std::string m_OldCwd;
};

// A state set up as the program sets up its states, with the renderer as
// test.renderer, every report and every log record at level 20 and above
// captured.
class AnimLua : public test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        core::CLogClient::Instance().SetObserver([this](const std::wstring& channel, int level, const std::wstring& text) {
            if (level < core::CLogClient::Warning) return;
            std::lock_guard<std::mutex> lock(m_LogMutex);
            m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
        });
        // Registered before the application is made: this one is not the
        // program's application class that the core namespace publishes.
        lua::RegisterFrameworkForLua(Lua());
        m_App = std::make_unique<AnimApp>();
        Lua().Install(quillet::Namespace("test").AddConstant(quillet::Constant("renderer", &m_App->Renderer())));
        Do("anim = vorn.misc.anim misc = vorn.misc");
        ASSERT_EQ(TakeErrors(), std::vector<std::string>());
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        m_App.reset();
        core::CLogClient::Instance().SetObserver(nullptr);
    }

    // Expressions and the texts Lua's tostring makes of them.
    void ExpectValues(const std::vector<std::pair<std::string, std::string>>& cases)
    {
        for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    }

    std::unique_ptr<AnimApp> m_App;
    std::mutex m_LogMutex;
    std::vector<std::wstring> m_Log;
};

using Errors = std::vector<std::string>;

}  // namespace

TEST_F(AnimLua, ConstantsKeepTheirSpellingAndTheOnceNameHasTheCyrillicEs)
{
    ExpectValues({
        // "\241" is the byte 0xF1, the es of code page 1251.
        {"anim.CClipObject['AnimationTypeOn\\241e']", "0"},
        {"anim.CClipObject.AnimationTypeOnce", "nil"},
        {"anim.CClipObject.AnimationTypeLoop", "1"},
        {"anim.CClipObject.AnimationTypePingPong", "2"},
        {"anim.CClipObject.AnimationStatePlaying", "0"},
        {"anim.CClipObject.AnimationStatePaused", "1"},
        {"anim.CClipObject.AnimationStateStoped", "2"},
        {"anim.CClipObject.AnimationStateStopped", "nil"},
        {"anim.CClipObject.AnimationDirectionForward", "0"},
        {"anim.CClipObject.AnimationDirectionBackward", "1"},
        {"anim.CClipObject.FlipHorizontal", "1"},
        {"anim.CClipObject.FlipVertical", "2"},
        // The kinds see the constants of their base.
        {"anim.CPathObject.AnimationStateStoped", "2"},
        {"anim.CPathObject['AnimationTypeOn\\241e']", "0"},
    });
    EXPECT_EQ(m_Errors, Errors());
}

TEST_F(AnimLua, EveryKindNamesItsTypeWithAndWithoutAnObject)
{
    const std::pair<const char*, const char*> kinds[] = {
        {"CPathObject", "path"},
    };
    for (const auto& [cls, type] : kinds) {
        const std::string k = std::string("anim.") + cls;
        EXPECT_EQ(Eval(k + ".GetClassType()"), type) << cls;
        EXPECT_EQ(Eval(k + "().GetType()"), type) << cls;
        EXPECT_EQ(Eval("__get_type(" + k + "())"), "vorn.misc." + std::string("anim.") + cls) << cls;
        // Through the base class the object still runs its own kind.
        EXPECT_EQ(Eval("__cast(" + k + "(), anim.CClipObject).GetType()"), type) << cls;
    }
    EXPECT_EQ(m_Errors, Errors());
}

TEST_F(AnimLua, AbstractClassesCannotBeConstructedAndTheStateGoesOn)
{
    for (const char* call : {"anim.CClipObject()", "anim.CClipObject.LoadPathHelper()"}) {
        EXPECT_FALSE(Lua().Run(std::string("x = ") + call)) << call;
        ASSERT_EQ(m_Errors.size(), 1u) << call;
        EXPECT_NE(m_Errors[0].find("(a table value)"), std::string::npos) << m_Errors[0];
        m_Errors.clear();
    }
    ExpectValues({
        {"x", "nil"},
        {"type(anim.CClipObject.LoadPathHelper)", "table"},
        {"anim.CPathObject().GetType()", "path"},
    });
    EXPECT_EQ(m_Errors, Errors());
}
