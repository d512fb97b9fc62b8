// The cost of crossing the binding, against the raw Lua C API in the same
// run: every case but the last is a Lua loop calling into native code; the
// floor is a raw lua_CFunction add(a, b) called the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LifeToken.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "script/StdTypesRegistration.h"

namespace {

constexpr int kLoop = 1000;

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
    static Bench& Instance()
    {
        static Bench bench;
        return bench;
    }

    lua_State* L() { return m_Lua.GetLuaState(); }
    vorn::lua::CLua& Lua() { return m_Lua; }

    // Runs the loop function of that name once with kLoop passes.
    void RunLoop(benchmark::State& state, const char* loop, int callsPerPass)
    {
        lua_State* L = this->L();
        lua_getfield(L, LUA_GLOBALSINDEX, loop);
        const int function = lua_gettop(L);
        for (auto _ : state) {
            lua_pushvalue(L, function);
            lua_pushinteger(L, kLoop);
            if (lua_pcall(L, 1, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
                break;
            }
        }
        lua_settop(L, function - 1);
        state.counters["calls"] = benchmark::Counter(static_cast<double>(kLoop * callsPerPass));
        if (!m_Errors.empty()) state.SkipWithError(m_Errors.front().c_str());
    }

private:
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
        collectgarbage();
    }

    void collectgarbage() { lua_gc(L(), LUA_GCCOLLECT, 0); }

    Watched m_Watched;
    vorn::lua::CLua m_Lua;
    std::vector<std::string> m_Errors;
};

void BM_1_RawFunction(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "raw_loop", 1);
}
void BM_2_BoundFunction(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "function_loop", 1);
}
void BM_3a_MethodLookupAndCall(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "method_loop", 1);
}
void BM_3b_MethodDispatch(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "hoisted_loop", 1);
}
void BM_3c_WatchedMethodLookupAndCall(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "watched_method_loop", 1);
}
void BM_3d_WatchedMethodDispatch(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "watched_hoisted_loop", 1);
}
void BM_4_FourOverloads(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "overload_loop", 4);
}
void BM_5_ConstructAndCollect(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "construct_loop", 1);
}
void BM_6_OperatorByValue(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "operator_loop", 1);
}
void BM_7_WideStringParameter(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "wide_loop", 1);
}
void BM_8_MemberGetAndSet(benchmark::State& state)
{
    Bench::Instance().RunLoop(state, "member_loop", 2);
}

void BM_9_CallLuaFunction(benchmark::State& state)
{
    vorn::lua::CLua& lua = Bench::Instance().Lua();
    for (auto _ : state) {
        for (int i = 0; i < kLoop; ++i) benchmark::DoNotOptimize(lua.CallLuaFunction<double>("bench_target", i, 2));
    }
    state.counters["calls"] = benchmark::Counter(kLoop);
}

