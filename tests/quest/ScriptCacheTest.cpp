/*
 * Tests how the scene widget turns an object's script of one kind into a named Lua function
 * through the shared script cache. The fixture holds two boxes, "A" and "B", and reads back with
 * debug.getinfo the exact text a compiled function was defined from. The tests check that names
 * are numbered across objects in the order pairs are first run, that a pair is compiled once even
 * if its text changes later, that a script that fails to compile stays cached, that clearing
 * restarts the numbering, and that a new object at a reused address gets its own entry.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "quest/ScriptCache.h"
#include "quest/SceneWidget.h"
#include "tests/quest/LevelScriptFixture.h"

namespace vorn::test {
namespace {

using hobe::CSceneWidget;
using Obj = hobe::CBaseSceneObject;

class ScriptCacheTest : public LevelScriptTest {
protected:
    // The text a compiled function was defined from (its chunk name is the text).
    std::string Source(const std::string& name)
    {
        // For a function compiled from a string, the chunk name is that string, so .source returns
        // the whole generated definition; name is pasted into Lua code and must be a valid global
        // expression.
        Run("src = debug.getinfo(" + name + ").source");
        lua_State* L = state->GetLuaState();
        lua_getglobal(L, "src");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    hobe::CScriptCache& Cache() { return hobe::CScriptCache::Instance(); }

    Obj::Ptr a{new BoxObject(L"A", 0, 0, 10, 10)};
    Obj::Ptr b{new BoxObject(L"B", 0, 0, 10, 10)};
};

TEST_F(ScriptCacheTest, EachKindIsCompiledOnceWithItsPiecesAndNumberedAcrossObjects)
{
    a->SetLuaScript("x = 1", Obj::ScriptMouseClick);
    a->SetLuaScript("x = 2", Obj::ScriptMouseEnter);
    b->SetLuaScript("x = 3", Obj::ScriptMouseLeave);
    b->SetLuaScript("x = 4", Obj::ScriptInventoryClick);
    struct Case {
        int kind;
        Obj* object;
        bool events, wrongItem;
        const char* name;
        const char* text;
    };
    // Numbers follow the order of first runs across both objects: a's two kinds take 0 and 1, b's
    // take 2 and 3. Kinds run with events get pre_click_event and post_click_event around the
    // body, and wrongItem adds wrone_item_click after it.
    const Case cases[] = {
        {Obj::ScriptMouseClick, a.get(), true, true, "__object_script_0",
         "function __object_script_0(self)\npre_click_event()\nx = 1\nwrone_item_click()\npost_click_event()\nend"},
        {Obj::ScriptMouseEnter, a.get(), false, false, "__object_script_1", "function __object_script_1(self)\nx = 2\nend"},
        {Obj::ScriptMouseLeave, b.get(), false, false, "__object_script_2", "function __object_script_2(self)\nx = 3\nend"},
        {Obj::ScriptInventoryClick, b.get(), true, false, "__object_script_3",
         "function __object_script_3(self)\npre_click_event()\nx = 4\npost_click_event()\nend"},
        // Reused: the text changed since is not compiled again.
        {Obj::ScriptMouseClick, a.get(), true, true, "__object_script_0",
         "function __object_script_0(self)\npre_click_event()\nx = 1\nwrone_item_click()\npost_click_event()\nend"},
    };
    for (const Case& c : cases) {
        // SetLuaScript is called before every run with the object's current text, so a setter call
        // alone does not remove a cached function.
        c.object->SetLuaScript(c.object->GetLuaScript(c.kind), c.kind);
        CSceneWidget::RunObjectScript(c.kind, c.object, c.events, c.wrongItem);
        EXPECT_EQ(Cache().GetFunctionName(c.object, c.kind), c.name);
        EXPECT_EQ(Source(c.name), c.text) << c.name;
        // From the second pass on, a's click text is "x = 9", yet the fifth case still expects the
        // "x = 1" body under __object_script_0.
        a->SetLuaScript("x = 9", Obj::ScriptMouseClick);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptCacheTest, AScriptThatDoesNotCompileIsCachedAndStartedStill)
{
    a->SetLuaScript("this is no lua", Obj::ScriptMouseEnter);
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, a.get(), false, false);
    // TakeErrors empties the list, so the final Errors() check covers only the second run.
    EXPECT_EQ(TakeErrors().size(), 1u);
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, a.get(), false, false);
    // Both runs create the script under the same name, so the failed compile keeps its entry and
    // number instead of being compiled again.
    EXPECT_EQ(Calls(), "CreateScript(__object_script_0,A)\nCreateScript(__object_script_0,A)");
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptCacheTest, ClearingTheCacheStartsTheNumberingAgain)
{
    a->SetLuaScript("x = 1", Obj::ScriptMouseEnter);
    b->SetLuaScript("x = 2", Obj::ScriptMouseEnter);
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, a.get(), false, false);
    CSceneWidget::ClearScriptCache();
    // After clearing, a has no name; b's first run then takes number 0 again, and its source holds
    // b's text.
    EXPECT_EQ(Cache().GetFunctionName(a.get(), Obj::ScriptMouseEnter), "");
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, b.get(), false, false);
    EXPECT_EQ(Cache().GetFunctionName(b.get(), Obj::ScriptMouseEnter), "__object_script_0");
    EXPECT_EQ(Source("__object_script_0"), "function __object_script_0(self)\nx = 2\nend");
}

TEST_F(ScriptCacheTest, AnObjectBornAtAFreedOnesAddressNeverRunsItsScript)
{
    // Both objects in the same storage: the second is born at the first one's address.
    alignas(BoxObject) unsigned char storage[sizeof(BoxObject)];
    // Placement new into one buffer puts the second object at exactly the first one's address.
    auto* first = new (storage) BoxObject(L"first", 0, 0, 10, 10);
    intrusive_ptr_add_ref(first);
    first->SetLuaScript("record('first')", Obj::ScriptMouseEnter);
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, first, false, false);
    // The scripts' values of an object hold references: they go before it does.
    Run("collectgarbage() collectgarbage()");
    // The buffer is on the stack, so the object is ended by calling its destructor directly,
    // freeing the address for the next one.
    first->~BoxObject();
    auto* second = new (storage) BoxObject(L"second", 0, 0, 10, 10);
    intrusive_ptr_add_ref(second);
    second->SetLuaScript("record('second')", Obj::ScriptMouseEnter);
    Run("run_scripts = true");
    CSceneWidget::RunObjectScript(Obj::ScriptMouseEnter, second, false, false);
    // The second object gets __object_script_1, not the cached 0, so the cache does not match an
    // object by address alone; only second() appears because the flag was set after the first run.
    EXPECT_EQ(Calls(), "CreateScript(__object_script_0,first)\nCreateScript(__object_script_1,second)\nsecond()");
    Run("collectgarbage() collectgarbage()");
    second->~BoxObject();
}

}  // namespace
}  // namespace vorn::test
