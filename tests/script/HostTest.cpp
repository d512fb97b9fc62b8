/*
 * Tests the Lua host's memory limit. The host's reported use must always equal Lua's own count.
 * Growing past the limit must raise Lua's usual memory error and leave the state usable. A limit
 * of zero must let the state grow freely. Binding calls must work under a limit and drop their
 * temporaries when an allocation fails inside them. SetUp registers the std types and a `t.Twice`
 * function, so chunks can allocate through the binding.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "script/StdTypesRegistration.h"
#include "tests/script/ScriptFixture.h"

namespace {

constexpr size_t kMegabyte = 1u << 20;

class HostMemoryLimitTest : public vorn::test::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        vorn::lua::RegisterStdTypesForLua(Lua());
        Lua().Install(quillet::Namespace("t").AddFunction(quillet::Function(
            "Twice", +[](int v) { return 2 * v; })));
        ASSERT_TRUE(m_Errors.empty()) << LastError();
    }

    // The bytes Lua itself counts for the state.
    size_t LuaCount()
    {
        // `LUA_GCCOUNT` gives whole kilobytes and `LUA_GCCOUNTB` the remaining bytes: 35 and 300
        // give 35 * 1024 + 300 = 36140.
        return static_cast<size_t>(lua_gc(State(), LUA_GCCOUNT, 0)) * 1024 +
               static_cast<size_t>(lua_gc(State(), LUA_GCCOUNTB, 0));
    }

    // The limit is set relative to current use, so a test does not depend on how much the fixture
    // has already allocated.
    void LimitToUsePlus(size_t bytes) { Lua().SetMemoryLimit(Lua().GetMemoryUse() + bytes); }
};

// It asks for up to 1e7 strings of about 70 bytes each, far beyond any budget set here, so the
// chunk is sure to hit the limit.
const char* const kGreedyChunk = "local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 64) .. i end";

TEST_F(HostMemoryLimitTest, UseFollowsLuasOwnCount)
{
    // Zero is the initial value; the lifting test shows that it imposes no limit.
    EXPECT_EQ(Lua().GetMemoryLimit(), 0u);
    EXPECT_EQ(Lua().GetMemoryUse(), LuaCount());
    Do("t = {} for i = 1, 1000 do t[i] = std.string('x' .. i) end");
    EXPECT_EQ(Lua().GetMemoryUse(), LuaCount());
    Do("t = nil collectgarbage()");
    EXPECT_EQ(Lua().GetMemoryUse(), LuaCount());
}

TEST_F(HostMemoryLimitTest, GrowthPastTheLimitRaisesTheMemoryErrorAndTheStateGoesOn)
{
    LimitToUsePlus(kMegabyte);
    EXPECT_FALSE(Lua().Run(std::string(kGreedyChunk)));
    EXPECT_NE(LastError().find("not enough memory"), std::string::npos) << LastError();
    // After the failure, use stays within the limit and still matches Lua's count.
    EXPECT_LE(Lua().GetMemoryUse(), Lua().GetMemoryLimit());
    EXPECT_EQ(Lua().GetMemoryUse(), LuaCount());
    TakeErrors();

    // A 4 MiB string cannot fit a 1 MiB budget, and the failure surfaces inside `pcall` as Lua's
    // standard message.
    Do("ok, message = pcall(string.rep, 'x', 4 * 1024 * 1024)");
    EXPECT_EQ(Eval("ok"), "false");
    EXPECT_EQ(Eval("message"), "not enough memory");
    Do("collectgarbage() n = 1 + 1 s = std.string('after')");
    EXPECT_EQ(Eval("n"), "2");
    EXPECT_EQ(Eval("s.c_str()"), "after");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

TEST_F(HostMemoryLimitTest, LiftingTheLimitLetsTheStateGrowAgain)
{
    LimitToUsePlus(kMegabyte);
    EXPECT_FALSE(Lua().Run("big = string.rep('x', 2 * 1024 * 1024)"));
    TakeErrors();
    // Setting the limit back to zero lets the same 2 MiB allocation succeed.
    Lua().SetMemoryLimit(0);
    Do("big = string.rep('x', 2 * 1024 * 1024)");
    EXPECT_EQ(Eval("#big"), "2097152");
}

// The binding finds its host while a limit is in force.
TEST_F(HostMemoryLimitTest, BindingCallsWorkUnderALimit)
{
    LimitToUsePlus(16 * kMegabyte);
    EXPECT_EQ(quillet::CHost::GetHost(State()), &Lua());
    EXPECT_EQ(Eval("type(std.string('x'))"), "userdata");
    EXPECT_EQ(Eval("std.string('bound').c_str()"), "bound");
    EXPECT_EQ(Eval("t.Twice(21)"), "42");
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

// Binding calls made until memory runs out: whichever allocation fails, the
// call's temporaries go and the state goes on.
TEST_F(HostMemoryLimitTest, MemoryErrorsInsideBindingCallsLeaveTheStateUsable)
{
    // The budget is counted from current use, so the loop of binding allocations reaches it after
    // at most a few thousand strings.
    LimitToUsePlus(kMegabyte);
    // Nothing is made between the calls, so that the memory error comes
    // inside one of them whatever the collector's pace.
    Do("local keep, ok, message = {} "
       "local function add() keep[#keep + 1] = std.string(('x'):rep(100) .. #keep) end "
       "for i = 1, 1e6 do ok, message = pcall(add) if not ok then break end end "
       "keep = nil collectgarbage() failure = message");
    EXPECT_EQ(Eval("failure"), "not enough memory");
    // No implicit holders remain after the failed call, so its temporaries were released.
    EXPECT_EQ(Lua().GetImplicitHolderCount(), 0u);
    Do("s = std.string('after')");
    EXPECT_EQ(Eval("s.c_str()"), "after");
    EXPECT_EQ(Eval("t.Twice(4)"), "8");
    EXPECT_EQ(Lua().GetMemoryUse(), LuaCount());
    EXPECT_TRUE(m_Errors.empty()) << LastError();
}

}  // namespace
