#include <gtest/gtest.h>

#include <string>

#include "tests/script/ScriptFixture.h"

namespace {

class FinalizerGuardTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // A userdata whose metatable holds the handlers given, and that metatable.
        Do("function Object(handlers) local o = newproxy(true) local mt = getmetatable(o)"
           " for k, v in pairs(handlers) do mt[k] = v end return o, mt end");
    }
    // The value of the expression, or "error: " and the error's text without its place.
    std::string Outcome(const std::string& expression)
    {
        const std::string value = Eval(expression);
        if (value.rfind("<error>", 0) != 0) return value;
        const size_t place = value.find("]:1: ");
        return "error: " + value.substr(place == std::string::npos ? 7 : place + 5);
    }
};

// A userdata a script gave a metatable answers every event as Lua 5.1 does,
// through the table the script holds, whatever it holds at that moment.
TEST_F(FinalizerGuardTest, EveryEventIsAnsweredAsLuaDoes)
{
    struct Case {
        const char* event;
        const char* script;
        const char* expression;
        const char* outcome;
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
        {"no __index", "o = Object{}", "o.key", "error: attempt to index a userdata value"},
        {"__newindex function", "o = Object{__newindex = function(self, k, v) written = k .. '=' .. v end}",
         "(function() o.a = 1 return written end)()", "a=1"},
        {"__newindex table", "store = {} o = Object{__newindex = store}", "(function() o.a = 2 return store.a end)()",
         "2"},
        {"no __newindex", "o = Object{}", "(function() o.a = 2 end)()", "error: attempt to index a userdata value"},
        {"__call with every argument and result",
         "o = Object{__call = function(self, a, b) return rawequal(self, o), a + b, 'more' end}",
         "select('#', o(1, 2)) .. ' ' .. select(2, o(1, 2))", "3 3"},
        {"__call that yields", "o = Object{__call = function(self, v) return coroutine.yield(v) end}",
         "coroutine.wrap(function() return o('yielded') end)()", "yielded"},
        {"__call not a function", "o = Object{__call = setmetatable({}, {__call = print})}", "o()",
         "error: attempt to call a userdata value"},
        {"__eq in one metatable", "o = Object{__eq = function() return 1 end} p = newproxy(o)", "o == p", "true"},
        {"__eq shared by two metatables", "local f = function() return 'yes' end o = Object{__eq = f} p = Object{__eq = f}",
         "o == p", "true"},
        {"__eq that differ", "o = Object{__eq = function() return true end} p = Object{__eq = function() return true end}",
         "o == p", "false"},
        {"__lt", "local lt = function(a) return rawequal(a, o) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "tostring(o < p) .. tostring(p < o)", "truefalse"},
        {"__le through __lt", "local lt = function(a) return rawequal(a, o) end o = Object{__lt = lt} p = Object{__lt = lt}",
         "tostring(o <= p) .. tostring(p <= o)", "truefalse"},
        {"__le", "local le = function() return 'x' end o = Object{__le = le} p = Object{__le = le}", "o <= p", "true"},
        {"no shared order", "o = Object{__lt = function() end} p = Object{__lt = function() end}", "o < p",
         "error: attempt to compare two userdata values"},
        {"__concat either side", "o = Object{__concat = function(a, b) return type(a) .. '..' .. type(b) end}",
         "(o .. 'x') .. ' ' .. ('x' .. o)", "userdata..string string..userdata"},
        {"no __concat", "o = Object{}", "'x' .. o", "error: attempt to concatenate a userdata value"},
        {"__unm", "o = Object{__unm = function(a, b) return rawequal(a, b) end}", "-o", "true"},
        {"arithmetic from the first operand, else the second",
         "o = Object{__add = function() return 'o' end} p = Object{__add = function() return 'p' end} q = Object{}",
         "(o + p) .. (p + o) .. (q + p) .. (1 + o)", "oppo"},
        {"every arithmetic event",
         "o = Object{__sub = function() return 'sub' end, __mul = function() return 'mul' end,"
         " __div = function() return 'div' end, __mod = function() return 'mod' end,"
         " __pow = function() return 'pow' end}",
         "(o - 1) .. (o * 1) .. (o / 1) .. (o % 1) .. (o ^ 1)", "submuldivmodpow"},
        {"no arithmetic", "o = Object{}", "'1' + o", "error: attempt to perform arithmetic on a userdata value"},
        {"__len", "o = Object{__len = function(a, b) return select('#', a, b) .. tostring(b) end}", "#o", "2nil"},
        {"no __len", "o = Object{}", "#o", "error: attempt to get length of a userdata value"},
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
         "error: bad argument #1 to 'newproxy' (boolean or proxy expected)"},
        {"newproxy without a metatable", "o = newproxy(false)", "getmetatable(o)", "nil"},
        {"debug.setmetatable, fields set later",
         "o = newproxy() t = {} debug.setmetatable(o, t) t.__index = function() return 'late' end", "o.x", "late"},
        {"debug.setmetatable's answer, and nil", "o = newproxy(true)",
         "tostring(debug.setmetatable(o, nil)) .. tostring(getmetatable(o))", "truenil"},
        {"debug.setmetatable refusing", "o = newproxy(true)", "debug.setmetatable(o, 1)",
         "error: bad argument #2 to 'setmetatable' (nil or table expected)"},
        {"a table's metatable", "mt = {} t = setmetatable({}, mt)",
         "rawequal(getmetatable(t), mt) and rawequal(debug.getmetatable(t), mt)", "true"},
        {"a native metatable, seen as a copy", "f = io.tmpfile() mt = getmetatable(f) mt.write = nil",
         "rawequal(mt, debug.getmetatable(f)) and rawequal(mt.__index, mt) and f.write ~= nil", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Do(c.script);
        EXPECT_EQ(Outcome(c.expression), c.outcome);
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
}

// A userdata whose metatable holds it (a finalizer's upvalue, a field) is
// collected all the same, and its finalizer runs, as in Lua.
TEST_F(FinalizerGuardTest, AUserdataItsOwnMetatableHoldsIsCollected)
{
    struct Case {
        const char* way;
        const char* script;
    };
    const Case cases[] = {
        {"newproxy", "local p = newproxy(true) local q = p getmetatable(p).__gc = function() ran = rawequal(p, q) end"},
        {"newproxy sharing", "local p = newproxy(newproxy(true)) getmetatable(p).self = p"
                             " getmetatable(p).__gc = function(u) ran = rawequal(getmetatable(u).self, p) end"},
        {"debug.setmetatable", "local p = newproxy() debug.setmetatable(p, {__gc = function() ran = p ~= nil end})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        Do(std::string("ran = false do ") + c.script + " end");
        Do("collectgarbage() collectgarbage()");
        EXPECT_EQ(Eval("ran"), "true");
        EXPECT_TRUE(m_Errors.empty()) << LastError();
    }
}

}  // namespace
