#include "platform/window/Signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/window/MessageQueue.h"
#include "platform/window/PumpSource.h"

namespace platform {
namespace {

std::atomic<int> g_WriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

extern "C" void OnCloseSignal(int)
{
    const int savedErrno = errno;
    const int fd = g_WriteEnd.load();
    if (fd >= 0) {
        const char signalled = 1;
        // A full pipe already holds more signals than count.
        (void)!write(fd, &signalled, 1);
    }
    errno = savedErrno;
}

class SignalPipe : public PumpSource {
public:
    bool Install()
    {
        if (m_ReadEnd >= 0) return true;
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        g_WriteEnd.store(fds[1]);
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(SIGTERM, &action, &m_PreviousTerm) != 0) {
            Close(fds[0], fds[1]);
            return false;
        }
        if (sigaction(SIGINT, &action, &m_PreviousInt) != 0) {
            sigaction(SIGTERM, &m_PreviousTerm, nullptr);
            Close(fds[0], fds[1]);
            return false;
        }
        m_ReadEnd = fds[0];
        m_Count = 0;
        AddPumpSource(this);
        return true;
    }

    void Restore()
    {
        if (m_ReadEnd < 0) return;
        RemovePumpSource(this);
        sigaction(SIGTERM, &m_PreviousTerm, nullptr);
        sigaction(SIGINT, &m_PreviousInt, nullptr);
        Close(m_ReadEnd, g_WriteEnd.load());
        m_ReadEnd = -1;
        m_Count = 0;
    }

    void Pump() override
    {
        char bytes[64];
        ssize_t count;
        while ((count = read(m_ReadEnd, bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                ++m_Count;
                if (m_Count == 1) {
                    PostMessage(HWND_BROADCAST, WM_CLOSE, 0, 0);
                } else {
                    PostMessage(HWND_BROADCAST, WM_ENDSESSION, 1, 0);
                }
            }
        }
    }

private:
    static void Close(int readEnd, int writeEnd)
    {
        g_WriteEnd.store(-1);
        close(readEnd);
        close(writeEnd);
    }

    int m_ReadEnd = -1;
    unsigned m_Count = 0;
    struct sigaction m_PreviousTerm {};
    struct sigaction m_PreviousInt {};
};

SignalPipe g_Pipe;

}  // namespace

bool InstallCloseSignals()
{
    return g_Pipe.Install();
}

void RestoreCloseSignals()
{
    g_Pipe.Restore();
}

}  // namespace platform
