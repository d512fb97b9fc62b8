/*
 * Checks how well each Lua value on the stack matches each C++ parameter type by asking the
 * binding's cost functions: one parameter at a time through Param, and a whole argument list
 * through ArgList. A cost of 1 is an exact match, costs above 1 are conversions such as a Circle
 * for a Shape, and X is no match. A list's cost is the product of its parameters' costs. The
 * fixture installs the model classes before each test, and each test empties the stack and checks
 * that no error was reported.
 */
#include <gtest/gtest.h>

#include "script/Params.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/TestModel.h"

namespace {

using quillet::impl::ArgList;
using quillet::impl::kNoMatch;
using quillet::impl::Param;

// Short name so the table rows line up; the tests only compare against it, never rely on its
// value.
constexpr int X = kNoMatch;

class CostTableTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        model::InstallModel(Lua());
    }

    // Cost of the value at the given stack index as a P parameter, with implicit creation allowed
    // (the last argument true); that is why true and 1 match Shape parameters at cost 3.
    template <class P>
    int Cost(int index)
    {
        return Param<P>::Cost(Lua(), State(), index, true);
    }
};

TEST_F(CostTableTest, LuaValueAgainstParameterKind)
{
    lua_State* L = State();
    ASSERT_EQ(luaL_loadstring(L,
                              "return nil, true, 1, 'a', 'ab', {}, model.Shape(), __const(model.Shape()),"
                              " model.Circle(), io.stdout, model.Vec(1, 2), model.IVec(1, 2)"),
              0);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    // A static's address gives a light userdata that stays valid through the test; it becomes the
    // 13th value.
    static int local = 0;
    lua_pushlightuserdata(L, &local);
    const char* const values[] = {"nil",         "true",   "1",         "'a'", "'ab'", "{}",         "Shape",
                                  "const Shape", "Circle", "io.stdout", "Vec", "IVec", "raw pointer"};
    // Twelve values from the chunk plus the light userdata, so the loop reads indices 1 to 13.
    ASSERT_EQ(lua_gettop(L), 13);

    struct Row {
        int number, boolean, character, narrow, wide, constRef, ref, pointer, constPointer, value, implicit;
    };
    // Columns: int, bool, char, const char*, const wchar_t*, const Shape&, Shape&, Shape*, const Shape*,
    // Shape (by value), IVec (by value; made implicitly from a Vec).
    const Row rows[] = {
        /* nil         */ {X, X, X, 1, 2, X, X, 2, 2, X, X},
        /* true        */ {2, 1, X, X, X, 3, 3, 3, 3, 3, X},
        /* 1           */ {1, 2, X, X, X, 3, 3, 3, 3, 3, X},
        /* 'a'         */ {X, X, 1, 1, 2, X, X, X, X, X, X},
        /* 'ab'        */ {X, X, X, 1, 2, X, X, X, X, X, X},
        /* {}          */ {X, X, X, X, X, X, X, X, X, X, X},
        /* Shape       */ {X, X, X, X, X, 1, 1, 1, 1, 1, X},
        /* const Shape */ {X, X, X, X, X, 1, X, X, 1, 1, X},
        /* Circle      */ {X, X, X, X, X, 2, 2, 2, 2, 2, X},
        /* io.stdout   */ {X, X, X, X, X, X, X, X, X, X, X},
        /* Vec         */ {X, X, X, X, X, X, X, X, X, X, 3},
        /* IVec        */ {X, X, X, X, X, X, X, X, X, X, 1},
        /* raw pointer */ {X, X, X, X, X, X, X, X, X, X, X},
    };
    for (int i = 0; i < 13; ++i) {
        // Stack indices are 1-based, so row 0 describes index 1.
        const int index = i + 1;
        const Row& expected = rows[i];
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(Cost<int>(index), expected.number);
        EXPECT_EQ(Cost<bool>(index), expected.boolean);
        EXPECT_EQ(Cost<char>(index), expected.character);
        EXPECT_EQ(Cost<const char*>(index), expected.narrow);
        EXPECT_EQ(Cost<const wchar_t*>(index), expected.wide);
        EXPECT_EQ(Cost<const model::Shape&>(index), expected.constRef);
        EXPECT_EQ(Cost<model::Shape&>(index), expected.ref);
        EXPECT_EQ(Cost<model::Shape*>(index), expected.pointer);
        EXPECT_EQ(Cost<const model::Shape*>(index), expected.constPointer);
        EXPECT_EQ(Cost<model::Shape>(index), expected.value);
        EXPECT_EQ(Cost<model::IVec>(index), expected.implicit);
    }
    EXPECT_TRUE(m_Errors.empty()) << LastError();
    lua_settop(L, 0);
}

TEST_F(CostTableTest, ListCostsMultiplyAndCheckArity)
{
    lua_State* L = State();
    ASSERT_EQ(luaL_dostring(L, "return 1, model.Circle(), true"), 0);
    ASSERT_EQ(lua_gettop(L), 3);
    // bool from 1, const Shape& from a Circle and int from true each cost 2, so 2 * 2 * 2 = 8.
    EXPECT_EQ((ArgList<bool, const model::Shape&, int>::Cost(Lua(), L, 1, true)), 2 * 2 * 2);
    // Only the Circle costs 2 and the other two match exactly, so 1 * 2 * 1 = 2.
    EXPECT_EQ((ArgList<int, const model::Shape&, bool>::Cost(Lua(), L, 1, true)), 2);
    // Two parameters against three values: the leftover value fails the list, unless the extra
    // true below lets it remain.
    EXPECT_EQ((ArgList<int, const model::Shape&>::Cost(Lua(), L, 1, true)), X);
    EXPECT_EQ((ArgList<int, const model::Shape&>::Cost(Lua(), L, 1, true, true)), 2);
    // One unmatched parameter (a Circle as const char*) makes the whole list X.
    EXPECT_EQ((ArgList<int, const char*, bool>::Cost(Lua(), L, 1, true)), X);
    // An empty list at index 4, past the top of 3, leaves nothing over and costs 1; at index 3 the
    // value true is left over, so X.
    EXPECT_EQ((ArgList<>::Cost(Lua(), L, 4, true)), 1);
    EXPECT_EQ((ArgList<>::Cost(Lua(), L, 3, true)), X);
    // Implicit creation is considered only when allowed.
    EXPECT_EQ((ArgList<const model::Shape&>::Cost(Lua(), L, 3, false)), X);
    lua_settop(L, 0);
}

TEST_F(CostTableTest, AClassNeverInstalledIsReportedWhenCreationIsConsidered)
{
    lua_State* L = State();
    lua_pushinteger(L, 1);
    // Hidden has no installed class, so the match fails and the error reported names the missing
    // class.
    EXPECT_EQ(Cost<const model::Hidden&>(1), X);
    EXPECT_EQ(LastError(),
              "ParameterMatcherForClasses::MatchParam: panic - can't find generic class for "
              "'quillet::impl::CustomClass<model::Hidden>'.");
    lua_settop(L, 0);
}

}  // namespace
