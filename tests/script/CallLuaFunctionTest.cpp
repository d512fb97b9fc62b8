/*
 * Tests calling a Lua function named by a dotted path with C++ arguments, converting its result,
 * and reporting failures, together with HasFunction, CallLuaFunctionSeeing and FindLuaFunction.
 * The first fixture defines quest.inner.Join, which stores each argument's text and Lua type in
 * the global joined, plus Nothing, Value, Fail and a global that is not a function; the second
 * installs the test model and defines functions that describe, keep or return bound objects. Tests
 * check that every failure yields the default result with exactly one reported message, and that
 * the stack top is as before after each call.
 */
#include <gtest/gtest.h>

#include "script/FindLuaFunction.h"
#include "script/StdTypesRegistration.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

class CallLuaFunctionTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // select('#', ...) counts trailing nils, so two null pointers give "nil:nil,nil:nil". Fail
        // raises its argument at level 0, so the message carries no position prefix.
        Do("quest = { inner = {} }"
           " function quest.inner.Join(...)"
           "   local parts = {}"
           "   for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) .. ':' .. type((select(i, ...))) "
           "end"
           "   joined = table.concat(parts, ',')"
           "   return true"
           " end"
           " function Nothing() end"
           " function Value(v) return v end"
           " function Fail(v) error(v, 0) end"
           " notAFunction = 5");
    }
};

