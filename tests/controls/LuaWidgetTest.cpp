/*
 * Checks the Lua-backed widget, which hands each input, draw and update slot to a function of a
 * Lua table and runs the ordinary widget behaviour only when Lua does not take the call. Native
 * behaviour is seen through Probe widgets that log to g_Native: a child receives events and draws,
 * and a parent receives passed-on actions. The fixture loads kScript, whose table T answers each
 * slot by the global mode, and Hooked binds the state before the table so that __CreateInstance
 * runs. Tests cover answers and fallbacks, which failures are reported once or at every call, the
 * arguments Lua receives, per-widget instance tables, loading order and widgets left inactive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/LuaWidget.h"
#include "core/SubSystemLogClient.h"
#include "core/app/FrameworkPieces.h"
#include "gui/WidgetFactory.h"
#include "tests/gui/GuiLuaFixture.h"
#include "tests/gui/LoadFixtures.h"

using namespace vorn;
using gui::CLuaWidget;
using gui::LuaWidgetPtr;
using gui::testing::GuiLuaFixture;

namespace {

// What the widget's own behaviour reached: a child taking every event by
// broadcast and by hit, and a parent receiving the actions passed on.
std::vector<std::string> g_Native;

// Stands in for native behaviour: each slot records its name and returns false, so a probe never
// stops an event from travelling further.
struct Probe : gui::CWidget {
    // Sized to cover the hooked widget's 100 by 100 area, which contains kPoint.
    Probe() : CWidget(L"probe", 0, 511) { SetSize(100, 100); }
    bool OnChar(wchar_t, int, int, bool) override { return Mark("OnChar"); }
    bool OnKeyDown(int, int, int, bool) override { return Mark("OnKeyDown"); }
    bool OnKeyUp(int, int, int, bool) override { return Mark("OnKeyUp"); }
    bool OnMouseMove(const misc::Vector<int>&, int, bool) override { return Mark("OnMouseMove"); }
    bool OnMouseDown(const misc::Vector<int>&, int, int, bool) override { return Mark("OnMouseDown"); }
    bool OnMouseUp(const misc::Vector<int>&, int, int, bool) override { return Mark("OnMouseUp"); }
    bool OnDoubleClick(const misc::Vector<int>&, int, bool) override { return Mark("OnDoubleClick"); }
    bool OnMouseWheel(const misc::Vector<int>&, int, int, bool) override { return Mark("OnMouseWheel"); }
    void DoDraw(graphics::CRenderer&) override { Mark("DoDraw"); }
    void OnChildAction(const std::wstring&, gui::CWidget*) override { Mark("OnChildAction"); }
    // Returning false lets the override bodies mark and report the event as unhandled in one
    // expression.
    static bool Mark(const char* what)
    {
        g_Native.push_back(what);
        return false;
    }
};

// Every function of "T" counts its call in "calls", keeps a description of
// its arguments in "args" and answers by the global "mode".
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
            elseif text:find('Widget') then
                text = text .. '"' .. v.GetId().c_str() .. '"'
            end
        else
            text = type(v) .. ':' .. tostring(v)
        end
        parts[#parts + 1] = text
    end
    return table.concat(parts, ' ')
end

local answers = {['true'] = true, ['false'] = false, ['1'] = 1, ['0'] = 0}
local names = {'OnChildAction', 'OnChar', 'OnKeyDown', 'OnKeyUp', 'OnMouseMove', 'OnMouseDown', 'OnMouseUp',
               'OnDoubleClick', 'OnMouseWheel', 'DoDraw', 'DoUpdate', 'Load'}
calls = 0
mode = 'true'
T = {__CreateInstance = function() return '' end}
for _, name in ipairs(names) do
    T[name] = function(...)
        calls = calls + 1
        args = Describe(...)
        if mode == 'error' then error('hook failed', 0) end
        return answers[mode]
    end
end
Missing = {__CreateInstance = function() return '' end}
)";

class LuaWidgetTest : public GuiLuaFixture {
protected:
    LuaWidgetTest()
    {
        // Registers the widget creators, so the factory can build lua_widget and XML children such
        // as image_widget.
        core::RegisterFrameworkWidgetCreators();
        Run(kScript);
        // Starts each test with an empty record of native calls.
        g_Native.clear();
    }

    // An active widget on table "T" with a probe child, inside a probe parent.
    LuaWidgetPtr Hooked(const std::string& table = "T")
    {
        // Each call replaces the previous parent, which releases it and the widget it held.
        parent = new Probe;
        LuaWidgetPtr widget(new CLuaWidget(L"lw", 0, 0));
        widget->SetSize(100, 100);
        // Native event and draw handling reaches this child probe when Lua does not take the call.
        widget->AddWidget(gui::WidgetPtr(new Probe));
        parent->AddWidget(widget);
        // The state must come before the table: a table set while no state is bound gets no
        // __CreateInstance call.
        widget->SetLua(L"gui_lua_test");
        widget->SetOverloadTable(table);
        // Drops any marks made while building the tree, so tests see only their own calls.
        g_Native.clear();
        return widget;
    }

    // Reads a Lua global as text, so counts compare as strings such as "1".
    std::string Global(const char* name) { return Eval(name); }

    // Holds the outer probe, which in turn holds the hooked widget and keeps it alive.
    boost::intrusive_ptr<Probe> parent;
};

// One slot under test. name is both the Lua function called and the probe mark expected on
// fallback, hasResult marks slots whose bool answer is checked, and run drives the slot with the
// widget, a sender and a renderer.
struct Operation {
    const char* name;
    bool hasResult;
    std::function<bool(CLuaWidget&, gui::CWidget& sender, graphics::CRenderer&)> run;
};

// Lies inside both the 100 by 100 widget and its probe child, so mouse slots reach the child when
// they fall back.
const misc::Vector<int> kPoint(10, 20);

// Every name in the script's list except Load. Slots without a result return false, which the test
// does not check.
const Operation kOperations[] = {
    {"OnChildAction", false,
     [](CLuaWidget& w, gui::CWidget& s, graphics::CRenderer&) {
         w.OnChildAction(L"pressed", &s);
         return false;
     }},
    {"OnChar", true, [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnChar(L'a', 0, 0, false); }},
    {"OnKeyDown", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnKeyDown(65, 0, 0, false); }},
    {"OnKeyUp", true, [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnKeyUp(65, 0, 0, false); }},
    {"OnMouseMove", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnMouseMove(kPoint, 0, false); }},
    {"OnMouseDown", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnMouseDown(kPoint, 0, 0, false); }},
    {"OnMouseUp", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnMouseUp(kPoint, 0, 0, false); }},
    {"OnDoubleClick", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnDoubleClick(kPoint, 0, false); }},
    {"OnMouseWheel", true,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) { return w.OnMouseWheel(kPoint, 1, 0, false); }},
    {"DoDraw", false,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer& r) {
         w.DoDraw(r);
         return false;
     }},
    {"DoUpdate", false,
     [](CLuaWidget& w, gui::CWidget&, graphics::CRenderer&) {
         w.DoUpdate();
         return false;
     }},
};

}  // namespace

TEST_F(LuaWidgetTest, EachOperationTakesLuasAnswerOrFallsBackAndReportsBadOnes)
{
    // taken is the expected answer of result-bearing slots. It also says whether the native
    // behaviour is skipped.
    struct Mode {
        const char* mode;
        bool taken;
        const char* report;  // a part of the one report, or empty for none
    };
    // nil has no entry in answers, so the hook returns nothing convertible. missing is not read by
    // the script; it selects the Missing table, which has no slot functions. error raises with
    // level 0, so the report holds only the message.
    const Mode modes[] = {
        {"true", true, ""},
        {"false", false, ""},
        {"1", true, ""},
        {"0", false, ""},
        {"nil", false, "CallLuaFunction: return value can't be converted to desired type."},
        {"missing", false, "CallLuaFunction: error - can't find function Missing."},
        {"error", false, "hook failed"},
    };
    graphics::CRenderer& renderer = *app.GetRenderer();
    for (const Mode& m : modes) {
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(std::string(m.mode) + " " + op.name);
            const bool missing = std::string(m.mode) == "missing";
            const LuaWidgetPtr widget = Hooked(missing ? "Missing" : "T");
            // Reset after Hooked, so the count covers the single slot call.
            Run(std::string("mode = '") + m.mode + "' calls = 0");
            // The widget is its own sender for OnChildAction.
            const bool result = op.run(*widget, *widget, renderer);
            // A T hook is called exactly once, while Missing has nothing to call.
            EXPECT_EQ(Global("calls"), missing ? "0" : "1");
            if (op.hasResult) EXPECT_EQ(result, m.taken);
            // The base update does nothing: there is nothing to see of it.
            if (std::string(op.name) != "DoUpdate") {
                // Slots without a result follow the same rule: a Lua true on DoDraw or
                // OnChildAction also skips the native path, and any other outcome runs it once.
                // The child probe receives events and draws, and the parent probe receives the
                // passed-on action.
                const std::vector<std::string> expected =
                    m.taken ? std::vector<std::string>() : std::vector<std::string>{op.name};
                EXPECT_EQ(g_Native, expected);
            }
            const std::vector<std::string> reports = TakeErrors();
            if (*m.report == '\0') {
                EXPECT_TRUE(reports.empty()) << reports.front();
            } else {
                // Each failure gives exactly one report, and a missing function's report names
                // table and slot, such as Missing.OnChar.
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_NE(reports[0].find(m.report), std::string::npos) << reports[0];
                if (missing) EXPECT_NE(reports[0].find(std::string("Missing.") + op.name), std::string::npos);
            }
        }
    }
}

TEST_F(LuaWidgetTest, AMissingFunctionIsReportedOnceUntilItAppearsAndANilResultAtEveryCall)
{
    graphics::CRenderer& renderer = *app.GetRenderer();
    const LuaWidgetPtr widget = Hooked("Missing");
    // A hundred frames of a table without DoUpdate and DoDraw.
    for (int i = 0; i < 100; ++i) {
        widget->DoUpdate();
        widget->DoDraw(renderer);
    }
    std::vector<std::string> reports = TakeErrors();
    // Two reports for two hundred calls: a missing function is reported once per slot, not once
    // per frame.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("can't find function Missing.DoUpdate."), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("can't find function Missing.DoDraw."), std::string::npos) << reports[1];
    EXPECT_EQ(std::count(g_Native.begin(), g_Native.end(), "DoDraw"), 100) << "the widget's own drawing goes on";

    // Once the function is there it is called; gone again, it is reported once more.
    Run("calls = 0 Missing.DoUpdate = function() calls = calls + 1 return true end");
    // Both calls reach the newly defined function, so the widget looks the function up again after
    // an earlier miss.
    widget->DoUpdate();
    widget->DoUpdate();
    EXPECT_EQ(Global("calls"), "2");
    Run("Missing.DoUpdate = nil");
    // Removed again, three calls produce one new report, so finding the function reset the
    // once-only rule.
    for (int i = 0; i < 3; ++i) widget->DoUpdate();
    EXPECT_EQ(TakeErrors().size(), 1u);

    // Another widget of the same table, or a new table, reports its own once.
    const LuaWidgetPtr other = Hooked("Missing");
    // The fresh widget keeps its own record of reported misses.
    for (int i = 0; i < 3; ++i) other->DoUpdate();
    EXPECT_EQ(TakeErrors().size(), 1u);
    // Setting the same table name again also starts over, giving one more report.
    other->SetOverloadTable("Missing");
    for (int i = 0; i < 3; ++i) other->DoUpdate();
    EXPECT_EQ(TakeErrors().size(), 1u);

    // A result that does not convert is reported at every call.
    const LuaWidgetPtr answering = Hooked("T");
    Run("mode = 'nil'");
    // A nil answer fails conversion on each of the three calls, with no once-only limit.
    for (int i = 0; i < 3; ++i) answering->OnKeyDown(1, 0, 0, false);
    EXPECT_EQ(TakeErrors().size(), 3u);
}

// The hook gone after a call that Lua did not take counts as missing from
// then on, without a report; one reached through a metatable stays called.
TEST_F(LuaWidgetTest, AHookGoneAfterItsCallIsMissingWithoutAReport)
{
    // Leaving.DoUpdate deletes itself while answering false. Through has no DoUpdate of its own
    // and finds one through its metatable's __index.
    Run("Leaving = {__CreateInstance = function() return '' end}"
        " function Leaving.DoUpdate() calls = calls + 1 Leaving.DoUpdate = nil return false end"
        " Through = setmetatable({__CreateInstance = function() return '' end},"
        "   {__index = {DoUpdate = function() calls = calls + 1 return false end}})"
        " calls = 0");
    const LuaWidgetPtr leaving = Hooked("Leaving");
    // Only the first of three updates reaches Lua, and the two later misses are not reported.
    for (int i = 0; i < 3; ++i) leaving->DoUpdate();
    EXPECT_EQ(Global("calls"), "1");
    EXPECT_TRUE(TakeErrors().empty());
    // Defining the function again is picked up on the next update.
    Run("calls = 0 function Leaving.DoUpdate() calls = calls + 1 return false end");
    leaving->DoUpdate();
    EXPECT_EQ(Global("calls"), "1");

    const LuaWidgetPtr through = Hooked("Through");
    Run("calls = 0");
    // A function found through the metatable is called on every update.
    for (int i = 0; i < 3; ++i) through->DoUpdate();
    EXPECT_EQ(Global("calls"), "3");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(LuaWidgetTest, LuaSeesTheWidgetThenTheSlotsArguments)
{
    const LuaWidgetPtr widget = Hooked();
    // Lua answers false, so the native paths also run, but only the arguments Lua received are
    // checked.
    Run("mode = 'false'");
    graphics::CRenderer& renderer = *app.GetRenderer();
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { widget->OnChar(L'\u00e9', 1, 7, true); }, "boolean:true"},
        {[&] { widget->OnMouseDown(misc::Vector<int>(3, 4), 2, 4, false); }, ""},
        {[&] { widget->OnMouseWheel(misc::Vector<int>(-1, 5), -120, 2, false); }, ""},
        {[&] { widget->DoDraw(renderer); }, ""},
        {[&] { widget->OnChildAction(L"pressed", parent.get()); }, ""},
        {[&] { widget->DoUpdate(); }, ""},
    };
    std::vector<std::string> seen;
    for (const auto& c : cases) {
        c.first();
        // args is rewritten by each call, so it is read straight after each case.
        seen.push_back(Global("args"));
    }
    // The widget always comes first. Vectors and the action text arrive as userdata marked owned,
    // the wide character as a Lua string, and the sender as a widget showing its id. DoUpdate
    // passes nothing more.
    const std::vector<std::string> expected = {
        "vorn.gui.CLuaWidget\"lw\" string:\xc3\xa9 number:1 number:7 boolean:true",
        "vorn.gui.CLuaWidget\"lw\" vorn.misc.IntVector owned(3,4) number:2 number:4 boolean:false",
        "vorn.gui.CLuaWidget\"lw\" vorn.misc.IntVector owned(-1,5) number:-120 number:2 boolean:false",
        "vorn.gui.CLuaWidget\"lw\" vorn.graphics.CRenderer",
        "vorn.gui.CLuaWidget\"lw\" std.wstring owned\"pressed\" vorn.gui.CWidget\"probe\"",
        "vorn.gui.CLuaWidget\"lw\"",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, CreateInstanceMayGiveEachWidgetItsOwnTable)
{
    Run(R"(
made = 0
Named = {__CreateInstance = function() made = made + 1; Named1 = {DoUpdate = function() used = 'Named1' return true end}; return 'Named1' end,
         DoUpdate = function() used = 'Named' return true end}
Blank = {__CreateInstance = function() made = made + 1; return '' end,
         DoUpdate = function() used = 'Blank' return true end}
Failing = {__CreateInstance = function() error('no instance', 0) end,
           DoUpdate = function() used = 'Failing' return true end}
NoInstance = {DoUpdate = function() used = 'NoInstance' return true end}
)");
    // overload is the table the widget ends up using. report is part of the one expected report,
    // or empty.
    struct Case {
        const char* table;
        const char* overload;
        const char* report;
    };
    const Case cases[] = {
        {"Named", "Named1", ""},
        {"Blank", "Blank", ""},
        {"Failing", "Failing", "no instance"},
        {"NoInstance", "NoInstance", "can't find function NoInstance.__CreateInstance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Binding the state first makes setting the table call __CreateInstance. A non-empty name
        // it returns replaces the table, and an empty one keeps it. An error or a missing function
        // is reported and keeps the table.
        LuaWidgetPtr widget(new CLuaWidget(L"w", 0, 0));
        widget->SetLua(L"gui_lua_test");
        widget->SetOverloadTable(c.table);
        EXPECT_EQ(widget->GetOverloadTable(), c.overload);
        const std::vector<std::string> reports = TakeErrors();
        if (*c.report == '\0') {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
        }
        // The update runs the DoUpdate of the table in use, which writes its own name into used.
        widget->DoUpdate();
        EXPECT_EQ(Global("used"), c.overload);
    }
    // Named and Blank count their calls. Failing raises before its increment, and NoInstance has
    // no such function.
    EXPECT_EQ(Global("made"), "2");

    // A table set before the state gets no instance call.
    LuaWidgetPtr late(new CLuaWidget(L"w", 0, 0));
    late->SetOverloadTable("Named");
    late->SetLua(L"gui_lua_test");
    // The name stays Named, although its __CreateInstance would have given Named1.
    EXPECT_EQ(late->GetOverloadTable(), "Named");
    EXPECT_EQ(Global("made"), "2");
    late->DoUpdate();
    EXPECT_EQ(Global("used"), "Named");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, ScriptsMakeAndDriveTheWidget)
{
    // Scripted has no __CreateInstance, and its table is set before the state, so no instance call
    // is made or reported.
    Run(R"(
Scripted = {DoUpdate = function(w) updated = w.GetId().c_str() return true end}
local w = vorn.gui.CLuaWidget('scripted', 0, 0)
w.SetOverloadTable('Scripted')
w.SetLua('gui_lua_test')
table_name = w.GetOverloadTable()
w.Update()
)");
    // Update called from Lua runs the table's DoUpdate, which gets the widget and records its id.
    EXPECT_EQ(Global("table_name"), "Scripted");
    EXPECT_EQ(Global("updated"), "scripted");
}

TEST_F(LuaWidgetTest, LoadReadsTheChildrenThenTheStateThenTheTableThenCallsLoad)
{
    Run(R"(
order = {}
Loading = {__CreateInstance = function() order[#order + 1] = 'instance' return '' end,
           Load = function(w, element, templates)
               order[#order + 1] = 'load ' .. w.GetId().c_str() .. ' children ' .. (w.GetWidget('inner') and 'yes' or 'no')
                   .. ' ' .. __get_typeex(element) .. ' ' .. __get_typeex(templates)
           end}
)");
    // The element binds state and table by attribute and holds one image child.
    const core::SettingsGroupPtr element = Parse(
        R"(<lua_widget id="loaded" lua="gui_lua_test" lua_overload_table="Loading"><image_widget id="inner"/></lua_widget>)");
    // Built through the factory by its XML name, as loading a tree would be.
    const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(L"lua_widget");
    LuaWidgetPtr widget(dynamic_cast<CLuaWidget*>(made.get()));
    ASSERT_NE(widget, nullptr);
    // The Load hook already finds inner, so children are built before the table is bound.
    // __CreateInstance runs before Load, which gets the element and templates as const settings
    // groups.
    widget->Load(*element, *templates);
    EXPECT_EQ(Eval("table.concat(order, '; ')"),
              "instance; load loaded children yes vorn.core.CSettingsGroup const vorn.core.CSettingsGroup const");
    // Both attributes resolved, so the widget ends up active.
    EXPECT_TRUE(widget->IsActive());
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, BadXmlLeavesTheWidgetInactiveWithOneLine)
{
    struct Case {
        const char* xml;
        const wchar_t* line;  // empty: no line
    };
    const Case cases[] = {
        {R"(<lua_widget id="a" lua="nowhere" lua_overload_table="T"/>)",
         L"Lua widget \"a\": no Lua state \"nowhere\"; it stays inactive"},
        {R"(<lua_widget id="b" lua="gui_lua_test"/>)",
         L"Lua widget \"b\": \"lua\" and \"lua_overload_table\" go together; it stays inactive"},
        {R"(<lua_widget id="c" lua_overload_table="T"/>)",
         L"Lua widget \"c\": \"lua\" and \"lua_overload_table\" go together; it stays inactive"},
        {R"(<lua_widget id="d"/>)", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        gui::testing::LogCapture log;
        LuaWidgetPtr widget(new CLuaWidget(L"", 0, 0));
        // Each case leaves the widget inactive. The expected gui line quotes the id given in the
        // XML.
        widget->Load(*Parse(c.xml), *templates);
        EXPECT_FALSE(widget->IsActive());
        Run("calls = 0");
        // Neither updates nor events reach Lua from an inactive widget.
        widget->DoUpdate();
        widget->OnKeyDown(1, 0, 0, false);
        EXPECT_EQ(Global("calls"), "0");
        std::vector<std::wstring> gui;
        // Only gui-channel records count, so lines from other channels cannot match or inflate the
        // count.
        for (const gui::testing::LogRecord& r : log.Records())
            if (r.channel == core::GetGuiLog().GetName()) gui.push_back(r.text);
        // Case d names neither attribute, which is not an error and logs nothing.
        if (*c.line == L'\0') {
            EXPECT_TRUE(gui.empty());
        } else {
            ASSERT_EQ(gui.size(), 1u);
            EXPECT_NE(gui[0].find(c.line), std::wstring::npos) << std::string(gui[0].begin(), gui[0].end());
        }
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, AWidgetWithAStateButNoTableNeverCallsLua)
{
    LuaWidgetPtr widget(new CLuaWidget(L"w", 0, 0));
    widget->SetLua(L"gui_lua_test");
    // With a state but an empty table name there is nothing to call and nothing to report.
    widget->SetOverloadTable("");
    Run("calls = 0");
    widget->DoUpdate();
    widget->OnMouseDown(kPoint, 0, 0, false);
    EXPECT_EQ(Global("calls"), "0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, AStateDestroyedLeavesTheWidgetInactive)
{
    // A separate state with the framework bound, so the test can destroy the state the widget is
    // tied to.
    auto other = std::make_unique<lua::CLua>(L"short_lived", false);
    lua::RegisterFrameworkForLua(*other);
    ASSERT_TRUE(other->Run("T = {__CreateInstance = function() return '' end, DoUpdate = function() return true end}"));
    LuaWidgetPtr widget(new CLuaWidget(L"w", 0, 0));
    widget->AddWidget(gui::WidgetPtr(new Probe));
    widget->SetSize(100, 100);
    widget->SetLua(L"short_lived");
    widget->SetOverloadTable("T");
    EXPECT_TRUE(widget->IsActive());
    other.reset();
    // Destroying the state deactivates the widget with no call made on the widget.
    EXPECT_FALSE(widget->IsActive());
    g_Native.clear();
    // With no state, the update passes silently and the press goes straight to native handling,
    // which reaches the child probe.
    widget->DoUpdate();
    EXPECT_FALSE(widget->OnMouseDown(kPoint, 0, 0, false));
    EXPECT_EQ(g_Native, std::vector<std::string>{"OnMouseDown"});
    EXPECT_EQ(Errors(), "");
}

TEST_F(LuaWidgetTest, AHookRemovingItsOwnWidgetFinishesWithItsFallback)
{
    Run(R"(
Remover = {__CreateInstance = function() return '' end,
           OnMouseDown = function(w) test.holder.RemoveAllWidgets() return false end,
           OnChildAction = function(w) test.holder.RemoveAllWidgets() return false end}
)");
    // Round 0 removes the widget from inside OnMouseDown, and round 1 from inside OnChildAction.
    for (int i = 0; i < 2; ++i) {
        parent = new Probe;
        // Exposes the parent to Lua as test.holder, which both hooks empty.
        Publish("holder", static_cast<gui::CWidget*>(parent.get()));
        CLuaWidget* widget = new CLuaWidget(L"lw", 0, 0);
        widget->SetSize(100, 100);
        widget->AddWidget(gui::WidgetPtr(new Probe));
        // From here only the parent's reference keeps the widget alive.
        parent->AddWidget(gui::WidgetPtr(widget));
        widget->SetLua(L"gui_lua_test");
        widget->SetOverloadTable("Remover");
        g_Native.clear();
        // The parent held the widget's only reference; the hook drops it at once.
        if (i == 0) {
            // The hook's false answer still runs the native press, which reaches the child probe.
            EXPECT_FALSE(widget->OnMouseDown(kPoint, 0, 0, false));
            EXPECT_EQ(g_Native, std::vector<std::string>{"OnMouseDown"});
        } else {
            widget->OnChildAction(L"pressed", widget);
            // Removed: no parent to pass the action on to.
            EXPECT_TRUE(g_Native.empty());
        }
        // Each round ends with the parent emptied by its hook.
        EXPECT_TRUE(parent->GetChildWidgets().empty());
    }
    EXPECT_EQ(Errors(), "");
}
