/*
 * Checks that a userdata given a metatable by a script behaves as in plain Lua 5.1 under the
 * engine's guard. Each script runs in the fixture's guarded state and in a second, unguarded state
 * opened here, and the same expression is then evaluated in both. Outcome turns values and errors
 * into comparable strings, so both states are checked against one expected text, with a per-case
 * override where unguarded Lua answers differently. A second test checks that a userdata reachable
 * from its own metatable is still collected and finalized.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/script/ScriptFixture.h"

namespace {

// Defines Object(handlers): a userdata whose metatable holds the handlers
// given, and that metatable.
const char* const kObject =
    "function Object(handlers) local o = newproxy(true) local mt = getmetatable(o)"
    " for k, v in pairs(handlers) do mt[k] = v end return o, mt end";

// Fixture pairing the engine's state, reached through State, Do and Eval, with a plain
// luaL_newstate state held in m_Plain.
class FinalizerGuardTest : public vorn::test::ScriptFixture {
protected:
    // The fixture's state is set up first so Do can define Object in it; the plain state then gets
    // the same definition.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        Do(kObject);
        // Lua 5.1 without the guard, to answer the same scripts.
        m_Plain = luaL_newstate();
        // The standard libraries supply newproxy, which Object and the scripts use in the plain
        // state too.
        luaL_openlibs(m_Plain);
        // Stops the test at once if Object can't be defined in the plain state, since every case
        // calls it.
        ASSERT_EQ(luaL_dostring(m_Plain, kObject), 0);
    }
    void TearDown() override
    {
        // Only the plain state is closed here; the fixture's own state is left to its TearDown.
        lua_close(m_Plain);
        ScriptFixture::TearDown();
    }
    // The value of the expression in the state, or "error: " and the error's
    // text, whose place in a chunk reads "line N: ".
    static std::string Outcome(lua_State* L, const std::string& expression)
    {
        const std::string value = vorn::test::EvalToString(L, expression);
        // Anything that doesn't start with the error marker is a value and is returned unchanged.
        if (value.rfind("<error>", 0) != 0) return value;
        // Drops the seven characters of the marker.
        std::string text = value.substr(7);
        const size_t place = text.find("\"]:");
        if (text.rfind("[string \"", 0) == 0 && place != std::string::npos) text = "line " + text.substr(place + 3);
        return "error: " + text;
    }

    // Unguarded state, opened in SetUp and closed in TearDown; each case runs in it after running
    // in the guarded state.
    lua_State* m_Plain = nullptr;
};

// A userdata a script gave a metatable answers every event as Lua 5.1 does,
// through the table the script holds, whatever it holds at that moment: Lua
// 5.1 without the guard answers each script the same, a handler's error at
// a level naming the same line, but where the README says otherwise (an
// error for a missing handler names no variable, a native metatable stays
// the engine's, a handler's caller is the guard's forwarder).
TEST_F(FinalizerGuardTest, EveryEventIsAnsweredAsLuaDoes)
{
    // One event: the script that sets it up, the expression whose outcome is compared, and the
    // guard's expected answer.
    struct Case {
        const char* event;
        const char* script;
        const char* expression;
        const char* outcome;
        const char* lua = nullptr;  // Lua 5.1's, where the guard's differs
    };
    const Case cases[] = {
        {"__index function", "o = Object{__index = function(self, k) return k .. '!' end}", "o.key", "key!"},
        {"__index table", "o = Object{__index = {key = 'kept'}}", "o.key", "kept"},
        {"__index table with one of its own",
         "o = Object{__index = setmetatable({}, {__index = function(_, k) return 'deep ' .. k end})}", "o.key",
         "deep key"},
        {"__index another userdata", "o = Object{__index = Object{__index = function(_, k) return 'inner ' .. k end}}",
         "o.key", "inner key"},
        {"__index the metatable itself",
         "o, mt = Object{} mt.__index = mt function mt:Name() return rawequal(self, o) and 'self' end", "o:Name()",
         "self"},
        {"no __index", "o = Object{}", "o.key", "error: line 1: attempt to index a userdata value",
         "error: line 1: attempt to index global 'o' (a userdata value)"},
        {"__newindex function", "o = Object{__newindex = function(self, k, v) written = k .. '=' .. v end}",
         "(function() o.a = 1 return written end)()", "a=1"},
        {"__newindex table", "store = {} o = Object{__newindex = store}", "(function() o.a = 2 return store.a end)()",
         "2"},
        {"no __newindex", "o = Object{}", "(function() o.a = 2 end)()",
         "error: line 1: attempt to index a userdata value",
         "error: line 1: attempt to index global 'o' (a userdata value)"},
        {"__call with every argument and result",
         "o = Object{__call = function(self, a, b) return rawequal(self, o), a + b, 'more' end}",
         "select('#', o(1, 2)) .. ' ' .. select(2, o(1, 2))", "3 3"},
        {"__call that yields", "o = Object{__call = function(self, v) return coroutine.yield(v) end}",
         "coroutine.wrap(function() return o('yielded') end)()", "yielded"},
        {"__call not a function", "o = Object{__call = setmetatable({}, {__call = print})}", "o()",
         "error: line 1: attempt to call a userdata value",
         "error: line 1: attempt to call global 'o' (a userdata value)"},
        {"__eq in one metatable", "o = Object{__eq = function() return 1 end} p = newproxy(o)", "o == p", "true"},
        {"__eq shared by two metatables",
         "local f = function() return 'yes' end o = Object{__eq = f} p = Object{__eq = f}", "o == p", "true"},
        {"__eq that differ",
         "o = Object{__eq = function() return true end} p = Object{__eq = function() return true end}", "o == p",
         "false"},
        {"__lt", "local lt = function(a) return rawequal(a, o) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "tostring(o < p) .. tostring(p < o)", "truefalse"},
        {"__le through __lt",
         "local lt = function(a) return rawequal(a, o) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "tostring(o <= p) .. tostring(p <= o)", "truefalse"},
        {"__le", "local le = function() return 'x' end o = Object{__le = le} p = Object{__le = le}", "o <= p", "true"},
        {"no shared order", "o = Object{__lt = function() end} p = Object{__lt = function() end}", "o < p",
         "error: line 1: attempt to compare two userdata values"},
        {"__concat either side", "o = Object{__concat = function(a, b) return type(a) .. '..' .. type(b) end}",
         "(o .. 'x') .. ' ' .. ('x' .. o)", "userdata..string string..userdata"},
        {"no __concat", "o = Object{}", "'x' .. o", "error: line 1: attempt to concatenate a userdata value",
         "error: line 1: attempt to concatenate global 'o' (a userdata value)"},
        {"__unm", "o = Object{__unm = function(a, b) return rawequal(a, b) end}", "-o", "true"},
        {"arithmetic from the first operand, else the second",
         "o = Object{__add = function() return 'o' end} p = Object{__add = function() return 'p' end} q = Object{}",
         "(o + p) .. (p + o) .. (q + p) .. (1 + o)", "oppo"},
        {"every arithmetic event",
         "o = Object{__sub = function() return 'sub' end, __mul = function() return 'mul' end,"
         " __div = function() return 'div' end, __mod = function() return 'mod' end,"
         " __pow = function() return 'pow' end}",
         "(o - 1) .. (o * 1) .. (o / 1) .. (o % 1) .. (o ^ 1)", "submuldivmodpow"},
        {"no arithmetic", "o = Object{}", "'1' + o", "error: line 1: attempt to perform arithmetic on a userdata value",
         "error: line 1: attempt to perform arithmetic on global 'o' (a userdata value)"},
        {"__len", "o = Object{__len = function(a, b) return select('#', a, b) .. tostring(b) end}", "#o", "2nil"},
        {"no __len", "o = Object{}", "#o", "error: line 1: attempt to get length of a userdata value",
         "error: line 1: attempt to get length of global 'o' (a userdata value)"},
        {"__tostring", "o = Object{__tostring = function() return 'shown' end}", "tostring(o)", "shown"},
        {"no __tostring", "o = Object{}", "tostring(o):match('^userdata: 0x%x+$') ~= nil", "true"},
        {"__metatable", "o, mt = Object{__metatable = 'hidden'}",
         "tostring(getmetatable(o)) .. ' ' .. tostring(rawequal(debug.getmetatable(o), mt))", "hidden true"},
        {"the metatable seen is the one filled", "o, mt = Object{} mt.x = 1",
         "rawequal(getmetatable(o), mt) and next(mt) == 'x' and next(mt, 'x') == nil", "true"},
        {"newproxy sharing", "o = Object{} p = newproxy(newproxy(o))", "rawequal(getmetatable(o), getmetatable(p))",
         "true"},
        {"newproxy sharing a table's", "o, mt = Object{} t = setmetatable({}, mt)",
         "rawequal(getmetatable(newproxy(t)), mt)", "true"},
        {"newproxy refusing others", "t = setmetatable({}, {})", "newproxy(t)",
         "error: line 1: bad argument #1 to 'newproxy' (boolean or proxy expected)"},
        {"newproxy without a metatable", "o = newproxy(false)", "getmetatable(o)", "nil"},
        {"debug.setmetatable, fields set later",
         "o = newproxy() t = {} debug.setmetatable(o, t) t.__index = function() return 'late' end", "o.x", "late"},
        {"debug.setmetatable's answer, and nil", "o = newproxy(true)",
         "tostring(debug.setmetatable(o, nil)) .. tostring(getmetatable(o))", "truenil"},
        {"debug.setmetatable refusing", "o = newproxy(true)", "debug.setmetatable(o, 1)",
         "error: line 1: bad argument #2 to 'setmetatable' (nil or table expected)"},
        {"a table's metatable", "mt = {} t = setmetatable({}, mt)",
         "rawequal(getmetatable(t), mt) and rawequal(debug.getmetatable(t), mt)", "true"},
        {"a native metatable, seen as a copy", "f = io.tmpfile() mt = getmetatable(f) mt.write = nil",
         "rawequal(mt, debug.getmetatable(f)) and rawequal(mt.__index, mt) and f.write ~= nil", "true", "false"},
        {"__index raising at level 2", "o = Object{__index = function(_, k) error('no field ' .. k, 2) end}",
         "(function()\n return o.key end)()", "error: line 2: no field key"},
        {"__newindex raising at level 2", "o = Object{__newindex = function(_, k) error('read-only ' .. k, 2) end}",
         "(function()\n o.key = 1 end)()", "error: line 2: read-only key"},
        {"__call raising at level 2", "o = Object{__call = function() error('not callable', 2) end}",
         "(function()\n local v = o() return v end)()", "error: line 2: not callable"},
        {"__eq raising at level 2", "o = Object{__eq = function() error('unequal', 2) end} p = newproxy(o)",
         "(function()\n return o == p end)()", "error: line 2: unequal"},
        {"__lt raising at level 2",
         "local lt = function() error('unordered', 2) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "(function()\n return o < p end)()", "error: line 2: unordered"},
        {"__le through __lt raising at level 2",
         "local lt = function() error('unordered', 2) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "(function()\n return o <= p end)()", "error: line 2: unordered"},
        {"__le raising at level 2",
         "local le = function() error('unordered', 2) end o = Object{__le = le} p = Object{__le = le}",
         "(function()\n return o <= p end)()", "error: line 2: unordered"},
        {"arithmetic raising at level 2", "o = Object{__add = function() error('no sum', 2) end}",
         "(function()\n return 1 + o end)()", "error: line 2: no sum"},
        {"__unm raising at level 2", "o = Object{__unm = function() error('no negation', 2) end}",
         "(function()\n return -o end)()", "error: line 2: no negation"},
        {"__concat raising at level 2", "o = Object{__concat = function() error('no text', 2) end}",
         "(function()\n return o .. 'x' end)()", "error: line 2: no text"},
        {"__len raising at level 2", "o = Object{__len = function() error('no length', 2) end}",
         "(function()\n return #o end)()", "error: line 2: no length"},
        {"__tostring raising at level 2, where tostring is",
         "o = Object{__tostring = function() error('hidden', 2) end}", "(function()\n return tostring(o) end)()",
         "error: hidden"},
        {"a handler raising at level 1", "o = Object{__index = function(_, k) error('no field ' .. k) end}",
         "(function()\n return o.key end)()", "error: line 1: no field key"},
        {"a handler's helper raising at level 3",
         "o = Object{__index = function(_, k) local function check() error('no field ' .. k, 3) end check() end}",
         "(function()\n return o.key end)()", "error: line 2: no field key"},
        {"a level past the stack", "o = Object{__index = function(_, k) error('no field ' .. k, 9) end}",
         "(function()\n return o.key end)()", "error: no field key"},
        {"a level in a script's own functions", "function f() error('caller', 2) end", "(function()\n f() end)()",
         "error: line 2: caller"},
        {"an error object", "o = Object{__index = function() error({'object'}, 2) end}",
         "select(2, pcall(function() return o.key end))[1]", "object"},
        {"debug.getinfo(2) in a handler", "o = Object{__index = function() return debug.getinfo(2, 'S').what end}",
         "o.key", "C", "main"},
        {"debug.getinfo(2) in a __call handler",
         "o = Object{__call = function() return debug.getinfo(2, 'S').source end}", "o()", "=__call",
         "return tostring(o())"},
    };
    // All cases share one pair of states, so globals such as o, p and mt stay set until a later
    // script assigns them again.
    for (const Case& c : cases) {
        // The event name is printed with any failure, telling which case broke.
        SCOPED_TRACE(c.event);
        Do(c.script);
        EXPECT_EQ(Outcome(State(), c.expression), c.outcome);
        // m_Errors must stay empty after both the script and the evaluation in the guarded state.
        EXPECT_TRUE(m_Errors.empty()) << LastError();
        // The plain state must accept every script too; its error text is shown if it doesn't.
        ASSERT_EQ(luaL_dostring(m_Plain, c.script), 0) << lua_tostring(m_Plain, -1);
        // Without an override both states must give the same text; for the first case, key! from
        // each.
        EXPECT_EQ(Outcome(m_Plain, c.expression), c.lua ? c.lua : c.outcome) << "without the guard";
    }
}

// A userdata whose metatable holds it (a finalizer's upvalue, a field) is
// collected all the same, and its finalizer runs, as in Lua.
TEST_F(FinalizerGuardTest, AUserdataItsOwnMetatableHoldsIsCollected)
{
    // way names how the metatable was attached; script runs inside a do block.
    struct Case {
        const char* way;
        const char* script;
    };
    // Each script leaves the userdata reachable only from its own metatable, through a finalizer's
    // upvalue or a field, and its finalizer sets ran.
    const Case cases[] = {
        {"newproxy", "local p = newproxy(true) local q = p getmetatable(p).__gc = function() ran = rawequal(p, q) end"},
        {"newproxy sharing", "local p = newproxy(newproxy(true)) getmetatable(p).self = p"
                             " getmetatable(p).__gc = function(u) ran = rawequal(getmetatable(u).self, p) end"},
        {"debug.setmetatable", "local p = newproxy() debug.setmetatable(p, {__gc = function() ran = p ~= nil end})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The do block ends the locals' scope, leaving only the metatable referring to the
        // userdata; ran is reset so an earlier case's finalizer can't satisfy this one.
        Do(std::string("ran = false do ") + c.script + " end");
        // Two full collections run before ran is read.
        Do("collectgarbage() collectgarbage()");
        // ran is true only if the finalizer ran and still saw the userdata it captured.
        EXPECT_EQ(Eval("ran"), "true");
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
}

}  // namespace
