/*
 * Tests a mini-game widget that hands its input events, updates, preferred size, child actions and
 * on-load step to Lua functions in a named state. Each handler's name is the group prefix followed
 * by the name set for that event. The fixture builds the state "mini_lua" with the framework and
 * mini-game tables, and puts the widget "game" between two probe widgets. Probes log what reaches
 * them into `log`, while scripts log through their own `log` function into the Lua table `calls`,
 * which Calls() reads and empties. Together the two logs show whether the script saw an event and
 * whether it went on to the child or the parent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "gui/BaseWindow.h"
#include "gui/GuiRoot.h"
#include "gui/WidgetFactory.h"
#include "platform/window/WinTypes.h"
#include "quest/MiniGameWidget.h"
#include "quest/MiniGamesLuaRegistration.h"
#include "quest/QuestWidgetCreators.h"
#include "script/Lua.h"
#include "script/Quillet.h"

namespace vorn::test {
namespace {

using misc::Vector;
using vornminigames::CMiniGameWidget;
using vornminigames::MiniGameWidgetPtr;

// A widget that records the presses and actions reaching it and consumes the presses.
struct Probe : gui::CWidget {
    // Both probes share the id "probe". At 50 x 50 from the origin, the child sits under every
    // press position these tests use, such as (10, 20) or (1, 2).
    explicit Probe(std::vector<std::string>& log) : CWidget(L"probe", 0, 0), m_Log(log) { SetSize(50, 50); }
    // Only a direct press is logged and consumed. A broadcast returns false without a log line, so
    // it never counts as handled here.
    bool OnMouseDown(const Vector<int>& pos, int, int, bool broadcast) override
    {
        if (!broadcast) m_Log.push_back("child down " + std::to_string(pos.X) + "," + std::to_string(pos.Y));
        return !broadcast;
    }
    // Each wide character is copied into a char, which is exact for the ASCII actions and ids
    // these tests use.
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        m_Log.push_back("parent " + std::string(action.begin(), action.end()) + " from " +
                        std::string(sender->GetId().begin(), sender->GetId().end()));
    }
    // Both probes write into the fixture's `log`. It is declared before `parent` and `child`, so
    // it is destroyed after them.
    std::vector<std::string>& m_Log;
};

// A state "mini_lua" with the framework and the mini-game table, its reports
// captured, and a mini-game (id "game", 100 x 100) on a probe parent with a
// probe child.
class MiniGameTest : public ::testing::Test {
protected:
    // The error sink is set before the state is made, so reports raised during registration or the
    // first Run are captured too.
    MiniGameTest()
    {
        lua::CLua::SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        // Attach and SetOnLoadScriptName find the state by this name, not by pointer.
        state = std::make_unique<lua::CLua>(L"mini_lua", false);
        lua::RegisterFrameworkForLua(*state);
        vornminigames::RegisterMiniGamesForLua(*state);
        // Scripts record calls here; Calls() joins and resets this table.
        Run("calls = {}; function log(s) calls[#calls + 1] = s end");
        parent = new Probe(log);
        game = new CMiniGameWidget(L"game");
        game->SetSize(100, 100);
        // The game keeps the child inside its 100 x 100 area. A press the handler does not consume
        // reaches this probe as "child down x,y".
        child = new Probe(log);
        game->AddWidget(child);
        parent->AddWidget(game);
    }
    // The tree is taken apart first and the state deleted next. The sink is cleared last, so
    // anything reported during those steps still lands in `errors`. The members then release the
    // widgets after this body.
    ~MiniGameTest() override
    {
        parent->RemoveAllWidgets();
        state.reset();
        lua::CLua::SetErrorSink(nullptr);
    }

    // An ASSERT inside a void helper returns only from the helper, so a failing chunk stops the
    // helper, not the test. The captured errors are printed with it.
    void Run(const std::string& chunk) { ASSERT_TRUE(state->Run(chunk)) << Errors(); }
    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }
    // The calls the scripts logged since the last look, joined by "; ".
    std::string Calls()
    {
        // Calls table.concat(calls, "; ") through the raw API. With calls = {"a", "b"} it gives
        // "a; b", and with an empty table it gives "".
        lua_State* L = state->GetLuaState();
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_getglobal(L, "calls");
        lua_pushstring(L, "; ");
        // The call takes concat and its two arguments, leaving the result above the `table`
        // global.
        lua_pcall(L, 2, 1, 0);
        // The text is copied into a std::string before the pop lets Lua reclaim it.
        std::string text = lua_tostring(L, -1);
        // Pops the result and the `table` global, leaving the stack as it was.
        lua_pop(L, 2);
        Run("calls = {}");
        return text;
    }
    // Attaches the state with no on-load function.
    void Attach() { game->SetOnLoadScriptName("", L"mini_lua"); }

    std::vector<std::string> errors;
    std::vector<std::string> log;
    std::unique_ptr<lua::CLua> state;
    // The widgets are held by intrusive pointers, so the tree keeps them alive as long as any
    // holder remains.
    boost::intrusive_ptr<Probe> parent, child;
    MiniGameWidgetPtr game;
};

// The handler's return decides only whether the child also gets the press. Any answer other than
// true, including nil, a missing function or a Lua error, lets the press through, and only true
// keeps it from the child.
TEST_F(MiniGameTest, APressCallsGroupAndNameAndOnlyTrueKeepsItFromTheChildren)
{
    struct Case {
        const char* body;  // of mg.Down, or null for no function
        bool consumed;
        const char* error;
    };
    const Case cases[] = {
        {"return true", true, nullptr},
        {"return false", false, nullptr},
        {"return nil", false, "CallLuaFunction: return value can't be converted to desired type."},
        {nullptr, false, "CallLuaFunction: error - can't find function mg.Down."},
        {"error('broken game')", false, "broken game"},
    };
    Attach();
    // The group is put before every event name, so the press calls the global path "mg.Down".
    game->SetGroupScriptName("mg.");
    game->SetOnMouseDownScriptName("Down");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body ? c.body : "missing");
        // The handler logs its arguments before running the case body. So the "error('broken
        // game')" case still logs "game 10,20 1 2 false" before it fails.
        Run(c.body ? std::string("mg = {}; function mg.Down(w, pos, button, modifiers, broadcast) "
                                 "log(w.GetId().c_str() .. ' ' .. pos.X .. ',' .. pos.Y .. ' ' .. button .. ' ' .. "
                                 "modifiers .. ' ' .. tostring(broadcast)); ") +
                         c.body + " end"
                   : "mg = {}");
        // Both logs are cleared per case so each expectation sees only this press.
        log.clear();
        errors.clear();
        // The child gets the press when the handler lets it through.
        EXPECT_TRUE(game->OnMouseDown(Vector<int>(10, 20), 1, 2, false));
        // The missing case logs nothing because no Lua function ran.
        EXPECT_EQ(Calls(), c.body ? "game 10,20 1 2 false" : "");
        EXPECT_EQ(log, c.consumed ? std::vector<std::string>{} : std::vector<std::string>{"child down 10,20"});
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            // The match is on a substring, since a Lua error message carries a location in front
            // of the text.
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << Errors();
        }
    }
}

// Each event calls its own name with its own arguments in order. A character arrives as a
// one-letter string, and a position as a vector that `record` turns into "X,Y". Update passes
// nothing after the widget.
TEST_F(MiniGameTest, EveryEventCallsItsOwnNameWithItsArguments)
{
    Attach();
    game->SetGroupScriptName("g_");
    game->SetOnCharScriptName("Char");
    game->SetOnKeyDownScriptName("KeyDown");
    game->SetOnKeyUpScriptName("KeyUp");
    game->SetOnMouseMoveScriptName("Move");
    game->SetOnMouseUpScriptName("Up");
    game->SetOnDoubleClickScriptName("Double");
    game->SetOnMouseWheelScriptName("Wheel");
    game->SetOnUpdateScriptName("Update");
    // Every handler returns true, so every event call below reports itself as handled.
    Run(R"(
        local function record(name, ...)
            local parts = {name}
            for _, v in ipairs({...}) do
                if type(v) == "userdata" then v = v.X .. "," .. v.Y end
                parts[#parts + 1] = tostring(v)
            end
            log(table.concat(parts, " "))
            return true
        end
        for _, name in ipairs({"Char", "KeyDown", "KeyUp", "Move", "Up", "Double", "Wheel", "Update"}) do
            _G["g_" .. name] = function(w, ...) return record(name, ...) end
        end)");
    EXPECT_TRUE(game->OnChar(L'q', 1, 7, false));
    EXPECT_TRUE(game->OnKeyDown(65, 2, 8, true));
    EXPECT_TRUE(game->OnKeyUp(66, 0, 9, false));
    EXPECT_TRUE(game->OnMouseMove(Vector<int>(3, 4), 1, false));
    EXPECT_TRUE(game->OnMouseUp(Vector<int>(5, 6), 2, 0, true));
    EXPECT_TRUE(game->OnDoubleClick(Vector<int>(7, 8), 4, false));
    EXPECT_TRUE(game->OnMouseWheel(Vector<int>(9, 10), -2, 0, false));
    game->Update();
    EXPECT_EQ(Calls(), "Char q 1 7 false; KeyDown 65 2 8 true; KeyUp 66 0 9 false; Move 3,4 1 false; "
                       "Up 5,6 2 0 true; Double 7,8 4 false; Wheel 9,10 -2 0 false; Update");
    EXPECT_TRUE(errors.empty()) << Errors();
}

// A handler is called only when the widget has both a state and a name. Here it first has a name
// but no state, then a state with the name cleared. Both presses fall through to the child, and
// without a size handler the preferred size is (0, 0).
TEST_F(MiniGameTest, WithoutStateOrNameItIsAPlainWidget)
{
    game->SetOnMouseDownScriptName("Down");
    // A matching global exists, so the lack of a call comes from the widget, not from a missing
    // function.
    Run("function Down() log('down') return true end");
    EXPECT_TRUE(game->OnMouseDown(Vector<int>(1, 1), 0, 0, false));
    Attach();
    game->SetOnMouseDownScriptName("");
    EXPECT_TRUE(game->OnMouseDown(Vector<int>(2, 2), 0, 0, false));
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"child down 1,1", "child down 2,2"}));
    EXPECT_EQ(game->GetPreferredSize(), Vector<float>(0, 0));
    EXPECT_TRUE(errors.empty()) << Errors();
}

// The handler returns true, yet the parent probe still logs the action, so a child action is
// passed on whatever the script answers.
TEST_F(MiniGameTest, AChildActionAlwaysGoesOnToTheParent)
{
    Attach();
    game->SetOnChildActionScriptName("Action");
    Run("function Action(w, action, sender) log(action.c_str() .. ' from ' .. sender.GetId().c_str()) return true end");
    game->OnChildAction(L"pressed", child.get());
    EXPECT_EQ(Calls(), "pressed from probe");
    EXPECT_EQ(log, std::vector<std::string>{"parent pressed from probe"});
}

// Each component of the handler's vector is kept at least 0, so (-5, 40) becomes (0, 40). A return
// that is not a vector is reported once and gives (0, 0).
TEST_F(MiniGameTest, PreferredSizeIsTheHandlersVectorKeptAtLeastZero)
{
    Attach();
    game->SetGroupScriptName("size.");
    game->SetOnPreferredSizeScriptName("Get");
    Run("size = {}; function size.Get(w) return vorn.misc.FloatVector(-5, 40) end");
    EXPECT_EQ(game->GetPreferredSize(), Vector<float>(0, 40));
    Run("function size.Get(w) return 12 end");
    EXPECT_EQ(game->GetPreferredSize(), Vector<float>(0, 0));
    EXPECT_EQ(errors, std::vector<std::string>{"CallLuaFunction: return value can't be converted to desired type."});
}

// Setting the on-load name calls that function at once with the widget, and every set calls it
// again.
TEST_F(MiniGameTest, TheOnLoadFunctionRunsOncePerSetWithTheWidget)
{
    Run("function Start(w) log('start ' .. w.GetId().c_str()) end");
    game->SetOnLoadScriptName("Start", L"mini_lua");
    EXPECT_EQ(Calls(), "start game");
    EXPECT_EQ(game->GetOnLoadScriptName(), "Start");
    EXPECT_EQ(game->GetScriptState(), state.get());
    // The group is not put before the on-load name.
    game->SetGroupScriptName("prefix.");
    game->SetOnLoadScriptName("Start", L"mini_lua");
    EXPECT_EQ(Calls(), "start game");
    // An unknown state leaves the widget without one and calls nothing.
    game->SetOnLoadScriptName("Start", L"no_such_state");
    EXPECT_EQ(game->GetScriptState(), nullptr);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(errors.empty()) << Errors();
}

// Loading a "minigame_widget" element reads the group and the state name, then runs the on-load
// function once. That function sets the press name from Lua, and the group makes it "lock.Down".
TEST_F(MiniGameTest, LoadReadsTheGroupAndRunsTheOnLoadFunctionOnce)
{
    // The creators must be registered before loading, so the element name can be turned into a
    // mini-game widget.
    hobe::RegisterQuestWidgetCreators();
    Run(R"(lock = {}
        function lock.Start(w) log('loaded ' .. w.GetId().c_str()); w.SetOnMouseDownScriptName('Down') end
        function lock.Down(w, pos) log('down ' .. pos.X) return true end)");
    core::CSettings settings;
    const std::string xml = R"(<?xml version="1.0"?>
        <root><minigame_widget id="lock" width="60" height="60" script_name_group="lock." on_load_script="lock.Start"
            lua="mini_lua"/></root>)";
    ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
    core::CSettings templates;
    boost::intrusive_ptr<gui::CWidget> root(new gui::CWidget(L"root", 0, 0));
    root->Load(*settings.GetFirstChild(), *templates.GetFirstChild());
    auto loaded = boost::dynamic_pointer_cast<CMiniGameWidget>(root->GetWidget(L"lock", false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGroupScriptName(), "lock.");
    EXPECT_EQ(Calls(), "loaded lock");
    EXPECT_TRUE(loaded->OnMouseDown(Vector<int>(4, 4), 0, 0, false));
    EXPECT_EQ(Calls(), "down 4");
    EXPECT_TRUE(errors.empty()) << Errors();
}

// Deleting the state clears the widget's hold on it, so no later event calls into it. The press
// falls to the child, Update does nothing, and the size goes back to (0, 0), with no error
// reported.
TEST_F(MiniGameTest, ADestroyedStateIsNeverCalled)
{
    Attach();
    game->SetOnMouseDownScriptName("Down");
    game->SetOnUpdateScriptName("Update");
    game->SetOnPreferredSizeScriptName("Size");
    Run("function Down() return true end; function Update() end; function Size() return vorn.misc.FloatVector(5, 5) end");
    EXPECT_EQ(game->GetPreferredSize(), Vector<float>(5, 5));
    state.reset();
    EXPECT_EQ(game->GetScriptState(), nullptr);
    EXPECT_TRUE(game->OnMouseDown(Vector<int>(1, 2), 0, 0, false));
    game->Update();
    EXPECT_EQ(game->GetPreferredSize(), Vector<float>(0, 0));
    EXPECT_EQ(log, std::vector<std::string>{"child down 1,2"});
    EXPECT_TRUE(errors.empty()) << Errors();
}

// The handler removes the widget from its parent while its own press is being handled. The test
// has already dropped its pointer, so the parent held the last reference. The widget still passes
// the press to its child and is released afterwards.
TEST_F(MiniGameTest, AHandlerThatDropsTheWidgetLeavesItAliveUntilTheEventEnds)
{
    Attach();
    game->SetOnMouseDownScriptName("Down");
    Run("function Down(w) w.GetParentWidget().RemoveAllWidgets() return false end");
    // This raw pointer stays valid after the reset only while the parent still holds the widget.
    CMiniGameWidget* raw = game.get();
    game.reset();
    // The press goes on to the child of the widget its parent let go.
    EXPECT_TRUE(raw->OnMouseDown(Vector<int>(1, 2), 0, 0, false));
    EXPECT_TRUE(parent->GetChildWidgets().empty());
    EXPECT_EQ(log, std::vector<std::string>{"child down 1,2"});
    EXPECT_TRUE(errors.empty()) << Errors();
}

// Ending the game sends the action "end_game" to the parent with the game as sender. A widget with
// no parent reports nothing, and the log stays at one line.
TEST_F(MiniGameTest, EndGameTellsTheParentOnly)
{
    game->OnEndGame();
    EXPECT_EQ(log, std::vector<std::string>{"parent end_game from game"});
    MiniGameWidgetPtr alone(new CMiniGameWidget(L"alone"));
    alone->OnEndGame();
    EXPECT_EQ(log.size(), 1u);
}

// Checks the Lua table from a second state. Only a state with the id "hobe_level" sees itself as
// `vornminigames.g_MainLua`, and in "mini_lua" that value is nil. The script builds widgets and
// reads back every name it set. A widget with no handlers and no children answers false to a mouse
// move.
TEST_F(MiniGameTest, ScriptsMakeAndDriveTheWidgetThroughTheTable)
{
    game->SetGameResult(0);
    lua::CLua level(L"hobe_level", false);
    lua::RegisterFrameworkForLua(level);
    vornminigames::RegisterMiniGamesForLua(level);
    ASSERT_TRUE(level.Run(R"(
        assert(vornminigames.g_MainLua.GetId().c_str() == "hobe_level")
        local w = vornminigames.CMiniGameWidget("made")
        w.SetGroupScriptName("a.")
        w.SetOnCharScriptName("c"); w.SetOnKeyDownScriptName("kd"); w.SetOnKeyUpScriptName("ku")
        w.SetOnMouseMoveScriptName("mm"); w.SetOnMouseDownScriptName("md"); w.SetOnMouseUpScriptName("mu")
        w.SetOnDoubleClickScriptName("dc"); w.SetOnMouseWheelScriptName("mw"); w.SetOnUpdateScriptName("u")
        w.SetOnPreferredSizeScriptName("ps"); w.SetOnChildActionScriptName("ca")
        local names = {w.GetGroupScriptName(), w.GetOnCharScriptName(), w.GetOnKeyDownScriptName(),
            w.GetOnKeyUpScriptName(), w.GetOnMouseMoveScriptName(), w.GetOnMouseDownScriptName(),
            w.GetOnMouseUpScriptName(), w.GetOnDoubleClickScriptName(), w.GetOnMouseWheelScriptName(),
            w.GetOnUpdateScriptName(), w.GetOnPreferredSizeScriptName(), w.GetOnChildActionScriptName()}
        for i, name in ipairs(names) do names[i] = tostring(name) end
        assert(table.concat(names, " ") == "a. c kd ku mm md mu dc mw u ps ca", table.concat(names, " "))
        w.SetGameResult(2.5)
        assert(w.GetGameResult() == 2.5)
        w.SetOnLoadScriptName("", "hobe_level")
        assert(tostring(w.GetOnLoadScriptName()) == "")
        assert(w.GetPreferredSize().X == 0)
        assert(not w.OnMouseMove(vorn.misc.IntVector(1, 1), 0, false))
        w.OnEndGame()
        local held = vornminigames.CMiniGameWidgetPtrT(vornminigames.CMiniGameWidget("held"))
        assert(held.get().GetId().c_str() == "held"))"))
        << Errors();
    // Without a "hobe_level" state the constant is nil.
    ASSERT_TRUE(state->Run("assert(vornminigames.g_MainLua == nil)")) << Errors();
}

// Sends raw window messages through the GUI root. Each double-click message also counts as a press
// of its button (0 left, 1 right, 2 middle). Only the left one also calls Double, so the left pair
// gives "down 0; down 0; double; down 0".
TEST_F(MiniGameTest, EveryPressOfQuickClicksReachesTheGameAndDoubleClicksToo)
{
    // Clicks as the window system reports a quick run of them: every second
    // press of a pair comes as a double click.
    const MiniGameWidgetPtr lock(new CMiniGameWidget(L"lock"));
    lock->SetSize(100, 100);
    lock->SetOnLoadScriptName("", L"mini_lua");
    lock->SetGroupScriptName("lock.");
    lock->SetOnMouseDownScriptName("Down");
    lock->SetOnDoubleClickScriptName("Double");
    Run("lock = {}; function lock.Down(w, pos, button, modifiers, broadcast) "
        "if not broadcast then log('down ' .. button) end return true end; "
        "function lock.Double(w, pos, modifiers, broadcast) if not broadcast then log('double') end return true end");
    const gui::BaseWindowPtr window(new gui::CBaseWindow(L"level"));
    window->SetSize(200, 200);
    window->AddWidget(lock);
    CGuiRoot root;
    root.SetRootWidget(window);
    root.Update();
    // The low 16 bits hold x and the high bits y, so this is the point (10, 20), inside the game
    // at the window's origin.
    const platform::LPARAM at = 10 | (20 << 16);
    const platform::UINT clicks[] = {platform::WM_LBUTTONDOWN,   platform::WM_LBUTTONUP, platform::WM_LBUTTONDBLCLK,
                                     platform::WM_LBUTTONUP,     platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                                     platform::WM_RBUTTONDOWN,   platform::WM_RBUTTONUP, platform::WM_RBUTTONDBLCLK,
                                     platform::WM_RBUTTONUP,     platform::WM_MBUTTONDBLCLK, platform::WM_MBUTTONUP};
    for (platform::UINT message : clicks) root.HandleMessage(nullptr, message, 0, at);
    EXPECT_EQ(Calls(), "down 0; down 0; double; down 0; down 1; down 1; down 2");
    // Every press is matched by a button-up, so no mouse capture is left held.
    EXPECT_EQ(root.GetCaptureCount(), 0);
    EXPECT_TRUE(errors.empty()) << Errors();
    root.Release();
}

}  // namespace
}  // namespace vorn::test