// Without std.wstring installed a wide text arrives as Lua text.
TEST_F(CallLuaFunctionTest, ArgumentsOfEveryKind)
{
    const std::string text = "narrow";
    const std::wstring wide = L"w\u00e9";
    EXPECT_TRUE(Lua().CallLuaFunction<bool>("quest.inner.Join", 1, 2.5, true, "c", text, L"wide", wide, L'\u00e9',
                                            nullptr, static_cast<const char*>(nullptr)));
    EXPECT_EQ(Eval("joined"),
              "1:number,2.5:number,true:boolean,c:string,narrow:string,wide:string,w\xc3\xa9:string,\xc3\xa9:string,"
              "nil:nil,nil:nil");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// With std.wstring installed a wide text arrives as a copy Lua owns; scripts
// read it with tostring. Texts given as character pointers stay Lua texts.
TEST_F(CallLuaFunctionTest, AWideStringArrivesAsAStdWstringWhereTheClassIsInstalled)
{
    // Once the std types are registered, std::wstring arguments become userdata, even an empty
    // one, while a wide character pointer such as L"text" stays a Lua string.
    vorn::lua::RegisterStdTypesForLua(Lua());
    Do("function Keep(action) kept = action typeex = __get_typeex(action) return true end");
    std::wstring action = L"pr\u00e9ssed";
    EXPECT_TRUE(Lua().CallLuaFunction<bool>("quest.inner.Join", action, L"text", std::wstring()));
    EXPECT_EQ(Eval("joined"), "pr\xc3\xa9ssed:userdata,text:string,:userdata");
    EXPECT_TRUE(Lua().CallLuaFunction<bool>("Keep", action));
    action = L"changed";
    // The native string is changed before collecting, yet kept keeps the old text and reports
    // "owned", so Lua holds its own copy.
    Do("collectgarbage() collectgarbage()");
    EXPECT_EQ(Eval("typeex"), "std.wstring owned");
    EXPECT_EQ(Eval("kept"), "pr\xc3\xa9ssed");
    EXPECT_EQ(Eval("kept == 'pr\xc3\xa9ssed'"), "false");  // an object, compared by tostring only
    EXPECT_EQ(Eval("tostring(kept) == 'pr\xc3\xa9ssed'"), "true");
    // append works on Lua's copy only; action keeps "changed".
    Do("kept.append('!')");
    EXPECT_EQ(Eval("kept"), "pr\xc3\xa9ssed!");
    EXPECT_EQ(action, L"changed");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(CallLuaFunctionTest, ResultsAreConverted)
{
    const int top = lua_gettop(State());
    Lua().CallLuaFunction("Nothing");
    // Results become int by truncating toward zero: 2.7 gives 2, -2.7 gives -2, and true gives 1.
    // For bool, 3 gives true and 0.5 gives false.
    EXPECT_EQ(Lua().CallLuaFunction<int>("Value", 2.7), 2);
    EXPECT_EQ(Lua().CallLuaFunction<int>("Value", -2.7), -2);
    EXPECT_EQ(Lua().CallLuaFunction<int>("Value", true), 1);
    EXPECT_TRUE(Lua().CallLuaFunction<bool>("Value", 3));
    EXPECT_FALSE(Lua().CallLuaFunction<bool>("Value", 0.5));
    EXPECT_EQ(Lua().CallLuaFunction<std::string>("Value", "text"), "text");
    // A number result is read as its text, so 12 gives "12".
    EXPECT_EQ(Lua().CallLuaFunction<std::string>("Value", 12), "12");
    EXPECT_EQ(Lua().CallLuaFunction<double>("Value", 0.25), 0.25);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    EXPECT_EQ(lua_gettop(State()), top);
}

TEST_F(CallLuaFunctionTest, FailuresAreReportedOnceWithTheDefaultResult)
{
    struct Case {
        std::function<bool()> call;  // true when the default came back
        const char* error;
    };
    // Missing paths, or a path through a value that is not a table, fail during lookup; a number
    // at the full path is found but Lua's call error is reported. An empty or non-convertible
    // result gives the conversion message. Error texts pass through verbatim, so "100% %s" is not
    // treated as a format; a number error object gives its text, while other non-string objects
    // give Lua's "(error object is a ... value)".
    const Case cases[] = {
        {[&] { return !Lua().CallLuaFunction<bool>("quest.missing.Join"); },
         "CallLuaFunction: error - can't find function quest.missing.Join."},
        {[&] { return !Lua().CallLuaFunction<bool>("Missing"); },
         "CallLuaFunction: error - can't find function Missing."},
        {[&] { return !Lua().CallLuaFunction<bool>("notAFunction.x"); },
         "CallLuaFunction: error - can't find function notAFunction.x."},
        {[&] { return !Lua().CallLuaFunction<bool>("notAFunction"); }, "attempt to call a number value"},
        {[&] { return !Lua().CallLuaFunction<bool>("Nothing"); },
         "CallLuaFunction: return value can't be converted to desired type."},
        {[&] { return Lua().CallLuaFunction<int>("Value", "seven") == 0; },
         "CallLuaFunction: return value can't be converted to desired type."},
        {[&] { return !Lua().CallLuaFunction<bool>("Fail", "100% %s"); }, "100% %s"},
        {[&] { return !Lua().CallLuaFunction<bool>("Fail", true); }, "(error object is a boolean value)"},
        {[&] {
             // The call without a result type gives nothing to compare, so only the reported error
             // is checked.
             Lua().CallLuaFunction("Fail", 5);
             return true;
         },
         "5"},
        {[&] { return Lua().CallLuaFunction<std::string>("Fail", nullptr).empty(); }, "(error object is a nil value)"},
    };
    const int top = lua_gettop(State());
    for (const Case& c : cases) {
        // Cleared per case so each case must report exactly one message.
        m_Errors.clear();
        EXPECT_TRUE(c.call()) << c.error;
        EXPECT_EQ(m_Errors, std::vector<std::string>{c.error});
        EXPECT_EQ(lua_gettop(State()), top) << c.error;
    }
}

TEST_F(CallLuaFunctionTest, MetamethodErrorsOnThePathAreReported)
{
    // An __index that raises makes the path lookup fail; its message is reported as is and nothing
    // is left on the stack.
    Do("trap = setmetatable({}, { __index = function() error('no entry', 0) end })");
    EXPECT_FALSE(Lua().CallLuaFunction<bool>("trap.Run"));
    EXPECT_EQ(LastError(), "no entry");
    EXPECT_EQ(lua_gettop(State()), 0);
}

TEST_F(CallLuaFunctionTest, FindLuaFunctionLeavesOnlyWhatItFound)
{
    lua_State* L = State();
    // A sentinel value at the bottom shows that failed lookups leave the stack as they found it.
    lua_pushinteger(L, 99);
    EXPECT_FALSE(quillet::FindLuaFunction(L, "quest.missing.Join", LUA_GLOBALSINDEX));
    // Without a start index the lookup fails the same way as with LUA_GLOBALSINDEX.
    EXPECT_FALSE(quillet::FindLuaFunction(L, std::string("Missing")));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(quillet::FindLuaFunction(L, "quest.inner.Join", LUA_GLOBALSINDEX));
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_pop(L, 1);
    // Any value counts as found; the start table may be given by a relative index.
    lua_getglobal(L, "quest");
    // Index -1 is the quest table just pushed; the found value stays on top, leaving 99, quest and
    // inner for a top of 3.
    EXPECT_TRUE(quillet::FindLuaFunction(L, "inner", -1));
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE);
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);
}

// Whether the name still leads to a value right after a call, as told
// without running a script: never "seen" where HasFunction would say no, and
// not seen where only a metamethod could tell.
TEST_F(CallLuaFunctionTest, ACallTellsWhetherItsNameWasSeenStillThere)
{
    Do("keep = {}"
       " function keep.Stay() return false end"
       " function keep.Leave() keep.Leave = nil return false end"
       " function keep.Empty() keep = {} return false end"
       " function keep.Fails() error('failed', 0) end"
       " function Global() return false end"
       " proxy = setmetatable({}, { __index = { Run = function() return false end } })");
    struct Case {
        const char* name;
        bool seen, found;
        size_t errors;
    };
    // keep.Fails raises but its name still stands, so it is seen with one error; keep.Leave and
    // keep.Empty remove their own name during the call; proxy.Run is found by HasFunction only
    // through __index, so it counts as not seen.
    const Case cases[] = {
        {"keep.Stay", true, true, 0},   {"Global", true, true, 0},        {"keep.Fails", true, true, 1},
        {"keep.Leave", false, false, 0}, {"keep.Empty", false, false, 0}, {"keep.Missing", false, false, 1},
        {"proxy.Run", false, true, 0},
    };
    const int top = lua_gettop(State());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Errors.clear();
        // Starts opposite to the expected value, so a call that never writes seen fails the check.
        bool seen = !c.seen;
        // Every function here returns false or raises, so each call gives false.
        EXPECT_FALSE(Lua().CallLuaFunctionSeeing<bool>(c.name, seen));
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(Lua().HasFunction(c.name), c.found);
        EXPECT_EQ(m_Errors.size(), c.errors);
        EXPECT_EQ(lua_gettop(State()), top);
    }
}

