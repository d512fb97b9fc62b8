#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "platform/system/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Signals.h"
#include "tests/platform/window/WindowFixture.h"

using namespace platform;
using vorn::test::Received;

namespace {

class CloseSignals : public vorn::test::WindowFixture {
protected:
    void TearDown() override
    {
        RestoreCloseSignals();
        WindowFixture::TearDown();
    }
};

TEST_F(CloseSignals, FirstSignalClosesAndLaterOnesEndTheSession)
{
    const HWND first = Create();
    const HWND second = Create();
    ASSERT_TRUE(InstallCloseSignals());
    ASSERT_TRUE(InstallCloseSignals());

    ASSERT_EQ(raise(SIGTERM), 0);
    std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].hwnd, first);
    EXPECT_EQ(received[0].message, WM_CLOSE);
    EXPECT_EQ(received[1].hwnd, second);
    EXPECT_EQ(received[1].message, WM_CLOSE);

    ASSERT_EQ(raise(SIGINT), 0);
    received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_ENDSESSION);
    EXPECT_EQ(received[0].wParam, 1u);

    ASSERT_EQ(raise(SIGTERM), 0);
    received = Take();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, WM_ENDSESSION);
}

TEST_F(CloseSignals, RestoringPutsBackThePreviousHandlers)
{
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    ASSERT_TRUE(InstallCloseSignals());
    struct sigaction during {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_DFL);
    RestoreCloseSignals();
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // A new installation counts from the start again.
    const HWND window = Create();
    ASSERT_TRUE(InstallCloseSignals());
    ASSERT_EQ(raise(SIGINT), 0);
    const std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, WM_CLOSE);
}

}  // namespace

namespace {

// How a child that installed the close signals and then behaved as asked
// ended after a SIGTERM: its exit status and what its unanswered-close
// handler saw ("parked" or "busy"; empty when it did not run).
struct Ending {
    int status = -1;
    std::string handlerSaw;
};

Ending EndChild(const std::function<void()>& behave, const std::function<void(bool)>& handler = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!InstallCloseSignals()) _exit(2);
        const int report = fds[1];
        SetUnansweredCloseHandler([report, handler](bool parked) {
            const char* saw = parked ? "parked" : "busy";
            (void)!write(report, saw, std::strlen(saw));
            if (handler) handler(parked);
        });
        (void)!write(report, "!", 1);
        behave();
        _exit(3);
    }
    close(fds[1]);
    Ending ending;
    char ready = 0;
    if (read(fds[0], &ready, 1) == 1 && ready == '!') kill(pid, SIGTERM);
    // A bound for a broken build, far above what the close may take.
    for (int waited = 0; waited < 30000 && ending.status < 0; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else platform::SleepMs(10);
    }
    if (ending.status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    char bytes[64];
    for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;) ending.handlerSaw.append(bytes, static_cast<size_t>(n));
    close(fds[0]);
    return ending;
}

[[noreturn]] void SleepForever()
{
    for (;;) platform::SleepMs(50);
}

}  // namespace

TEST(CloseSignalsUnanswered, EndTheProcessWithZeroWhateverTheMainThreadDoes)
{
    const Ending busy = EndChild([] { SleepForever(); });
    EXPECT_EQ(busy.status, 0);
    EXPECT_EQ(busy.handlerSaw, "busy");

    const Ending parked = EndChild([] {
        ParkedMainThread park;
        SleepForever();
    });
    EXPECT_EQ(parked.status, 0);
    EXPECT_EQ(parked.handlerSaw, "parked");

    // A handler that never returns does not keep the process.
    const Ending stuck = EndChild([] { SleepForever(); }, [](bool) { SleepForever(); });
    EXPECT_EQ(stuck.status, 0);
    EXPECT_EQ(stuck.handlerSaw, "busy");
}

TEST(CloseSignalsUnanswered, AMainThreadThatPumpsIsLeftToAnswerItself)
{
    // It takes the request (and, like scripts that refuse to close, goes on)
    // for three times the time the watcher gives, then ends on its own.
    const Ending pumping = EndChild([] {
        for (unsigned waited = 0; waited < 3 * kCloseAnswerMs; waited += 10) {
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
            platform::SleepMs(10);
        }
        _exit(5);
    });
    EXPECT_EQ(pumping.status, 5);
    EXPECT_EQ(pumping.handlerSaw, "");
}

TEST(CloseSignalsUnanswered, AParkedMainThreadStaysParkedWhileTheHandlerRuns)
{
    // The main thread leaves its box while the handler uses its objects: it
    // must not come back before the process ends.
    static std::atomic<int> shared{0};
    const Ending ending = EndChild(
        [] {
            {
                ParkedMainThread park;
                while (shared.load() == 0) platform::SleepMs(1);
            }
            _exit(shared.load() == 1 ? 6 : 7);
        },
        [](bool) {
            shared = 1;
            platform::SleepMs(200);
            shared = 2;
        });
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.handlerSaw, "parked");
}
