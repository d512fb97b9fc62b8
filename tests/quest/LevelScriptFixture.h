/*
 * Builds the "hobe_level" state that the level script tests drive and offers helpers to read what
 * the scripts did. The constructor inits a 400x300 application, sends every Lua error into errors,
 * and drops the script cache that the scene widget class keeps across tests. It then creates the
 * state, publishes the framework, two hobe classes and the test.Describe overloads, runs kContract
 * and hands the state to the thread manager. Tests call into the engine, then read Calls() for the
 * recorded contract calls and Errors() or TakeErrors() for what was reported. The destructor
 * undoes these steps in reverse.
 */
#pragma once
// A "hobe_level" state with the framework published into it, also held by
// the thread manager, whose contract functions of the click and focus flow
// record their calls ("name(arg,arg)") instead of playing a game. Objects
// reach the log by their ids, scene widgets as "scene:" and their scene id.
// Scripts started through "CreateScript" run at once when run_scripts is
// true; IsClikThread returns click_thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/FrameworkLuaRegistration.h"
#include "quest/LuaThreadManager.h"
#include "quest/Object.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "core/Settings.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Clock.h"
#include "quest/Object.h"
#include "tests/core/app/AppTestSupport.h"

namespace vorn::test {

// A rectangle of the scene centred on its position, hit wherever it covers.
class BoxObject : public hobe::CObject {
public:
    BoxObject(const std::wstring& id, float x, float y, float w, float h)
    {
        SetId(id);
        SetOffset(misc::Vector<float>(x, y));
        SetSize(misc::Vector<float>(w, h));
    }
    // The position is the offset itself, so a box built at (x, y) reports exactly (x, y).
    misc::Vector<float> GetPos() const override { return m_Offset; }
    // Copy construction keeps the id, offset and size of the original.
    Ptr Clone() const override { return Ptr(new BoxObject(*this)); }
};

class LevelScriptTest : public ::testing::Test {
protected:
    // files is declared before app, so the game folder exists before the application is built and
    // inited here.
    LevelScriptTest() : files(test::GameXml(""))
    {
        EXPECT_TRUE(app.Init());
        EXPECT_TRUE(app.ChangeScreenMode(false, true, 400, 300));
        // The sink captures this, so it is removed again in the destructor before the fixture goes
        // away.
        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        // Cached scripts from a state of an earlier test would otherwise be reused with this new
        // state.
        hobe::CSceneWidget::ClearScriptCache();
        state = std::make_unique<lua::CLua>(L"hobe_level", false);
        lua::RegisterFrameworkForLua(*state);
        quillet::Namespace classes("hobe");
        // Only these two classes are published, enough for test.Describe to accept scene objects
        // and scene widgets.
        classes.AddClass(quillet::Class<hobe::CBaseSceneObject>("CBaseSceneObject"));
        classes.AddClass(quillet::Class<hobe::CSceneWidget>("CSceneWidget").Base<gui::CWidget>());
        state->Install(classes);
        quillet::Namespace names("test");
        // The contract's describe sends userdata here, and the overload matching the argument's
        // type is chosen: a string, an object by its id, or a scene widget as "scene:" and its
        // scene id.
        names.AddFunction(quillet::Function("Describe", +[](const std::wstring& s) { return Text(Narrow(s)); }));
        names.AddFunction(quillet::Function(
            "Describe", +[](const hobe::CBaseSceneObject* o) { return Text(Narrow(o->GetIdRef())); }));
        names.AddFunction(quillet::Function(
            "Describe", +[](const hobe::CSceneWidget* w) { return Text("scene:" + Narrow(w->GetSceneId())); }));
        state->Install(names);
        // On failure the stream shows every error collected so far.
        EXPECT_TRUE(state->Run(kContract)) << Errors();
        // The manager keeps the raw pointer, which is why the destructor clears the manager before
        // it resets the state.
        hobe::CLuaThreadManager::Instance().SetLua(state.get());
    }
    ~LevelScriptTest() override
    {
        hobe::CLuaThreadManager::Instance().Clear();
        state.reset();
        hobe::CSceneWidget::ClearScriptCache();
        lua::CLua::SetErrorSink(nullptr);
    }

    // A committed picture of data/ registered under an image id.
    void AddPicture(const std::string& id, const std::string& file)
    {
        core::CSettings settings;
        const std::string xml = "<?xml version=\"1.0\"?>\n<Resources><image id=\"" + id + "\" file=\"" +
                                VORN_TEST_DATA + "/" + file + "\"/></Resources>";
        ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        app.GetResourceManager()->LoadResources(settings.GetFirstChild());
    }

    // Lua texts rather than std.string objects; each stays valid until the next.
    static const char* Text(const std::string& text)
    {
        // One buffer serves every Describe overload, so the binding must copy the text before the
        // next call.
        static std::string last;
        last = text;
        return last.c_str();
    }
    // Each wide character is copied into a char; the ids used by the tests are ASCII.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    void Run(const std::string& chunk) { ASSERT_TRUE(state->Run(chunk)) << Errors(); }

    // The calls recorded since the last look, one per line.
    std::string Calls()
    {
        lua_State* L = state->GetLuaState();
        lua_getglobal(L, "take_calls");
        std::string text = "<no log>";
        // lua_pcall leaves one value, the log or an error message, so popping one keeps the stack
        // balanced either way; on failure "<no log>" is returned.
        if (lua_pcall(L, 0, 1, 0) == 0) text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }
    std::vector<std::string> TakeErrors() { return std::exchange(errors, {}); }

    // Every contract function records its name and described arguments before doing anything else.
    // take_calls joins the log with newlines and empties it.
    static constexpr const char* kContract = R"lua(
calls = {}
click_thread = false
run_scripts = false
modify_flag = false
function describe(v)
  if type(v) == "userdata" then return test.Describe(v) end
  return tostring(v)
end
function record(name, ...)
  local args = {}
  for i = 1, select("#", ...) do args[#args + 1] = describe(select(i, ...)) end
  calls[#calls + 1] = name .. "(" .. table.concat(args, ",") .. ")"
end
function take_calls()
  local text = table.concat(calls, "\n")
  calls = {}
  return text
end
quest = {}
cursor_lua_widget = {}
function IsClikThread() record("IsClikThread") return click_thread end
function quest.SetModifyFlag(f) record("quest.SetModifyFlag", f) modify_flag = f end
function quest.GetModifyFlag() record("quest.GetModifyFlag") return modify_flag end
function quest.SetClickPos(x, y) record("quest.SetClickPos", x, y) end
function quest.SetScriptObject(o) record("quest.SetScriptObject", o) end
function quest.OnCloseScene(w) record("quest.OnCloseScene", w) end
function quest.OnLevelChanged() record("quest.OnLevelChanged") end
function CreateScript(name, self)
  record("CreateScript", name, self)
  if run_scripts then _G[name](self) end
end
function wrong_click(x, y) record("wrong_click", x, y) end
function clear_cursor() record("clear_cursor") end
function pre_click_event() record("pre_click_event") end
function post_click_event() record("post_click_event") end
function wrone_item_click() record("wrone_item_click") end
function empty_script_function(self) record("empty_script_function", self) end
function cursor_lua_widget.SetGameCursor(id) record("SetGameCursor", id) end
function cursor_lua_widget.DropGameCursor() record("DropGameCursor") end
)lua";

    // Declared first, so it is built before the folder and the application.
    platform::ManualClock clock{0};
    test::AppFixture files;
    test::TestApp app;
    std::vector<std::string> errors;
    std::unique_ptr<lua::CLua> state;
};

}  // namespace vorn::test
