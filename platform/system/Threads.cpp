#include "platform/system/Threads.h"

#include <sched.h>
#include <mutex>

namespace platform {
namespace {
std::mutex g_Mutex;
cpu_set_t g_Allowed;
bool g_Saved = false;
}  // namespace

void PinToLowestProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (!g_Saved) {
            g_Allowed = allowed;
            g_Saved = true;
        }
    }
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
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

}  // namespace platform
