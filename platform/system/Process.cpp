#include "platform/system/Process.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

int64_t WallClockNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken while the program is loaded, before main runs.
const int64_t g_StartNs = WallClockNs();

// Registered in the child last, it runs first of the exit handlers the child
// inherited (the static destructors among them) and ends it before any of them.
void EndChildAtOnce(int code, void*)
{
    _exit(code);
}

void OnForkedChild()
{
    on_exit(EndChildAtOnce, nullptr);
}

}  // namespace

bool IsProcessAlive(uint32_t processId)
{
    if (processId == 0) return false;
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

int64_t ProcessStartTimeNs()
{
    return g_StartNs;
}

uint32_t CurrentUserId()
{
    return static_cast<uint32_t>(getuid());
}

void EndForkedChildrenAtOnce()
{
    static const bool registered = pthread_atfork(nullptr, nullptr, OnForkedChild) == 0;
    (void)registered;
}

void FlushStreamsAndRemoveTemporaries(EndingSteps& steps)
{
    steps.Start([] { std::fflush(nullptr); });
    RemovePendingTemporaries();
    steps.Wait();
}

[[noreturn]] void EndProcess(int code)
{
    EndingSteps steps(kEndStepsMs);
    FlushStreamsAndRemoveTemporaries(steps);
    syscall(SYS_exit_group, code);
    _exit(code);
}

void PassFaultOn(const struct sigaction& previous, int signal, siginfo_t* info, void* context)
{
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace platform
