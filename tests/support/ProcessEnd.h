#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace vorn::test {

// Waits up to timeoutMs for a child process to end: its exit code, 128 + the
// signal that ended it, or -1 when it was still running (it is then killed).
inline int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A child of this process that ended and was not waited for (one a test's
// program left, which came to this subreaper), or 0.
inline pid_t ChildLeftBehind()
{
    int status = 0;
    const pid_t left = waitpid(-1, &status, WNOHANG);
    return left > 0 ? left : 0;
}

}  // namespace vorn::test