// A name of many parts is looked up, called and seen again within the stack
// Lua gives a native function.
TEST_F(CallLuaFunctionTest, ANameOfManyPartsIsFound)
{
    // The name has 101 parts: "deep", 99 times "n", then "F"; the final top of 0 shows every table
    // along the path was popped.
    Do("deep = {} local t = deep for i = 1, 99 do t.n = {} t = t.n end function t.F() return 7 end");
    std::string name = "deep";
    for (int i = 0; i < 99; ++i) name += ".n";
    name += ".F";
    EXPECT_EQ(Lua().CallLuaFunction<int>(name), 7);
    bool seen = false;
    EXPECT_EQ(Lua().CallLuaFunctionSeeing<int>(name, seen), 7);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(Lua().HasFunction(name));
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    EXPECT_EQ(lua_gettop(State()), 0);
}

class CallWithObjectsTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
        // Describe builds "id,x,type of shape,type of vec,n,flag", using 'none' for a missing
        // shape, and returns flag.
        Do("function Describe(shape, vec, n, flag)"
           "  described = (shape and shape.GetId() or 'none') .. ',' .. vec.x .. ',' .. __get_typeex(shape) .. ','"
           "    .. __get_typeex(vec) .. ',' .. n .. ',' .. tostring(flag)"
           "  return flag end"
           " function Keep(shape) kept = shape end"
           " function MakeVec(x) return model.Vec(x, x + 1) end"
           " function MakeShape(id) return model.Shape(id) end"
           " holder = model.Shape(9)");
    }
};

TEST_F(CallWithObjectsTest, ObjectAndValueArguments)
{
    model::Shape shape(3);
    const model::Shape constant(4);
    const int vecs = model::Vec::alive;
    // A pointer to a non-const Shape is typed "model.Shape", a pointer to const "model.Shape
    // const", and a null pointer arrives as nil; a Vec passed by value arrives as a copy marked
    // "owned".
    EXPECT_TRUE(Lua().CallLuaFunction<bool>("Describe", &shape, model::Vec(5, 6), 7, true));
    EXPECT_EQ(Eval("described"), "3,5,model.Shape,model.Vec owned,7,true");
    EXPECT_FALSE(Lua().CallLuaFunction<bool>("Describe", &constant, model::Vec(1, 1), 2, false));
    EXPECT_EQ(Eval("described"), "4,1,model.Shape const,model.Vec owned,2,false");
    EXPECT_FALSE(
        Lua().CallLuaFunction<bool>("Describe", static_cast<model::Shape*>(nullptr), model::Vec(1, 1), 2, false));
    EXPECT_EQ(Eval("described"), "none,1,nil,model.Vec owned,2,false");
    Do("collectgarbage() collectgarbage()");
    // After collection the live Vec count is back to where it started, so Lua deleted the copies
    // it owned.
    EXPECT_EQ(model::Vec::alive, vecs);  // the copies belonged to Lua
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // The object passed by pointer is not deleted by Lua.
    Lua().CallLuaFunction("Keep", &shape);
    Do("kept = nil collectgarbage()");
    EXPECT_EQ(shape.GetId(), 3);
}

TEST_F(CallWithObjectsTest, ValueAndObjectResults)
{
    const model::Vec vec = Lua().CallLuaFunction<model::Vec>("MakeVec", 2);
    EXPECT_EQ(vec.y, 3);
    // The returned pointer belongs to an object Lua made, valid until Lua collects it.
    EXPECT_EQ(Lua().CallLuaFunction<model::Shape*>("MakeShape", 4)->GetId(), 4);  // alive until collected
    // A Shape result cannot become a Vec, so a default Vec with x 0 comes back with the conversion
    // error.
    EXPECT_EQ(Lua().CallLuaFunction<model::Vec>("MakeShape", 4).x, 0);
    EXPECT_EQ(LastError(), "CallLuaFunction: return value can't be converted to desired type.");
}

TEST_F(CallWithObjectsTest, APathThroughABoundObject)
{
    // The path may end in a bound object's method; holder.GetId returns the id 9 given when holder
    // was made.
    EXPECT_EQ(Lua().CallLuaFunction<int>("holder.GetId"), 9);
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    // A missing member reports twice, first from the object's index metamethod and then from
    // CallLuaFunction, and the int default 0 comes back.
    EXPECT_EQ(Lua().CallLuaFunction<int>("holder.Missing"), 0);
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"MetaOperatorIndex: error - unknown symbol Missing.\n",
                                                      "CallLuaFunction: error - can't find function holder.Missing."}));
}

}  // namespace
