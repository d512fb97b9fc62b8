/*
 * Drives CLevel's focus, hint and level script paths against the recording contract of
 * LevelScriptTest. LevelFocusTest gives A, B and G1 enter and leave scripts that record
 * themselves, puts G1 into group G and sets run_scripts so CreateScript runs what it is given.
 * Focus moves the focus, then joins the calls onto one line followed by the cursor's hint. Strip
 * drops the generated script names so results compare across cases. The last test resets the state
 * to show the skip path.
 */
#include <gtest/gtest.h>

#include <string>

#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/SceneGroup.h"
#include "tests/quest/LevelScriptFixture.h"

namespace vorn::test {
namespace {

using hobe::CBaseSceneObject;
using hobe::CLevel;
using Obj = CBaseSceneObject;

class LevelFocusTest : public LevelScriptTest {
protected:
    LevelFocusTest()
    {
        a->SetHint(L"hint A");
        b->SetHint(L"hint B");
        group->SetHint(L"hint G");
        group->SetId(L"G");
        group->InsertChild(g1, nullptr);
        // The parent link is set by hand; the focus case for G1 expects the cursor and hint to
        // come from G.
        g1->SetParentGroup(group.get());
        for (Obj* o : {a.get(), b.get(), g1.get()}) {
            const std::string id = Narrow(o->GetIdRef());
            o->SetLuaScript("record('enter " + id + "')", Obj::ScriptMouseEnter);
            o->SetLuaScript("record('leave " + id + "')", Obj::ScriptMouseLeave);
        }
        // Without this, CreateScript would only record and the enter and leave scripts would never
        // run.
        Run("run_scripts = true");
    }
    // The hint lives in the cursor singleton, so it is emptied for the next test.
    ~LevelFocusTest() override { hobe::CCursor::Instance().SetHintText(L"", false); }

    // The calls of one focus change and the hint shown after it.
    std::string Focus(Obj* object)
    {
        level->UpdateFocusedObject(object);
        std::string calls = Calls();
        for (char& c : calls)
            if (c == '\n') c = ' ';
        return calls + " | " + Narrow(hobe::CCursor::Instance().GetHintText());
    }

    CLevel::Ptr level{new CLevel};
    Obj::Ptr a{new BoxObject(L"A", 0, 0, 10, 10)};
    Obj::Ptr b{new BoxObject(L"B", 0, 0, 10, 10)};
    boost::intrusive_ptr<hobe::CSceneGroup> group{new hobe::CSceneGroup};
    Obj::Ptr g1{new BoxObject(L"G1", 0, 0, 10, 10)};
};

// Removes the generated name and the comma after it. For "CreateScript(__object_script_7,A)", at +
// 13 points just past "CreateScript(" and the count comma - at - 12 covers the 16-character name
// plus the comma, which leaves "CreateScript(A)". Each pass removes the prefix it found, so the
// loop ends.
std::string Strip(std::string text)
{
    // The compiled names differ per case; the contract is in the order of the calls.
    for (size_t at; (at = text.find("CreateScript(__object_script_")) != std::string::npos;) {
        const size_t comma = text.find(',', at);
        text.erase(at + 13, comma - at - 12);
    }
    return text;
}

TEST_F(LevelFocusTest, FocusChangesRunLeaveEnterCursorAndHintInOrder)
{
    struct Case {
        const char* what;
        Obj* object;
        const char* result;
    };
    // The cases run in order against one level, so each starts from the focus the previous one
    // left. Refocusing the same object, or going from none to none, records nothing.
    const Case cases[] = {
        {"none to A", a.get(),
         "IsClikThread() CreateScript(A) enter A() SetGameCursor(A) | hint A"},
        {"A to A", a.get(), " | hint A"},
        {"A to B", b.get(),
         "IsClikThread() CreateScript(A) leave A() IsClikThread() CreateScript(B) enter B() SetGameCursor(B) | hint B"},
        {"B to none", nullptr, "IsClikThread() CreateScript(B) leave B() DropGameCursor() | "},
        {"none to none", nullptr, " | "},
        {"none to a state of G: the group's id and hint", g1.get(),
         "IsClikThread() CreateScript(G1) enter G1() SetGameCursor(G) | hint G"},
        {"a state of G to none", nullptr, "IsClikThread() CreateScript(G1) leave G1() DropGameCursor() | "},
    };
    for (const Case& c : cases) EXPECT_EQ(Strip(Focus(c.object)), c.result) << c.what;
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelFocusTest, UpdateHintShowsOnlyTheFocusedObjectsHint)
{
    // A is focused, so only a call naming A rereads its hint; B and nullptr leave "hint A"
    // showing.
    level->UpdateFocusedObject(a.get());
    a->SetHint(L"new A");
    level->UpdateHint(b.get());
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"hint A");
    level->UpdateHint(nullptr);
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"hint A");
    level->UpdateHint(a.get());
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"new A");
}

TEST_F(LevelFocusTest, LevelScriptsRedefineTheSameFunctionAndCallIt)
{
    // Removing this contract function shows that the level scripts run without it and report no
    // error.
    Run("quest.SetModifyFlag = nil");
    level->SetLuaScript("record('level', self)", CLevel::ScriptLevel);
    level->SetLuaScript("record('start')", CLevel::ScriptStart);
    level->RunLevelScript();
    // The level script sees no self, so the recorded argument is nil.
    EXPECT_EQ(Calls(), "level(nil)");
    level->RunStartLevelScript();
    EXPECT_EQ(Calls(), "start()");
    // The start script was defined as quest.on_box_take, and calling it again records "start()"
    // once more.
    Run("quest.on_box_take()");
    EXPECT_EQ(Calls(), "start()");
    // The chunk is the script as given, wrapped without indentation.
    Run("src = debug.getinfo(quest.on_box_take).source");
    lua_State* L = state->GetLuaState();
    lua_getglobal(L, "src");
    EXPECT_STREQ(lua_tostring(L, -1), "function quest.on_box_take()\nrecord('start')\nend");
    lua_pop(L, 1);
    // An empty level script records nothing and reports no error.
    level->SetLuaScript("", CLevel::ScriptLevel);
    level->RunLevelScript();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelFocusTest, WithoutALevelStateTheCallsAreSkippedAndEachNameLoggedOnce)
{
    // With no level state the engine skips each call it would make, while the cursor hint is still
    // updated.
    state.reset();
    level->SetLuaScript("record('level')", CLevel::ScriptLevel);
    level->RunLevelScript();
    level->RunLevelScript();
    level->UpdateFocusedObject(a.get());
    level->UpdateFocusedObject(nullptr);
    level->UpdateFocusedObject(a.get());
    EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), L"hint A");
    // Each skipped name is logged once even though the level script and the focus changes ran more
    // than once.
    for (const char* name : {"quest.on_box_take", "IsClikThread", "cursor_lua_widget.SetGameCursor",
                             "cursor_lua_widget.DropGameCursor"})
        EXPECT_EQ(files.CountContaining(L"\"" + std::wstring(name, name + strlen(name)) + L"\" is skipped"), 1) << name;
}

}  // namespace
}  // namespace vorn::test
