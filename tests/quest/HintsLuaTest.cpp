/*
 * Checks the hint reader and hint generator classes from Lua. Each test runs a chunk in the
 * fixture's state, reads expressions back as strings and compares them. The constructor must
 * finish before any test body runs: it registers the framework, installs "hobe", then installs
 * "test". This lets chunks pass test.level straight to the hint constructors. The tests cover the
 * action constants, the reader's vector types, the generator's event calls and construction from
 * nil arguments.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quest/HintsLuaRegistration.h"
#include "quest/ModelLuaRegistration.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/quest/HintLevelFixture.h"
#include "tests/script/ScriptFixture.h"

namespace vorn::test {
namespace {

// The hint classes as scripts see them, in a state of their own holding the
// model and the hint classes under "hobe" and the fixture's level as test.level.
class HintsLuaTest : public HintLevelTest {
protected:
    HintsLuaTest()
    {
        hints = std::make_unique<lua::CLua>(L"", false);
        lua::RegisterFrameworkForLua(*hints);
        quillet::Namespace hobe("hobe");
        hobe::DeclareModelForLua(hobe);
        hobe::DeclareHintClassesForLua(hobe);
        hints->Install(hobe);
        quillet::Namespace test("test");
        // The constant holds the raw pointer from level.get(), so the state must not outlive the
        // fixture's level.
        test.AddConstant(quillet::Constant("level", level.get()));
        hints->Install(test);
    }
    // Closes the Lua state in the destructor body, before anything else of the fixture is
    // destroyed, so test.level never dangles while the state lives.
    ~HintsLuaTest() override { hints.reset(); }

    // ASSERT_TRUE in a void helper only returns from the helper, so a failed chunk still lets the
    // test reach its Eval checks, which append Errors() to their messages.
    void RunHints(const std::string& chunk) { ASSERT_TRUE(hints->Run(chunk)) << Errors(); }
    // Every Lua value comes back as text, so numbers compare as "0", booleans as "true" or "false"
    // and an empty string as "".
    std::string Eval(const std::string& expression) { return EvalToString(hints->GetLuaState(), expression); }

    std::unique_ptr<lua::CLua> hints;
};

TEST_F(HintsLuaTest, TheConstantsHaveTheirValues)
{
    const struct {
        const char* name;
        const char* value;
    } rows[] = {{"ActionCanApply", "0"},
                {"ActionMinigame", "1"},
                {"ActionMiniscene", "2"},
                {"ActionCompleteLevel", "3"},
                {"ActionTaken", "4"}};
    // Each constant is read through the class table by its full path, and the name is streamed so
    // a failure says which constant differed.
    for (const auto& row : rows) EXPECT_EQ(Eval(std::string("hobe.CLevelHints.") + row.name), row.value) << row.name;
}

TEST_F(HintsLuaTest, TheReaderAnswersThroughItsVectorTypes)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"a", "", hobe::CBaseSceneObject::ObjectCanAlwaysTake);
    AddObject(main, L"d", "");
    // Without a scene widget the mask is 0: node 0 with a move taking a and one with a on d.
    std::string file = std::string("\x02\0\0\0\x02\0\0\0", 8) + std::string("\0\0\x10\0\x02\0", 6) +
                       std::string("\x01\0\0\xFF\xFF\x01\0\0\0", 9) + std::string("\x01\x01\0\0\0\x01\0\xFF\xFF", 9) +
                       std::string("\0\x01\x94\0\0\0", 6);
    // The bytes go to hints/L1, the file the reader opens for the fixture's level, so they must be
    // written before the chunk constructs the reader.
    files.Game().Write("hints/L1", file);
    // The reader gets nil for box and widget; the take list and the actions vector are made empty
    // in Lua and filled by the reader, and the action lists are indexed by the class constants.
    RunHints(R"(
        h = hobe.CLevelHints(test.level, nil, nil)
        hint = h.GetHintObject()
        take = hobe.ObjectsT()
        h.GetPossibleTakeObjects(take)
        actions = hobe.ObjectsActionsT()
        h.GetObjectActions(actions)
        apply = actions.at(hobe.CLevelHints.ActionCanApply)
        taken = actions.at(hobe.CLevelHints.ActionTaken)
    )");
    EXPECT_EQ(Eval("hint"), "a") << Errors();
    EXPECT_EQ(Eval("take.size()"), "1");
    EXPECT_EQ(Eval("take.at(0).GetId()"), "a");
    // The actions vector holds one list per action constant, five here, even when most lists are
    // empty.
    EXPECT_EQ(Eval("actions.size()"), "5");
    EXPECT_EQ(Eval("apply.at(0).first.GetId() .. ',' .. apply.at(0).second.GetId()"), "a,d");
    EXPECT_EQ(Eval("taken.at(0).first.GetId() .. ',' .. taken.at(0).second.GetId()"), "a,a");
}

TEST_F(HintsLuaTest, TheGeneratorRunsFromLua)
{
    hobe::CScene* main = AddScene(L"main");
    AddObject(main, L"a", "gen.Take('a')");
    // The generator's event methods are called straight from the chunk after Generate;
    // IsSceneOpened is asked for the scene just opened and for a name the level lacks.
    RunHints(
        "g = hobe.CLevelHintsGenerator(test.level, nil, nil, nil) done = g.Generate()"
        " g.ObjectTaken('a') g.Minigame() g.LevelComplete() g.SceneOpened('main')"
        " opened = g.IsSceneOpened('main') unknown = g.IsSceneOpened('x')");
    // The only object's script takes a but never completes the level, so no winning state exists
    // and Generate gives false.
    EXPECT_EQ(Eval("done"), "false");
    EXPECT_EQ(Eval("g.GetStatesCount()"), "1");
    EXPECT_EQ(Eval("opened"), "true");
    EXPECT_EQ(Eval("unknown"), "false");
}

TEST_F(HintsLuaTest, NilArgumentsGiveAnEmptyReaderAndGenerator)
{
    // With nil for every argument both objects are still built, and their methods answer as empty.
    RunHints(
        "h = hobe.CLevelHints(nil, nil, nil) g = hobe.CLevelHintsGenerator(nil, nil, nil, nil)"
        " a = hobe.ObjectsActionsT() h.GetObjectActions(a)");
    EXPECT_EQ(Eval("h.GetHintObject()"), "");
    // Even a reader with no level fills the vector with the five action lists.
    EXPECT_EQ(Eval("a.size()"), "5");
    EXPECT_EQ(Eval("g.Generate()"), "false");
    EXPECT_EQ(Eval("g.IsSceneOpened('main')"), "false");
}

}  // namespace
}  // namespace vorn::test
