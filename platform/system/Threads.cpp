#include "platform/system/Threads.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

namespace platform {
namespace {
std::mutex g_Mutex;
cpu_set_t g_Allowed;  // the set the process may use
cpu_set_t g_First;    // the set it had when first asked
bool g_Saved = false;

std::mutex g_FailMutex;
std::string g_StartFailure;  // the reason every thread start fails with; empty: none

// With g_Mutex held.
bool SaveLocked()
{
    if (g_Saved) return true;
    CPU_ZERO(&g_Allowed);
    if (sched_getaffinity(0, sizeof g_Allowed, &g_Allowed) != 0) return false;
    g_First = g_Allowed;
    g_Saved = true;
    return true;
}

}  // namespace

// Each change of a thread's set happens under g_Mutex, so that LimitProcessors
// never runs between the reading of the allowed set and its use.
void PinToLowestProcessor()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!SaveLocked()) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &g_Allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

void UseAllowedProcessors()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Saved) sched_setaffinity(0, sizeof g_Allowed, &g_Allowed);
}

AllowedProcessorsScope::AllowedProcessorsScope()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    if (sched_getaffinity(0, sizeof own, &own) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &own)) m_Own.push_back(static_cast<uint32_t>(cpu));
    UseAllowedProcessors();
}

AllowedProcessorsScope::~AllowedProcessorsScope()
{
    if (m_Own.empty()) return;
    std::lock_guard<std::mutex> lock(g_Mutex);
    // A limit set meanwhile holds: of the old set, only the processors still
    // allowed; none left, the allowed set.
    cpu_set_t own;
    CPU_ZERO(&own);
    for (const uint32_t cpu : m_Own)
        if (!g_Saved || CPU_ISSET(cpu, &g_Allowed)) CPU_SET(cpu, &own);
    if (CPU_COUNT(&own) == 0) own = g_Allowed;
    sched_setaffinity(0, sizeof own, &own);
}

uint32_t CurrentProcessor()
{
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : static_cast<uint32_t>(cpu);
}

namespace {

// The set the process may use.
cpu_set_t AllowedSet()
{
    cpu_set_t set;
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Saved) return g_Allowed;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

}  // namespace

bool PinToProcessor(uint32_t processor)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!SaveLocked()) return false;
    cpu_set_t wanted = g_Allowed;
    if (processor < CPU_SETSIZE && CPU_ISSET(processor, &wanted)) {
        CPU_ZERO(&wanted);
        CPU_SET(processor, &wanted);
    }
    cpu_set_t current;
    CPU_ZERO(&current);
    if (sched_getaffinity(0, sizeof current, &current) == 0 && CPU_EQUAL(&current, &wanted)) return true;
    return sched_setaffinity(0, sizeof wanted, &wanted) == 0;
}

std::vector<uint32_t> AllowedProcessors()
{
    const cpu_set_t set = AllowedSet();
    std::vector<uint32_t> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) processors.push_back(static_cast<uint32_t>(cpu));
    return processors;
}

uint32_t AllowedProcessorCount()
{
    const cpu_set_t set = AllowedSet();
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<uint32_t>(count) : 1u;
}

bool LimitProcessors(const std::vector<uint32_t>& processors)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!SaveLocked()) return false;
    cpu_set_t chosen = g_First;
    if (!processors.empty()) {
        CPU_ZERO(&chosen);
        for (const uint32_t cpu : processors) {
            if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &g_First)) return false;
            CPU_SET(cpu, &chosen);
        }
    }
    g_Allowed = chosen;
    // Each thread of the process is a folder of /proc/self/task named by its
    // id. A thread made during a walk, with the set of a creator not moved
    // yet, may be listed before the place the walk has reached (ids are
    // reused): the walk is repeated until one finds no thread it had not
    // moved before (a few times at most, for a process that keeps making
    // threads; those made by moved threads have the new set anyway).
    constexpr int kMaxWalks = 8;
    std::set<long> moved;
    bool allMoved = true;
    bool found = true;
    for (int walk = 0; found && walk < kMaxWalks; ++walk) {
        found = false;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return false;
        while (const dirent* entry = readdir(tasks)) {
            char* end = nullptr;
            const long id = std::strtol(entry->d_name, &end, 10);
            if (id <= 0 || *end != '\0') continue;
            const bool isNew = moved.insert(id).second;
            found = found || isNew;
            // A thread that ended meanwhile needs no moving.
            if (sched_setaffinity(static_cast<pid_t>(id), sizeof chosen, &chosen) != 0 && errno != ESRCH && isNew)
                allMoved = false;
        }
        closedir(tasks);
    }
    return allMoved;
}

bool StartThread(std::thread& thread, std::function<void()> run, std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(g_FailMutex);
        if (!g_StartFailure.empty()) {
            reason = g_StartFailure;
            return false;
        }
    }
    try {
        thread = std::thread([run = std::move(run)] {
            UseAllowedProcessors();
            run();
        });
    } catch (const std::system_error& error) {
        reason = error.what();
        return false;
    }
    return true;
}

bool StartDetachedThread(std::function<void()> run, std::string& reason)
{
    using Run = std::function<void()>;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        reason = "the thread's attributes could not be made";
        return false;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* owned = new Run(std::move(run));
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes,
        [](void* given) -> void* {
            const std::unique_ptr<Run> body(static_cast<Run*>(given));
            UseAllowedProcessors();
            (*body)();
            return nullptr;
        },
        owned);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete owned;
        reason = std::strerror(error);
        return false;
    }
    return true;
}

void FailThreadStarts(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(g_FailMutex);
    g_StartFailure = reason;
}

}  // namespace platform
