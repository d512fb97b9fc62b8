/*
 * Checks how a loaded window hands its events to the Lua hook table named by lua_overload_table.
 * It covers which hook runs, what arguments it gets and with which Lua types, how the hook's
 * result converts to a bool, what is reported on failure, when the native handling runs instead,
 * and how a press the hook leaves unused starts a drag. The fixture runs kScript in a state named
 * "hooks_state", with Mark exposed to Lua as t.Mark. Hooked gives each window a ProbeWindow as its
 * modal child, so native handling shows up as "native:" marks in g_Marks and script hooks as
 * "hook:" marks. Events() drives one call per hook, HookMarks gives the marks expected when a hook
 * replaces the native handler, and Lua errors reach the errors vector through the error sink.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ApplicationInstance.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "gui/ButtonWidget.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/gui/WindowFixture.h"

namespace vorn::gui::testing {
namespace {

// What ran, in order: "hook:<name>" from the scripts, "native:<name>" from
// the window's native handling (its child window's handlers).
std::vector<std::string> g_Marks;

// Bound into Lua as t.Mark. It appends to the process-wide g_Marks, which the fixture constructor
// and Hooked clear.
void Mark(const std::string& what)
{
    g_Marks.push_back(what);
}

// A modal child window: the base window's handling hands it every event, so
// its handlers mark the native path. It takes each event.
class ProbeWindow : public CBaseWindow {
public:
    ProbeWindow() : CBaseWindow(L"probe") {}
    bool OnChar(wchar_t, int, int, bool) override { return Native("OnChar"); }
    bool OnKeyDown(int, int, int, bool) override { return Native("OnKeyDown"); }
    bool OnKeyUp(int, int, int, bool) override { return Native("OnKeyUp"); }
    bool OnMouseMove(const misc::Vector<int>&, int, bool) override { return Native("OnMouseMove"); }
    bool OnMouseDown(const misc::Vector<int>&, int, int, bool) override { return Native("OnMouseDown"); }
    bool OnMouseUp(const misc::Vector<int>&, int, int, bool) override { return Native("OnMouseUp"); }
    bool OnDoubleClick(const misc::Vector<int>&, int, bool) override { return Native("OnDoubleClick"); }
    bool OnMouseWheel(const misc::Vector<int>&, int, int, bool) override { return Native("OnMouseWheel"); }
    void DoDraw(graphics::CRenderer&) override { Native("DoDraw"); }
    void DoUpdate() override { Native("DoUpdate"); }

private:
    // Returns true so that every native handler counts as having taken its event.
    static bool Native(const char* name)
    {
        Mark(std::string("native:") + name);
        return true;
    }
};

// Every hook of the table "T" marks itself, keeps a description of its
// arguments in "args" and returns the global "answer" ("raise" raises).
// "S" hands every event to the window's Super handler and returns its result.
const char* const kScript = R"(
local function Describe(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        local text
        if type(v) == 'userdata' then
            text = __get_typeex(v)
            if text:find('Vector') then
                text = text .. '(' .. v.X .. ',' .. v.Y .. ')'
            elseif text:find('wstring') then
                text = text .. '"' .. tostring(v) .. '"'
            elseif text:find('CWindow') or text:find('Widget') then
                text = text .. '"' .. v.GetId().c_str() .. '"'
            end
        else
            text = type(v) .. ':' .. tostring(v)
        end
        parts[#parts + 1] = text
    end
    return table.concat(parts, ' ')
end

local names = {'OnChildAction', 'OnChar', 'OnKeyDown', 'OnKeyUp', 'OnMouseMove', 'OnMouseDown', 'OnMouseUp',
               'OnDoubleClick', 'OnMouseWheel', 'DoDraw', 'DoUpdate'}
T, S = {}, {}
for _, name in ipairs(names) do
    T[name] = function(...)
        t.Mark('hook:' .. name)
        args = Describe(...)
        if answer == 'raise' then error('hook failed', 0) end
        return answer
    end
    S[name] = function(window, ...)
        t.Mark('hook:' .. name)
        return window['Super' .. name](...)
    end
end
function ActionScript(...)
    t.Mark('hook:ActionScript')
    args = Describe(...)
end
answer = true
)";

class WindowHooks : public WindowFixture {
protected:
    WindowHooks()
    {
        // The sink captures this fixture, so the destructor clears it to keep later Lua reports
        // away from a destroyed vector.
        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        // The name must match the lua attribute that Hooked's windows use to find their state.
        state = MakeState(L"hooks_state");
        app.Renderer().SetSourceResolution(400, 300);
        g_Marks.clear();
    }
    ~WindowHooks() override
    {
        // The state goes first, while the sink still points at a live errors vector.
        state.reset();
        lua::CLua::SetErrorSink(nullptr);
    }

    // Each call builds a fresh state under the given name, with the framework bindings, t.Mark and
    // kScript loaded, so T, S, ActionScript and answer = true exist.
    std::unique_ptr<lua::CLua> MakeState(const std::wstring& name)
    {
        auto lua = std::make_unique<lua::CLua>(name, false);
        // The framework publishes the application as a CApplication, which
        // the test's application is not.
        core::SetApplication(nullptr);
        lua::RegisterFrameworkForLua(*lua);
        // Restores the test application that was cleared just above.
        core::SetApplication(&app);
        lua->Install(quillet::Namespace("t").AddFunction(quillet::Function("Mark", &Mark)));
        EXPECT_TRUE(lua->Run(kScript));
        // gtest evaluates the streamed errors.front() only when the expectation fails, which is
        // when errors is non-empty.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return lua;
    }

    // A 200 x 150 window with the given attributes and a probe as its child window.
    WindowPtr Hooked(const std::string& attributes)
    {
        // Clearing the log first leaves only the warnings from this load, which one test compares.
        app.ClearLog();
        const WindowPtr window = LoadWindow(R"(<window id="w" window_template="tip_only" )" + attributes + " />");
        // The window takes the probe as its modal child, so every event the base handling routes
        // ends up in a native mark.
        window->AddChildWindow(new ProbeWindow);
        // Drops any marks made while loading, so each test sees only the marks from its own
        // events.
        g_Marks.clear();
        return window;
    }

    std::string Global(const char* name)
    {
        // lua_tostring turns a number into text, so a string or number global reads as its text
        // and anything else as its type name; for example, nil reads as "nil". The pop keeps the
        // stack balanced.
        lua_State* L = state->GetLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return value;
    }

    // Fails the current test if the chunk raises or doesn't compile.
    void Set(const std::string& chunk) { ASSERT_TRUE(state->Run(chunk)); }

    std::unique_ptr<lua::CLua> state;
    std::vector<std::string> errors;
};

// One event of each hook: its name, the call and whether its result is used.
struct Event {
    const char* name;
    std::function<bool(CWindow&, graphics::CRenderer&)> call;
    bool boolean;
};

// The points lie outside the window, so no result starts a drag.
const std::vector<Event>& Events()
{
    // Built once and shared by every test, in the order the argument test's expected table
    // follows.
    static const std::vector<Event> events = {
        {"OnChildAction",
         [](CWindow& w, graphics::CRenderer&) {
             // A null child reaches Lua as nil, as the expected "nil:nil" shows.
             w.OnChildAction(L"act", nullptr);
             return false;
         },
         false},
        {"OnChar", [](CWindow& w, graphics::CRenderer&) { return w.OnChar(L'q', 1, 2, false); }, true},
        {"OnKeyDown", [](CWindow& w, graphics::CRenderer&) { return w.OnKeyDown(65, 2, 3, true); }, true},
        {"OnKeyUp", [](CWindow& w, graphics::CRenderer&) { return w.OnKeyUp(66, 4, 5, false); }, true},
        {"OnMouseMove",
         [](CWindow& w, graphics::CRenderer&) {
             return w.OnMouseMove({-3, 4}, 1, false);
         },
         true},
        {"OnMouseDown",
         [](CWindow& w, graphics::CRenderer&) {
             return w.OnMouseDown({-5, 6}, CBaseWidget::RightButton, 2, false);
         },
         true},
        {"OnMouseUp",
         [](CWindow& w, graphics::CRenderer&) {
             return w.OnMouseUp({-7, 8}, CBaseWidget::MiddleButton, 4, true);
         },
         true},
        {"OnDoubleClick",
         [](CWindow& w, graphics::CRenderer&) {
             return w.OnDoubleClick({-9, 10}, 1, false);
         },
         true},
        {"OnMouseWheel",
         [](CWindow& w, graphics::CRenderer&) {
             return w.OnMouseWheel({-11, 12}, -120, 2, false);
         },
         true},
        {"DoDraw",
         [](CWindow& w, graphics::CRenderer& r) {
             w.DoDraw(r);
             return false;
         },
         false},
        {"DoUpdate",
         [](CWindow& w, graphics::CRenderer&) {
             w.DoUpdate();
             return false;
         },
         false},
    };
    return events;
}

// The marks of a hook that replaces the native handler; the drawing and
// update hooks run before it.
std::vector<std::string> HookMarks(const Event& e)
{
    // Boolean hooks and OnChildAction replace the native handling, so only the hook mark appears.
    const std::string name = e.name;
    if (name == "DoDraw" || name == "DoUpdate") return {"hook:" + name, "native:" + name};
    return {"hook:" + name};
}

}  // namespace

TEST_F(WindowHooks, EachHookGetsTheWindowAndTheEventsArgumentsWithTheirLuaTypes)
{
    // Each hook here records its arguments and returns answer, which is true, so every boolean
    // result must be true.
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="T")");
    const std::string self = R"(vorn.gui.CWindow"w")";
    const std::pair<const char*, std::string> expected[] = {
        {"OnChildAction", self + R"( std.wstring owned"act" nil:nil)"},
        {"OnChar", self + " string:q number:1 number:2 boolean:false"},
        {"OnKeyDown", self + " number:65 number:2 number:3 boolean:true"},
        {"OnKeyUp", self + " number:66 number:4 number:5 boolean:false"},
        {"OnMouseMove", self + " vorn.misc.IntVector owned(-3,4) number:1 boolean:false"},
        {"OnMouseDown", self + " vorn.misc.IntVector owned(-5,6) number:1 number:2 boolean:false"},
        {"OnMouseUp", self + " vorn.misc.IntVector owned(-7,8) number:2 number:4 boolean:true"},
        {"OnDoubleClick", self + " vorn.misc.IntVector owned(-9,10) number:1 boolean:false"},
        {"OnMouseWheel", self + " vorn.misc.IntVector owned(-11,12) number:-120 number:2 boolean:false"},
        {"DoDraw", self + " vorn.graphics.CRenderer"},
        {"DoUpdate", self},
    };
    ASSERT_EQ(Events().size(), std::size(expected));
    for (size_t i = 0; i < Events().size(); ++i) {
        const Event& e = Events()[i];
        // Guards that Events() and expected stay in the same order.
        ASSERT_STREQ(e.name, expected[i].first);
        g_Marks.clear();
        // Resets args so that a hook that didn't run leaves "nil" behind instead of the previous
        // event's text.
        Set("args = nil");
        const bool result = e.call(*window, app.Renderer());
        EXPECT_EQ(g_Marks, HookMarks(e)) << e.name;
        EXPECT_EQ(Global("args"), expected[i].second) << e.name;
        if (e.boolean) EXPECT_TRUE(result) << e.name;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(window->IsDragging());
}

TEST_F(WindowHooks, ResultsCountAsBooleansAndFailuresAsFalse)
{
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="T")");
    struct Case {
        const char* answer;
        bool result;
        const char* report;  // empty for none
    };
    // Numbers count as whole numbers: 0.5 gives false and 2.5 gives true. nil produces a
    // conversion report and false, and a raising hook reports its message and gives false.
    const Case cases[] = {
        {"true", true, ""},
        {"false", false, ""},
        {"1", true, ""},
        {"0", false, ""},
        {"2.5", true, ""},
        {"0.5", false, ""},
        {"nil", false, "CallLuaFunction: return value can't be converted to desired type."},
        {"'raise'", false, "hook failed"},
    };
    for (const Case& c : cases) {
        Set(std::string("answer = ") + c.answer);
        for (const Event& e : Events()) {
            g_Marks.clear();
            errors.clear();
            const bool result = e.call(*window, app.Renderer());
            const std::string context = std::string(c.answer) + " " + e.name;
            EXPECT_EQ(g_Marks, HookMarks(e)) << context;
            if (e.boolean) EXPECT_EQ(result, c.result) << context;
            std::vector<std::string> reports;
            // A hook without a result has nothing to convert.
            if (*c.report && (e.boolean || std::string(c.answer) == "'raise'")) reports.push_back(c.report);
            EXPECT_EQ(errors, reports) << context;
        }
    }
    EXPECT_FALSE(window->IsDragging());
}

TEST_F(WindowHooks, AMissingFunctionIsReportedAtEachEventAndTheNativeHandlerDoesNotRun)
{
    // An empty table, so every lookup of a hook fails.
    Set("Partial = {}");
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="Partial")");
    // The second round shows that the missing function is reported again at each event, not only
    // the first time.
    for (int round = 0; round < 2; ++round) {
        for (const Event& e : Events()) {
            g_Marks.clear();
            errors.clear();
            const bool result = e.call(*window, app.Renderer());
            const std::string name = e.name;
            std::vector<std::string> marks;
            // The drawing and update hooks still fall back to the native handler; the others run
            // nothing and return false.
            if (name == "DoDraw" || name == "DoUpdate") marks.push_back("native:" + name);
            EXPECT_EQ(g_Marks, marks) << name;
            EXPECT_FALSE(result) << name;
            EXPECT_EQ(errors,
                      std::vector<std::string>{"CallLuaFunction: error - can't find function Partial." + name + "."})
                << name;
        }
    }
}

TEST_F(WindowHooks, WithoutATableTheNativeHandlersRunAndActionsGoToTheActionScript)
{
    struct Case {
        const char* attributes;
        const char* actionMark;  // empty when the action reaches nobody
        const wchar_t* warning;  // empty for none
    };
    // A table or action script runs only with a lua attribute that names an existing state.
    // Without one, every event goes to the native handler and the action reaches no one. An
    // unknown state name warns once, at load.
    const Case cases[] = {
        {R"(lua="hooks_state" on_action_script="ActionScript")", "hook:ActionScript", L""},
        {R"(lua="hooks_state")", "", L""},
        {R"(on_action_script="ActionScript" lua_overload_table="T")", "", L""},
        {R"(lua="no_such_state" on_action_script="ActionScript" lua_overload_table="T")", "",
         L"gui/20: Window \"w\": no Lua state \"no_such_state\"; no script hooks run"},
    };
    for (const Case& c : cases) {
        const WindowPtr window = Hooked(c.attributes);
        EXPECT_EQ(app.Log(), c.warning[0] ? std::vector<std::wstring>{c.warning} : std::vector<std::wstring>{})
            << c.attributes;
        for (const Event& e : Events()) {
            g_Marks.clear();
            const bool result = e.call(*window, app.Renderer());
            const std::string name = e.name;
            std::vector<std::string> marks;
            if (name == "OnChildAction") {
                if (c.actionMark[0]) marks.push_back(c.actionMark);
            } else {
                marks.push_back("native:" + name);
            }
            EXPECT_EQ(g_Marks, marks) << c.attributes << " " << name;
            if (e.boolean) EXPECT_TRUE(result) << c.attributes << " " << name;
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WindowHooks, TheTablesActionHandlerComesBeforeTheActionScript)
{
    // A table's OnChildAction hook takes the action, and ActionScript does not run.
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="T" on_action_script="ActionScript")");
    window->OnChildAction(L"act", nullptr);
    EXPECT_EQ(g_Marks, std::vector<std::string>{"hook:OnChildAction"});
}

TEST_F(WindowHooks, AButtonPressReachesTheActionScriptWithWindowActionAndButton)
{
    const WindowPtr window = Hooked(R"(lua="hooks_state" on_action_script="ActionScript")");
    // Removes the modal probe so that the press reaches the button.
    window->RemoveChildWindow();
    const ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(), nullptr, L"ok", 0, 0));
    button->SetOffset(10, 10);
    button->SetSize(50, 20);
    window->AddWidget(button);
    // The press and release both fall inside the button's 50 x 20 area at (10, 10).
    window->OnMouseDown({20, 20}, CBaseWidget::LeftButton, 0, false);
    window->OnMouseUp({20, 20}, CBaseWidget::LeftButton, 0, false);
    EXPECT_EQ(g_Marks, std::vector<std::string>{"hook:ActionScript"});
    // The action script gets the window, the action name "pressed" and the button, and the window
    // doesn't drag because the button took the press.
    EXPECT_EQ(Global("args"), R"(vorn.gui.CWindow"w" std.wstring owned"pressed" vorn.gui.CWidget"ok")");
    EXPECT_FALSE(window->IsDragging());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WindowHooks, AStateDestroyedAfterLoadRunsNoHooksAndOneMadeAgainUnderTheNameDoes)
{
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="T" on_action_script="ActionScript")");
    state.reset();
    // The window looks up its state by name, so destroying the state leaves it with none, and
    // every event falls back to native handling.
    EXPECT_EQ(window->GetScriptState(), nullptr);
    for (const Event& e : Events()) {
        g_Marks.clear();
        e.call(*window, app.Renderer());
        const std::string name = e.name;
        EXPECT_EQ(g_Marks,
                  name == "OnChildAction" ? std::vector<std::string>{} : std::vector<std::string>{"native:" + name})
            << name;
    }
    // A new state under the same name is picked up at the next event, without reloading the
    // window.
    state = MakeState(L"hooks_state");
    g_Marks.clear();
    EXPECT_TRUE(window->OnKeyDown(1, 0, 0, false));
    EXPECT_EQ(g_Marks, std::vector<std::string>{"hook:OnKeyDown"});
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WindowHooks, SuperHandlersRunTheBaseWindowsHandlingWithoutDragging)
{
    // Each hook in S marks itself and forwards to the window's Super method, so the hook mark
    // comes before the native one.
    const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="S")");
    for (const Event& e : Events()) {
        const std::string name = e.name;
        if (name == "DoDraw" || name == "DoUpdate") continue;
        g_Marks.clear();
        errors.clear();
        const bool result = e.call(*window, app.Renderer());
        // The base action handling passes nothing on.
        if (name == "OnChildAction") {
            EXPECT_EQ(g_Marks, std::vector<std::string>{"hook:" + name});
        } else {
            EXPECT_EQ(g_Marks, (std::vector<std::string>{"hook:" + name, "native:" + name})) << name;
            EXPECT_TRUE(result) << name;
        }
        EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
    }
    // A press inside that the base handling leaves unused starts no drag through Super.
    window->RemoveChildWindow();
    // Without the probe nothing takes the press at (5, 5), and Super returns false without
    // starting the drag that the window's own handler would start.
    EXPECT_FALSE(window->SuperOnMouseDown({5, 5}, CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(window->IsDragging());
}

TEST_F(WindowHooks, APressTheHookLeavesUnusedStartsADragAndMovesGoToTheDragOnly)
{
    struct Case {
        const char* answer;
        bool drags;
    };
    // A false or nil answer leaves the press unused, so the window starts a drag and still reports
    // the press as handled. true means the hook used the press.
    for (const Case c : {Case{"false", true}, Case{"nil", true}, Case{"true", false}}) {
        const WindowPtr window = Hooked(R"(lua="hooks_state" lua_overload_table="T")");
        Set(std::string("answer = ") + c.answer);
        errors.clear();
        EXPECT_TRUE(window->OnMouseDown({5, 5}, CBaseWidget::LeftButton, 0, false)) << c.answer;
        EXPECT_EQ(window->IsDragging(), c.drags) << c.answer;
        g_Marks.clear();
        // While dragging, moves go to the drag and not to the hook. The offset follows the
        // pointer: 25 − 5 = 20.
        window->OnMouseMove({25, 15}, 0, false);
        EXPECT_EQ(g_Marks, c.drags ? std::vector<std::string>{} : std::vector<std::string>{"hook:OnMouseMove"})
            << c.answer;
        EXPECT_EQ(window->GetOffset().X, c.drags ? 20.0f : 0.0f) << c.answer;
        g_Marks.clear();
        window->OnMouseUp({25, 15}, CBaseWidget::LeftButton, 0, false);
        // The release reaches the hook in every case and always ends the drag.
        EXPECT_EQ(g_Marks, std::vector<std::string>{"hook:OnMouseUp"}) << c.answer;
        EXPECT_FALSE(window->IsDragging()) << c.answer;
    }
}

}  // namespace vorn::gui::testing
