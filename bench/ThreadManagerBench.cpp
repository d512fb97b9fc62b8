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
#include "quest/LuaThreadManager.h"
#include "quest/QuestLuaRegistration.h"
#include "script/Lua.h"

using namespace vorn;
using bench::Median;
using bench::ThreadMicroseconds;
using hobe::CLuaThreadManager;

namespace {

constexpr int kThreads = 1000;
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
    lua::CLua engine(L"", false);
    hobe::RegisterQuestEngineForLua(engine);
    engine.Run("manager = hobe.g_LuaThreadManager.Instance()");
    engine.Run(Scheduler("manager.GetElapsedTime"));
    lua::CLua raw(L"", false);
    lua_register(raw.GetLuaState(), "clock", &RawClock);
    raw.Run(Scheduler("clock"));
    CLuaThreadManager::Instance().SetLua(&engine);
    CLuaThreadManager::Instance().SetTimer(g_Clock);

    // Rounds of one frame each way in this thread's processor time, so that
    // load coming and going on a shared machine falls on both alike.
    constexpr int kRounds = 2000;
    std::vector<double> ours, floor;
    lua_State* L = raw.GetLuaState();
    float now = 0;
    for (int round = -200; round < kRounds; ++round) {
        now += kFrameMs;
        g_Clock->SetTime(now);
        const double start = ThreadMicroseconds();
        CLuaThreadManager::Instance().ManageThreads();
        const double managed = ThreadMicroseconds();
        lua_getglobal(L, "ManageThreads");
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "raw scheduler: %s\n", lua_tostring(L, -1));
            return 1;
        }
        const double rawDone = ThreadMicroseconds();
        if (errors) return 1;
        // The first rounds only warm the caches.
        if (round < 0) continue;
        ours.push_back(managed - start);
        floor.push_back(rawDone - managed);
    }
    // The manager read the timer, so both schedulers woke the same threads.
    engine.Run("function Clock() return manager.GetElapsedTime() end");
    if (engine.CallLuaFunction<float>("Clock") != now) {
        std::fprintf(stderr, "the manager's clock is not the timer\n");
        return 1;
    }
    const double oursUs = Median(ours), floorUs = Median(floor), ratio = oursUs / floorUs;
    std::printf("%d Lua threads each reading the clock once a frame, medians of %d frames\n", kThreads, kRounds);
    std::printf("%-36s %9.1f us / %9.1f us = %5.3f  (target <= 1.60)  %s\n", "ManageThreads / raw lua_pcall", oursUs,
                floorUs, ratio, ratio <= 1.6 ? "met" : "MISSED");
    std::printf("%-36s %9.1f us  (target < 400)  %s\n", "ManageThreads per frame", oursUs,
                oursUs < 400 ? "met" : "MISSED");
    CLuaThreadManager::Instance().Clear();
    CLuaThreadManager::Instance().SetTimer(nullptr);
    return 0;
}