void BM_9_RawGetfieldAndPcall(benchmark::State& state)
{
    lua_State* L = Bench::Instance().L();
    for (auto _ : state) {
        for (int i = 0; i < kLoop; ++i) {
            lua_getfield(L, LUA_GLOBALSINDEX, "bench_target");
            lua_pushnumber(L, i);
            lua_pushnumber(L, 2);
            if (lua_pcall(L, 2, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
                return;
            }
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    state.counters["calls"] = benchmark::Counter(kLoop);
}

// Processor time: the wall clock of a shared machine also counts the turns
// of other programs. A busy neighbour on the same core still slows a
// repetition now and then: fifteen keep the median clear of a few such.
void Configure(benchmark::internal::Benchmark* b)
{
    b->Repetitions(15)->ReportAggregatesOnly(true)->MeasureProcessCPUTime();
}

BENCHMARK(BM_1_RawFunction)->Apply(Configure);
BENCHMARK(BM_2_BoundFunction)->Apply(Configure);
BENCHMARK(BM_3a_MethodLookupAndCall)->Apply(Configure);
BENCHMARK(BM_3b_MethodDispatch)->Apply(Configure);
BENCHMARK(BM_3c_WatchedMethodLookupAndCall)->Apply(Configure);
BENCHMARK(BM_3d_WatchedMethodDispatch)->Apply(Configure);
BENCHMARK(BM_4_FourOverloads)->Apply(Configure);
BENCHMARK(BM_5_ConstructAndCollect)->Apply(Configure);
BENCHMARK(BM_6_OperatorByValue)->Apply(Configure);
BENCHMARK(BM_7_WideStringParameter)->Apply(Configure);
BENCHMARK(BM_8_MemberGetAndSet)->Apply(Configure);
BENCHMARK(BM_9_CallLuaFunction)->Apply(Configure);
BENCHMARK(BM_9_RawGetfieldAndPcall)->Apply(Configure);

struct Case {
    const char* benchmark;
    const char* label;
    double target;  // largest ratio to the floor allowed; 0: none
};

const Case kCases[] = {
    {"BM_1_RawFunction", "1  raw lua_CFunction add(a, b) (floor)", 0},
    {"BM_2_BoundFunction", "2  bound free function of two numbers", 2},
    {"BM_3a_MethodLookupAndCall", "3a method obj.M(1, 2), lookup and call", 5},
    {"BM_3b_MethodDispatch", "3b method, local m = obj.M hoisted", 3},
    {"BM_3c_WatchedMethodLookupAndCall", "3c 3a on an object native code owns", 5},
    {"BM_3d_WatchedMethodDispatch", "3d 3b on an object native code owns", 3},
    {"BM_4_FourOverloads", "4  four-overload function, each kind", 0},
    {"BM_5_ConstructAndCollect", "5  construct and collect a value class", 0},
    {"BM_6_OperatorByValue", "6  operator returning a value class", 0},
    {"BM_7_WideStringParameter", "7  Lua string to const std::wstring&", 0},
    {"BM_8_MemberGetAndSet", "8  member get or set", 0},
    {"BM_9_CallLuaFunction", "9  CallLuaFunction from native code", 0},
    {"BM_9_RawGetfieldAndPcall", "   raw lua_getfield + lua_pcall", 0},
};

// Prints the usual table, then nanoseconds per call and the ratios to the floor.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred || run.aggregate_name != "median") continue;
            const auto calls = run.counters.find("calls");
            if (calls == run.counters.end() || calls->second.value <= 0) continue;
            m_Ns[run.run_name.function_name] =
                run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit) / calls->second.value;
        }
    }

    void Summarize() const
    {
        const auto ns = [&](const char* name) {
            const auto found = m_Ns.find(name);
            return found == m_Ns.end() ? 0.0 : found->second;
        };
        const double floor = ns("BM_1_RawFunction");
        if (floor <= 0) return;
        std::printf("\nMedian of the repetitions, per call:\n");
        std::printf("%-44s %9s %9s  %s\n", "case", "ns/call", "x floor", "target");
        for (const Case& c : kCases) {
            const double time = ns(c.benchmark);
            const double ratio = time / floor;
            std::printf("%-44s %9.1f %9.2f", c.label, time, ratio);
            if (c.target > 0) std::printf("  <= %.0fx %s", c.target, vorn::bench::Verdict(ratio <= c.target));
            std::printf("\n");
        }
        // A record of an object native code owns checks its life token once per call.
        std::printf("The liveness check: %+.1f ns per call looked up (3c - 3a), %+.1f ns hoisted (3d - 3b)\n",
                    ns("BM_3c_WatchedMethodLookupAndCall") - ns("BM_3a_MethodLookupAndCall"),
                    ns("BM_3d_WatchedMethodDispatch") - ns("BM_3b_MethodDispatch"));
        const double raw = ns("BM_9_RawGetfieldAndPcall");
        if (raw > 0) std::printf("CallLuaFunction / raw getfield + pcall: %.2fx\n", ns("BM_9_CallLuaFunction") / raw);
    }

private:
    std::map<std::string, double> m_Ns;
};

}  // namespace

int main(int argc, char** argv)
{
    // The repetitions of all cases are interleaved, so that a change in the
    // machine's load weighs on the floor and the cases alike.
    vorn::bench::InitializeGoogleBenchmark(&argc, argv, true);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summarize();
    benchmark::Shutdown();
    return 0;
}
