#include "platform/system/ShutdownBound.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/system/Clock.h"
#include "platform/system/Threads.h"

// LeakSanitizer's check, in a build that has it.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace platform {
namespace {

constexpr size_t kWaitSlots = 32;
std::atomic<const char*> g_Waits[kWaitSlots];
std::atomic<const char*> g_Step{nullptr};
std::atomic<bool> g_Exiting{false};
std::atomic<int> g_Code{0};
std::atomic<bool> g_Begun{false};
std::atomic<int64_t> g_BegunNs{0};
// Begin hands over to the bound's thread through a pipe, in the process that
// enabled it only (a forked child's Begin is its own).
std::atomic<int> g_StartEnd{-1};
std::atomic<pid_t> g_Process{0};

// What the bound's thread uses. Never destroyed: the thread outlives every
// static object the exit handlers destroy, and the process ends under it.
struct Watch {
    ShutdownBound::Reporter reporter;
    int startRead = -1;
    std::thread thread;
};
Watch* g_Watch = nullptr;
std::mutex g_EnableMutex;

void SleepUntilNs(int64_t ns)
{
    const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
}

std::string CutLine()
{
    // Once the exit handlers run, the program's own shutdown is complete (and
    // may have said so): what did not finish is the process's exit.
    std::string line = std::string(g_Exiting.load() ? "The exit" : "The shutdown") + " did not finish within " +
                       std::to_string(kShutdownCutMs) + " ms";
    if (const char* step = g_Step.load()) line += std::string(", at ") + step;
    line += ": the process ends without waiting for ";
    const std::vector<std::string> waits = ShutdownBound::Waits();
    if (waits.empty()) line += "the rest of it";
    for (size_t i = 0; i < waits.size(); ++i) line += (i ? ", " : "") + waits[i];
    return line;
}

[[noreturn]] void Cut(Watch& watch)
{
    const int code = g_Code.load();
    // The line may wait on what a thread cut short holds (the log's lock).
    EndingSteps lastWords(kEndStepsMs);
    if (watch.reporter) lastWords.Start([&watch, line = CutLine()] { watch.reporter(line); });
    FlushStreamsAndRemoveTemporaries(lastWords);
    // The leak check the exit handlers would run: a leak ends the process
    // there, as it does at exit.
    if (g_Exiting.load() && __lsan_do_leak_check) __lsan_do_leak_check();
    syscall(SYS_exit_group, code);
    _exit(code);
}

void RunWatch(Watch& watch)
{
    char byte = 0;
    ssize_t got;
    while ((got = read(watch.startRead, &byte, 1)) < 0 && errno == EINTR) {}
    if (got != 1) return;
    SleepUntilNs(g_BegunNs.load() + int64_t{kShutdownCutMs} * 1000000);
    Cut(watch);
}

}  // namespace

bool ShutdownBound::Enable(Reporter reporter)
{
    std::lock_guard<std::mutex> lock(g_EnableMutex);
    if (g_Watch) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    auto* watch = new Watch{std::move(reporter), fds[0], {}};
    std::string reason;
    if (!StartThread(
            watch->thread, [watch] { RunWatch(*watch); }, reason)) {
        close(fds[0]);
        close(fds[1]);
        delete watch;
        return false;
    }
    g_Watch = watch;
    g_Process = getpid();
    g_StartEnd = fds[1];
    return true;
}

void ShutdownBound::Begin(int exitCode)
{
    const int startEnd = g_StartEnd.load();
    if (startEnd < 0 || getpid() != g_Process.load()) return;
    for (int code = g_Code.load(); exitCode > code && !g_Code.compare_exchange_weak(code, exitCode);) {}
    if (g_Begun.exchange(true)) return;
    g_BegunNs = SystemMonotonicNs();
    (void)!write(startEnd, "!", 1);
}

bool ShutdownBound::HasBegun()
{
    return g_Begun.load();
}

int ShutdownBound::ExitCode()
{
    return g_Code.load();
}

void ShutdownBound::Step(const char* step)
{
    g_Step = step;
}

void ShutdownBound::StepIntoExitHandlers()
{
    g_Step = "the exit handlers";
    g_Exiting = true;
}

std::vector<std::string> ShutdownBound::Waits()
{
    std::vector<std::string> waits;
    for (const std::atomic<const char*>& slot : g_Waits) {
        const char* what = slot.load();
        if (what && std::find(waits.begin(), waits.end(), what) == waits.end()) waits.emplace_back(what);
    }
    return waits;
}

ShutdownWait::ShutdownWait(const char* what)
{
    for (size_t i = 0; i < kWaitSlots; ++i) {
        const char* empty = nullptr;
        if (g_Waits[i].compare_exchange_strong(empty, what)) {
            m_Slot = static_cast<int>(i);
            return;
        }
    }
}

ShutdownWait::~ShutdownWait()
{
    if (m_Slot >= 0) g_Waits[m_Slot] = nullptr;
}

}  // namespace platform
