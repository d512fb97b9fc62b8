/*
 * Tests that scripts started by scene events may drop every Lua reference to the level, scene,
 * widget, window contents or object that started them while the native event code is still
 * running. The fixture registers the quest engine, adds test.Box, which builds a BoxObject under
 * the CountedResult policy, and builds a level, a scene, a widget and a window held only by Lua
 * globals. Raw fetches the native pointer behind a global without taking a reference, as the GUI
 * holds it. Each test installs a script, presses or moves over point (50, 50), forces collection
 * and checks the recorded calls and that no error was reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/BaseWidget.h"
#include "quest/LuaResultPolicies.h"
#include "quest/QuestLuaRegistration.h"
#include "quest/SceneWidget.h"
#include "script/ObjectRecord.h"
#include "tests/quest/LevelScriptFixture.h"

namespace vorn::test {
namespace {

using misc::Vector;

// The level "L" with its scene "S" (200 x 100) shown by the scene widget
// "widget" inside "window", and the object "a" (20 x 20 at (50, 50)), all
// made and held by the level's scripts through the quest engine's names.
class ScriptDropsLua : public LevelScriptTest {
protected:
    ScriptDropsLua()
    {
        hobe::RegisterQuestEngineForLua(*state);
        quillet::Namespace names("test");
        names.AddFunction(quillet::Function(
            "Box",
            +[](const std::wstring& id, float x, float y, float w, float h) -> hobe::CBaseSceneObject* {
                return new BoxObject(id, x, y, w, h);
            },
            hobe::CountedResult()));
        state->Install(names);
        // Object a, 20 x 20 at (50, 50), covers the point every test presses or moves to.
        Run(R"lua(
            Vec = vorn.misc.FloatVector
            Click = hobe.CBaseSceneObject.ScriptMouseClick
            level = hobe.CLevel() level.SetId("L")
            scene = hobe.CScene() scene.SetId("S") scene.SetSize(Vec(200, 100))
            a = test.Box("A", 50, 50, 20, 20)
            scene.InsertObject(a, nil) scene.UpdateTotalChildList()
            level.InsertScene(scene, nil)
            widget = hobe.CSceneWidget() widget.SetScene(scene)
            window = vorn.gui.CWindow() window.AddWidget(widget)
        )lua");
        // Empties the recorded calls so each test sees only its own.
        Calls();
    }

    // The native object behind a script's global, as the GUI would hold it: not at all.
    template <class T>
    T* Raw(const char* global)
    {
        lua_State* L = state->GetLuaState();
        lua_getglobal(L, global);
        quillet::impl::ObjectRecord* record = quillet::impl::ToObject(L, -1);
        lua_pop(L, 1);
        // The cast does not check the type, so T must match the bound object; a global with no
        // object record gives null.
        return record ? static_cast<T*>(record->object) : nullptr;
    }
    void Press(hobe::CSceneWidget* widget, int x, int y)
    {
        // Only a left-button press is sent; in these tests that is enough to start the click
        // script.
        widget->OnMouseDown(Vector<int>(x, y), gui::CBaseWidget::LeftButton, 0, false);
    }
};

TEST_F(ScriptDropsLua, AnObjectAClickHandsToTheScriptsOutlivesItsRemoval)
{
    // CreateScript keeps each self it is given in kept, and quest.SetScriptObject stores its
    // object, so both can be compared after a is dropped.
    Run(R"lua(
        kept = {}
        function CreateScript(name, self) record("CreateScript", name, self) kept[#kept + 1] = self end
        function quest.SetScriptObject(o) record("quest.SetScriptObject", o) object = o end
        a.SetLuaScript("record('A ran')", Click)
    )lua");
    // run_scripts is not set here, so the press only creates the script; its call is made by hand
    // below.
    Press(Raw<hobe::CSceneWidget>("widget"), 50, 50);
    EXPECT_NE(Calls().find("CreateScript(__object_script_0,A)"), std::string::npos);
    // The script thread runs later, after the level has let the object go.
    Run(R"lua(
        scene.RemoveObject(a) scene.UpdateTotalChildList() a = nil
        collectgarbage() collectgarbage()
        kept[1].SetId("still A") _G[ "__object_script_0" ](kept[1])
    )lua");
    EXPECT_NE(Calls().find("A ran()"), std::string::npos);
    // Both the kept self and the object given to SetScriptObject show the id set after removal, so
    // they are one surviving object.
    Run("ids = describe(kept[1]) .. ' ' .. describe(object)");
    lua_getglobal(state->GetLuaState(), "ids");
    EXPECT_STREQ(lua_tostring(state->GetLuaState(), -1), "still A still A");
    lua_pop(state->GetLuaState(), 1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptDropsLua, AClickScriptMayEmptyTheWindowAndReleaseTheLevel)
{
    // The click script empties the window, drops widget, level, scene and a, and collects inside
    // the handler before reading self.GetId().
    Run(R"lua(
        run_scripts = true
        a.SetLuaScript([[
            window.RemoveAllWidgets()
            widget, level = nil, nil
            scene.RemoveObject(a) scene.UpdateTotalChildList()
            scene, a = nil, nil
            collectgarbage() collectgarbage()
            record("dropped", self.GetId())
        ]], Click)
    )lua");
    // The handler runs inside OnMouseDown on a widget the script releases; the press must return
    // with dropped(A) and clear_cursor() recorded and no error.
    Press(Raw<hobe::CSceneWidget>("widget"), 50, 50);
    Run("collectgarbage() collectgarbage()");
    const std::string calls = Calls();
    EXPECT_NE(calls.find("dropped(A)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("clear_cursor()"), std::string::npos) << calls;
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptDropsLua, AnEnterScriptMayReleaseTheLevel)
{
    // An enter script detaches the scene from the widget and drops level, scene and a before
    // reading self.
    Run(R"lua(
        run_scripts = true
        a.SetLuaScript([[
            widget.SetScene(nil)
            level, scene, a = nil, nil, nil
            collectgarbage() collectgarbage()
            record("entered", self.GetId())
        ]], hobe.CBaseSceneObject.ScriptMouseEnter)
    )lua");
    hobe::CSceneWidget* widget = Raw<hobe::CSceneWidget>("widget");
    // A move onto (50, 50) enters object a and starts its enter script inside OnMouseMove.
    widget->OnMouseMove(Vector<int>(50, 50), 0, false);
    Run("collectgarbage() collectgarbage()");
    EXPECT_NE(Calls().find("entered(A)"), std::string::npos);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptDropsLua, AClickScriptMayCloseItsOwnPopUpOrAllOfThem)
{
    // The same pop-up script is tried with each way of closing it: by the pop-up scene's id "P" or
    // all child scenes at once.
    for (const char* close : {"widget.CloseChildSceneById('P')", "widget.CloseChildScenes()"}) {
        // The closing call is spliced into the key's click script, which then removes every child
        // widget and the scene from the level and drops them all.
        Run(std::string(R"lua(
            run_scripts = true
            popScene = hobe.CScene() popScene.SetId("P") popScene.SetSize(Vec(100, 100))
            key = test.Box("key", 50, 50, 20, 20)
            popScene.InsertObject(key, nil) popScene.UpdateTotalChildList()
            level.InsertScene(popScene, nil)
            popUp = hobe.CSceneWidget() popUp.SetScene(popScene)
            widget.AddWidget(popUp)
            key.SetLuaScript([[
                )lua") +
            close + R"lua(
                widget.RemoveAllWidgets()
                level.RemoveScene(popScene)
                popUp, popScene, key = nil, nil, nil
                collectgarbage() collectgarbage()
                record("closed", self.GetId())
            ]], Click)
        )lua");
        Calls();
        // The press goes to the pop-up widget, whose key object covers (50, 50).
        Press(Raw<hobe::CSceneWidget>("popUp"), 50, 50);
        Run("collectgarbage() collectgarbage()");
        const std::string calls = Calls();
        // Closing must report the closed scene P immediately followed by the level change.
        EXPECT_NE(calls.find("quest.OnCloseScene(scene:P)\nquest.OnLevelChanged()"), std::string::npos) << calls;
        EXPECT_NE(calls.find("closed(key)"), std::string::npos) << calls;
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
}  // namespace vorn::test
