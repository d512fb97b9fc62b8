/*
 * Runs Lua scripts against the graphics bindings and checks what the scripts report.
 * GraphicsScript builds a headless TextApp with one picture and a kerned font, creates a Lua state
 * with the graphics and misc namespaces installed, and adds a "test" namespace holding the
 * renderer, the font and a surface. Each script is run after a shared prelude; RunScript reads its
 * global failures table back into a vector, and every Lua error goes to m_Errors through the error
 * sink. Most tests therefore expect both lists empty; some also count the draw calls the recording
 * device received or compare the log. One test feeds chunks that must each raise exactly one error
 * while the state keeps working. The last test installs the whole framework into a fresh state.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogClient.h"
#include "core/Timer.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "core/app/MiscLuaRegistration.h"
#include "graphics/Font.h"
#include "graphics/GraphicsLuaRegistration.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "graphics/Surface.h"
#include "platform/graphics/RecordingDevice.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/graphics/TextFixture.h"

using namespace vorn;
using platform::gfx::RecordingDevice;

namespace {

std::string ReadFile(const std::string& path)
{
    // Reads the whole file as bytes; if the file cannot be opened, the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A headless renderer and resources with the picture "still" (8 x 4) and a
// kerned font, a state with the graphics and misc namespaces published, and
// the namespace "test" holding the renderer, a surface and the font (const, as the
// resource manager's font lookup hands it out). The scripts under lua/ run
// after prelude.lua, which collects the failures of their checks.
class GraphicsScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every error the Lua layer reports is kept in m_Errors. The lambda captures the fixture,
        // which is why TearDown detaches it.
        lua::CLua::SetErrorSink([this](const std::string& text) { m_Errors.push_back(text); });
        // A solid 8 x 4 picture for "still" and a white 64 x 64 texture that the font's glyph
        // rectangles point into.
        m_App.WritePng("images/still.png", 8, 4, std::vector<uint32_t>(8 * 4, 0xFF102030));
        m_App.WritePng("images/glyphs.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
        m_App.LoadResources(R"(<Resources><image id="still" file="images/still.png"/>)"
                            R"(<image id="glyphs" file="images/glyphs.png"/></Resources>)");
        // The glyph rectangles for A (0 to 10) and V (10 to 22) lie inside the 64 x 64 "glyphs"
        // texture; the kerning data gives -3 for the pair A followed by V.
        ASSERT_TRUE(m_App.LoadFont(m_Font,
                                   R"(<Font KernPairs="AV" KernData="-3"/><Char Code="A" Rect="0 0 10 9" Width="10"/>)"
                                   R"(<Char Code="V" Rect="10 0 22 9" Width="12"/>)",
                                   "glyphs"));
        m_Lua = std::make_unique<lua::CLua>(L"", false);
        graphics::RegisterGraphicsForLua(*m_Lua);
        misc::RegisterMiscForLua(*m_Lua);
        const graphics::CFont* font = &m_Font;
        // The core namespace, not installed here, publishes the timer class
        // that a particle system's constructor takes.
        m_Lua->Install(quillet::Namespace("test")
                           .AddClass(quillet::Class<core::CTimer>("CTimer"))
                           .AddConstant(quillet::Constant("renderer", &m_App.Renderer()))
                           .AddConstant(quillet::Constant("font", font))
                           .AddConstant(quillet::Constant("surface", &m_Surface)));
        // Loading resources and fonts may draw or log, so both records are cleared; Draws() and
        // Log() then count only what the scripts do.
        m_App.Recorder().ClearRecords();
        m_App.ClearLog();
    }
    void TearDown() override
    {
        // The state is destroyed while the sink still feeds m_Errors, and only then is the sink
        // removed.
        m_Lua.reset();
        lua::CLua::SetErrorSink(nullptr);
    }

    // Runs tests/graphics/lua/<name>.lua; the failed checks, or "unfinished"
    // when the script stopped early.
    std::vector<std::string> RunScript(const std::string& name)
    {
        const std::string folder = VORN_SOURCE_DIR "/tests/graphics/lua/";
        // The final line "finished = true" runs only if the prelude and the script both ran to
        // their end. The newlines keep the last line of one file from joining the first line of
        // the next.
        const std::string chunk =
            ReadFile(folder + "prelude.lua") + "\n" + ReadFile(folder + name + ".lua") + "\nfinished = true\n";
        // On failure, the last reported error is shown with the assertion.
        EXPECT_TRUE(m_Lua->Run(chunk)) << (m_Errors.empty() ? "" : m_Errors.back());
        std::vector<std::string> failures;
        lua_State* L = m_Lua->GetLuaState();
        // A missing or false "finished" means the chunk stopped partway.
        lua_getfield(L, LUA_GLOBALSINDEX, "finished");
        if (!lua_toboolean(L, -1)) failures.push_back("unfinished");
        lua_pop(L, 1);
        lua_getfield(L, LUA_GLOBALSINDEX, "failures");
        // Collects failures[1], failures[2] and so on up to the first nil. Each element is popped
        // after use and the table is popped at the end, leaving the stack as it was.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            failures.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return failures;
    }

    void SetGlobal(const char* name, const std::string& value)
    {
        // Run before RunScript, so the script finds the value as a global.
        lua_pushstring(m_Lua->GetLuaState(), value.c_str());
        lua_setfield(m_Lua->GetLuaState(), LUA_GLOBALSINDEX, name);
    }

    // Counts only DrawPrimitive calls, since SetUp cleared the recorder.
    size_t Draws() { return m_App.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive).size(); }

    test::TextApp m_App;
    graphics::CFont m_Font;
    graphics::CSurface m_Surface;
    std::unique_ptr<lua::CLua> m_Lua;
    std::vector<std::string> m_Errors;
};

using Failures = std::vector<std::string>;

}  // namespace

TEST_F(GraphicsScript, InstallsExactlyTheNamesOfTheInterface)
{
    EXPECT_EQ(RunScript("names"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

TEST_F(GraphicsScript, GeometryClassesFollowTheMixedRules)
{
    EXPECT_EQ(RunScript("geometry"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

TEST_F(GraphicsScript, ColorConstructorsAndOperators)
{
    EXPECT_EQ(RunScript("color"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

TEST_F(GraphicsScript, ConstFontMeasuresKernedTextAndLendsItsTexture)
{
    EXPECT_EQ(RunScript("font"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

TEST_F(GraphicsScript, RendererAndSpritesTakeAndReturnGeometry)
{
    EXPECT_EQ(RunScript("drawing"), Failures());
    EXPECT_EQ(m_Errors, Failures());
    // The drawing script must reach the device at least once.
    EXPECT_GT(Draws(), 0u);
}

TEST_F(GraphicsScript, SpriteOfAnUnknownImageDrawsNothing)
{
    EXPECT_EQ(RunScript("unknown_image"), Failures());
    EXPECT_EQ(m_Errors, Failures());
    // A sprite naming an image the resources do not hold must produce no draw call at all.
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(GraphicsScript, AvailableResolutionsWalkWithTheListIterators)
{
    // Builds the list the script must reproduce by walking the modes; a mode of 640 by 480 at 32
    // bits becomes "640x480x32", with commas between modes.
    std::string expected;
    for (const graphics::CRenderer::Resolution& r : m_App.Renderer().GetAvailableResolutions()) {
        if (!expected.empty()) expected += ",";
        expected += std::to_string(r.Width) + "x" + std::to_string(r.Height) + "x" + (r.Bpp32 ? "32" : "16");
    }
    // An empty list would make the script's walk trivially match.
    ASSERT_FALSE(expected.empty());
    SetGlobal("expected_modes", expected);
    EXPECT_EQ(RunScript("resolutions"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

TEST_F(GraphicsScript, DeviceRebuildsInAnOpenSceneAreRefusedAndTheScriptGoesOn)
{
    EXPECT_EQ(RunScript("refusals"), Failures());
    EXPECT_EQ(m_Errors, Failures());
    // Each refused rebuild is logged once, in the order the script calls them.
    EXPECT_EQ(m_App.Log(), (std::vector<std::wstring>{L"graphics/30: InitWindow refused: a scene is open",
                                                      L"graphics/30: InitDDraw refused: a scene is open",
                                                      L"graphics/30: ReleaseDDraw refused: a scene is open"}));
}

TEST_F(GraphicsScript, NumbersNoColourOrDrawingCanTakeGiveOneErrorAndTheScriptGoesOn)
{
    struct Case {
        const char* chunk;
        const char* error;  // null: no error
    };
    const Case cases[] = {
        {"c = vorn.graphics.Color(0/0)", "vorn.graphics.Color: the packed colour nan is not a number."},
        {"c = vorn.graphics.Color(1/0)", "vorn.graphics.Color: the packed colour inf is infinite."},
        {"c = vorn.graphics.Color(1e20)", "vorn.graphics.Color: the packed colour 1e+20 is above 4294967295."},
        {"c = vorn.graphics.Color(-2147483649)",
         "vorn.graphics.Color: the packed colour -2147483649 is below -2147483648."},
        {"c = vorn.graphics.Color(0/0, 1, 2)", "is nan; 'int' takes only finite numbers."},
        {"c = vorn.graphics.Color(1, 2, 3, -1/0)", "is -inf; 'int' takes only finite numbers."},
        {"c = vorn.graphics.Color(4294967295)", nullptr},
        {"c = vorn.graphics.Color(-1)", nullptr},
        {"c = vorn.graphics.Color(2147483647, 1e20, -1, 0)", nullptr},
        {"local r = test.renderer r.BeginScene() "
         "r.RenderString(test.font, 'AVA', 1e10, -1e10, -1, -1, 0, vorn.graphics.Color(), vorn.graphics.Color(0)) "
         "r.RenderString(test.font, 'AV', 2147483520, 0, 1, 0, 0, vorn.graphics.Color(), vorn.graphics.Color(9)) "
         "r.EndScene()",
         nullptr},
    };
    // Each chunk ends with "after = true" and the next run asserts it. This shows that an error
    // was reported through the sink without stopping the rest of the chunk.
    for (const Case& c : cases) {
        // Errors are checked per chunk, so earlier cases do not count.
        m_Errors.clear();
        // Together the cases show that a packed colour must be finite and lie between -2147483648
        // and 4294967295, that a single component rejects nan and infinity, and that a large
        // finite component such as 1e20 raises no error.
        ASSERT_TRUE(m_Lua->Run(std::string(c.chunk) + " after = true")) << c.chunk;
        EXPECT_TRUE(m_Lua->Run("assert(after) after = nil")) << c.chunk << ": the script goes on";
        if (!c.error) {
            EXPECT_EQ(m_Errors, Failures()) << c.chunk;
            continue;
        }
        // Exactly one report per bad chunk, and it must contain the expected text.
        ASSERT_EQ(m_Errors.size(), 1u) << c.chunk;
        EXPECT_NE(m_Errors[0].find(c.error), std::string::npos) << m_Errors[0];
    }
}

TEST_F(GraphicsScript, ParticleSystemsAreMadeAndCopiedByScripts)
{
    EXPECT_EQ(RunScript("particles"), Failures());
    EXPECT_EQ(m_Errors, Failures());
}

// Installs every namespace into a state of its own, outside the fixture.
TEST(GraphicsRegistration, FrameworkInstallsIntoAFreshStateWithoutReports)
{
    std::vector<std::string> errors;
    lua::CLua::SetErrorSink([&](const std::string& text) { errors.push_back(text); });
    {
        lua::CLua lua(L"", false);
        lua::RegisterFrameworkForLua(lua);
        EXPECT_TRUE(
            lua.Run("assert(vorn.graphics.CSurface.PF_A8R8G8B8 == 3)"
                    " assert(vorn.graphics.CImage.FlagIntDest == 2)"
                    " assert(vorn.misc.FloatVector and vorn.core and vorn.lua and vorn.sound and std.string)"
                    " assert(__get_typeex(vorn.graphics.GetLog()) == 'vorn.core.CSubSystemLogClient')"));
    }
    lua::CLua::SetErrorSink(nullptr);
    EXPECT_EQ(errors, Failures());
}
