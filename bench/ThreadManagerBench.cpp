// The per-frame call of the scripts' thread scheduler: ManageThreads of the
// Lua thread manager, published to the scripts as the game publishes it, over
// 1,000 threads that each ask the manager's GetElapsedTime once a frame,
// against the same scheduler called through a raw lua_pcall with a raw clock
// function; it prints the ratio from its own main.
#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/LuaThreadManager.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"

using namespace vorn;
using hobe::CLuaThreadManager;

namespace {

const int kThreads = bench::Size(1000, 10);
constexpr float kFrameMs = 20;

// Each thread waits a time of its own, again and again: every frame it reads
// the clock once and yields. CLOCK stands for the clock function, kept in a
// local as schedulers do.
const char kScheduler[] = R"(
local now = CLOCK
local threads = {}
function CreateScript(f) threads[#threads + 1] = coroutine.create(f) end
local function Wait(ms)
    local start = now()
    while now() - start < ms do coroutine.yield() end
end
function ManageThreads()
    for i = 1, #threads do
        local ok, message = coroutine.resume(threads[i])
        if not ok then error(message) end
    end
end
for i = 1, THREADS do
    local ms = 100 + i % 400
    CreateScript(function() while true do Wait(ms) end end)
end
)";

std::string Scheduler(const std::string& clock)
{
    std::string text = kScheduler;
    text.replace(text.find("CLOCK"), 5, clock);
    text.replace(text.find("THREADS"), 7, std::to_string(kThreads));
    return text;
}

struct App : core::CApplicationBase {
    App() { core::SetApplication(this); }
    ~App() { core::SetApplication(nullptr); }
};

core::CTimer* g_Clock = nullptr;

int RawClock(lua_State* L)
{
    lua_pushnumber(L, g_Clock->GetTime());
    return 1;
}

}  // namespace

int main()
{
    // A scheduler that fails measures nothing.
    int errors = 0;
    lua::CLua::SetErrorSink([&errors](const std::string& text) {
        if (errors++ == 0) std::fprintf(stderr, "%s\n", text.c_str());
    });
    App app;
    g_Clock = app.GetTimeManager().AttachTimer(L"main", nullptr);
    // The quest engine's classes derive from the framework's, as in the game.
    lua::CLua engine(L"", false);
    bench::WithoutApplication([&engine] { lua::RegisterFrameworkForLua(engine); });
    hobe::RegisterQuestEngineForLua(engine);
    engine.Run("manager = hobe.g_LuaThreadManager.Instance()");
    engine.Run(Scheduler("manager.GetElapsedTime"));
    lua::CLua raw(L"", false);
    lua_register(raw.GetLuaState(), "clock", &RawClock);
    raw.Run(Scheduler("clock"));
    CLuaThreadManager::Instance().SetLua(&engine);
    CLuaThreadManager::Instance().SetTimer(g_Clock);

    // Rounds of one frame each way.
    bench::Calibration calibration;
    calibration.Measure();
    bench::Rounds rounds(2000, 200);
    lua_State* L = raw.GetLuaState();
    float now = 0;
    while (rounds.Next() && !errors) {
        now += kFrameMs;
        g_Clock->SetTime(now);
        rounds.Time("ours", [] { CLuaThreadManager::Instance().ManageThreads(); });
        rounds.Time("floor", [L, &errors] {
            lua_getglobal(L, "ManageThreads");
            if (lua_pcall(L, 0, 0, 0) == 0) return;
            std::fprintf(stderr, "raw scheduler: %s\n", lua_tostring(L, -1));
            ++errors;
        });
    }
    calibration.Measure();
    bench::Check(errors == 0, "ThreadManagerBench: a scheduler failed");
    // The manager read the timer, so both schedulers woke the same threads.
    engine.Run("function Clock() return manager.GetElapsedTime() end");
    bench::Check(engine.CallLuaFunction<float>("Clock") == now,
                 "ThreadManagerBench: the manager's clock is not the timer");
    if (!bench::Failed()) {
        const double ours = rounds.Median("ours"), floor = rounds.Median("floor");
        std::printf("%d Lua threads each reading the clock once a frame, medians of %d frames, thread time\n", kThreads,
                    rounds.Count());
        bench::PrintRatio("ManageThreads / raw lua_pcall", ours, floor, 1.6);
        calibration.Print();
        calibration.PrintLimit("ManageThreads per frame", ours * 1e3, 400, "us");
    }
    CLuaThreadManager::Instance().Clear();
    CLuaThreadManager::Instance().SetTimer(nullptr);
    lua::CLua::SetErrorSink(nullptr);
    return bench::ExitCode();
}
