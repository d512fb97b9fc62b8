// The cost of crossing the binding, against the raw Lua C API in the same
// run: every case but the last is a Lua loop calling into native code; the
// floor is a raw lua_CFunction add(a, b) called the same way.
//
// Timed in rounds by this thread's processor time: each round runs every case
// once, in a shuffled order, for about two milliseconds, and each ratio is the
// median of the rounds' ratios. A case and the floor it is held against are
// then a few milliseconds apart: a spell in which the machine runs slower
// (a busy neighbour on the same core) falls on both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LifeToken.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "script/StdTypesRegistration.h"

namespace {

constexpr int kLoop = 1000;
const int kRounds = vorn::bench::Size(101, 1);
// About how long each case runs in a round.
constexpr double kCaseMs = 2;

struct Point {
    Point() = default;
    Point(double px, double py) : x(px), y(py) {}
    Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    double Sum(double a, double b) const { return x + a + b; }
    double x = 0;
    double y = 0;
};

// The same method on an object native code owns: its record does not own it
// and checks the object's life token at every call.
struct Watched : vorn::misc::CLifeToken {
    double Sum(double a, double b) const { return x + a + b; }
    double x = 1;
};

int RawAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

double Add(double a, double b)
{
    return a + b;
}
double Over(double a)
{
    return a;
}
double Over(const char* text)
{
    return text ? 1 : 0;
}
double Over(bool b)
{
    return b ? 1 : 0;
}
double Over(const Point& p)
{
    return p.x;
}
double TakeWide(const std::wstring& text)
{
    return static_cast<double>(text.size());
}

// One state with the benchmark's classes and functions and the loops below,
// each a function of the number of passes.
class Bench {
public:
    Bench() : m_Lua(L"", false)
    {
        vorn::lua::CLua::SetErrorSink([this](const std::string& text) { m_Errors.push_back(text); });
        vorn::lua::RegisterStdTypesForLua(m_Lua);
        quillet::Namespace batch("bench");
        batch.AddClass(quillet::Class<Point>("Point")
                           .Constructor<>()
                           .Constructor<double, double>()
                           .Method("M", &Point::Sum)
                           .Member("x", &Point::x)
                           .Member("y", &Point::y)
                           .Operator(quillet::OpAdd, &Point::operator+));
        batch.AddClass(quillet::Class<Watched>("Watched").Method("M", &Watched::Sum));
        batch.AddConstant(quillet::Constant("watched", &m_Watched));
        batch.AddFunction(quillet::Function("Add", &Add))
            .AddFunction(quillet::Function("Over", quillet::Overload<double(double)>(&Over)))
            .AddFunction(quillet::Function("Over", quillet::Overload<double(const char*)>(&Over)))
            .AddFunction(quillet::Function("Over", quillet::Overload<double(bool)>(&Over)))
            .AddFunction(quillet::Function("Over", quillet::Overload<double(const Point&)>(&Over)))
            .AddFunction(quillet::Function("TakeWide", &TakeWide));
        m_Lua.Install(batch);
        lua_pushcfunction(L(), &RawAdd);
        lua_setfield(L(), LUA_GLOBALSINDEX, "raw_add");
        m_Lua.Run(std::string(R"(
            obj = bench.Point(1, 2)
            function bench_target(a, b) return a + b end
            function raw_loop(n) local add = raw_add for i = 1, n do add(i, 2) end end
            function function_loop(n) local add = bench.Add for i = 1, n do add(i, 2) end end
            function method_loop(n) local o = obj for i = 1, n do o.M(i, 2) end end
            function hoisted_loop(n) local m = obj.M for i = 1, n do m(i, 2) end end
            function overload_loop(n)
                local f, p = bench.Over, obj
                for i = 1, n do f(i) f("text") f(true) f(p) end
            end
            function construct_loop(n)
                local Point = bench.Point
                for i = 1, n do local p = Point(i, 2) end
                collectgarbage()
            end
            function operator_loop(n)
                local a, b = bench.Point(1, 2), bench.Point(3, 4)
                for i = 1, n do local c = a + b end
                collectgarbage()
            end
            function wide_loop(n) local f = bench.TakeWide for i = 1, n do f("hello, world") end end
            function member_loop(n) local o = obj for i = 1, n do o.x = o.x + 1 end end
            function watched_method_loop(n) local o = bench.watched for i = 1, n do o.M(i, 2) end end
            function watched_hoisted_loop(n) local m = bench.watched.M for i = 1, n do m(i, 2) end end
        )"));
        lua_gc(L(), LUA_GCCOLLECT, 0);
    }

    // Runs the loop function of that name passes times with kLoop passes of
    // its own; false once a call failed or the binding reported an error.
    bool RunLoop(const char* loop, int passes)
    {
        lua_State* L = this->L();
        for (int pass = 0; pass < passes && m_Errors.empty(); ++pass) {
            lua_getfield(L, LUA_GLOBALSINDEX, loop);
            lua_pushinteger(L, kLoop);
            if (lua_pcall(L, 1, 0, 0) != 0) {
                m_Errors.push_back(std::string(loop) + ": " + lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
        return m_Errors.empty();
    }

    // kLoop calls of a Lua function from native code a pass: through
    // CallLuaFunction, or the raw lua_getfield and lua_pcall.
    bool CallFromNative(int passes)
    {
        for (int i = 0; i < passes * kLoop; ++i) Sink(m_Lua.CallLuaFunction<double>("bench_target", i, 2));
        return m_Errors.empty();
    }
    bool RawCallFromNative(int passes)
    {
        lua_State* L = this->L();
        for (int i = 0; i < passes * kLoop; ++i) {
            lua_getfield(L, LUA_GLOBALSINDEX, "bench_target");
            lua_pushnumber(L, i);
            lua_pushnumber(L, 2);
            if (lua_pcall(L, 2, 1, 0) != 0) {
                m_Errors.push_back(std::string("bench_target: ") + lua_tostring(L, -1));
                lua_pop(L, 1);
                return false;
            }
            Sink(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return true;
    }

    const std::vector<std::string>& Errors() const { return m_Errors; }

private:
    lua_State* L() { return m_Lua.GetLuaState(); }
    static void Sink(double value) { benchmark::DoNotOptimize(value); }

    Watched m_Watched;
    vorn::lua::CLua m_Lua;
    std::vector<std::string> m_Errors;
};

struct Case {
    const char* label;
    double target;     // largest ratio to the floor allowed; 0: none
    int callsPerPass;  // calls across the binding per loop pass
    const char* loop;  // the Lua loop; none: a call from native code
    bool (Bench::*native)(int passes);
    int passes = 1;  // loops a round, set so that the case runs about kCaseMs
};

std::vector<Case> Cases()
{
    return {
        {"1  raw lua_CFunction add(a, b) (floor)", 0, 1, "raw_loop", nullptr},
        {"2  bound free function of two numbers", 2, 1, "function_loop", nullptr},
        {"3a method obj.M(1, 2), lookup and call", 5, 1, "method_loop", nullptr},
        {"3b method, local m = obj.M hoisted", 3, 1, "hoisted_loop", nullptr},
        {"3c 3a on an object native code owns", 5, 1, "watched_method_loop", nullptr},
        {"3d 3b on an object native code owns", 3, 1, "watched_hoisted_loop", nullptr},
        {"4  four-overload function, each kind", 0, 4, "overload_loop", nullptr},
        {"5  construct and collect a value class", 0, 1, "construct_loop", nullptr},
        {"6  operator returning a value class", 0, 1, "operator_loop", nullptr},
        {"7  Lua string to const std::wstring&", 0, 1, "wide_loop", nullptr},
        {"8  member get or set", 0, 2, "member_loop", nullptr},
        {"9  CallLuaFunction from native code", 0, 1, nullptr, &Bench::CallFromNative},
        {"   raw lua_getfield + lua_pcall", 0, 1, nullptr, &Bench::RawCallFromNative},
    };
}

bool Run(Bench& bench, const Case& c, int passes)
{
    return c.loop ? bench.RunLoop(c.loop, passes) : (bench.*c.native)(passes);
}

}  // namespace

int main()
{
    Bench bench;
    std::vector<Case> cases = Cases();
    // Where the cases the summary lines name stand in the list.
    const size_t floor = 0, lookup = 2, hoisted = 3, watchedLookup = 4, watchedHoisted = 5, callLua = 11, rawCall = 12;
    // Each case's passes from a timed pass, after one to warm it.
    for (Case& c : cases) {
        Run(bench, c, 1);
        const double start = vorn::bench::ThreadMilliseconds();
        Run(bench, c, 1);
        const double ms = vorn::bench::ThreadMilliseconds() - start;
        c.passes = vorn::bench::Smoke() ? 1 : std::clamp(int(std::ceil(kCaseMs / std::max(ms, 1e-3))), 1, 1000);
    }

    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 shuffle(1);
    vorn::bench::Rounds rounds(kRounds, 5);
    std::vector<double> ns(cases.size());
    while (rounds.Next() && bench.Errors().empty()) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t i : order) {
            const Case& c = cases[i];
            const double ms = rounds.Time(c.label, [&] { Run(bench, c, c.passes); });
            ns[i] = ms * 1e6 / (double(c.passes) * kLoop * c.callsPerPass);
        }
        for (size_t i = 0; i < cases.size(); ++i)
            rounds.Add(std::string("x floor ") + cases[i].label, ns[i] / ns[floor]);
        rounds.Add("CallLuaFunction / raw", ns[callLua] / ns[rawCall]);
        rounds.Add("3c - 3a", ns[watchedLookup] - ns[lookup]);
        rounds.Add("3d - 3b", ns[watchedHoisted] - ns[hoisted]);
    }
    for (const std::string& error : bench.Errors())
        vorn::bench::Check(false, "a call across the binding raised an error: " + error);
    if (!bench.Errors().empty()) return vorn::bench::ExitCode();

    std::printf("Medians of %d rounds, per call; each ratio the median of the rounds' ratios:\n", rounds.Count());
    std::printf("%-44s %9s %9s  %s\n", "case", "ns/call", "x floor", "target");
    for (const Case& c : cases) {
        const double time = rounds.Median(c.label) * 1e6 / (double(c.passes) * kLoop * c.callsPerPass);
        const double ratio = rounds.Median(std::string("x floor ") + c.label);
        std::printf("%-44s %9.1f %9.2f", c.label, time, ratio);
        if (c.target > 0) std::printf("  <= %.0fx %s", c.target, vorn::bench::Verdict(ratio <= c.target));
        std::printf("\n");
    }
    // A record of an object native code owns checks its life token once per call.
    std::printf("The liveness check: %+.1f ns per call looked up (3c - 3a), %+.1f ns hoisted (3d - 3b)\n",
                rounds.Median("3c - 3a"), rounds.Median("3d - 3b"));
    std::printf("CallLuaFunction / raw getfield + pcall: %.2fx\n", rounds.Median("CallLuaFunction / raw"));
    return vorn::bench::ExitCode();
}
