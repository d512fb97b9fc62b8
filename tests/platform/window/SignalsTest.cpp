#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/system/Clock.h"
#include "platform/system/ShutdownBound.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Signals.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/support/TempFolder.h"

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

// A player who closes the terminal the game runs from asks it to close.
TEST_F(CloseSignals, AHangUpClosesAndASecondOneEndsTheSession)
{
    const HWND window = Create();
    ASSERT_TRUE(InstallCloseSignals());
    struct sigaction during {};
    sigaction(SIGHUP, nullptr, &during);
    ASSERT_NE(during.sa_handler, SIG_DFL) << "a hang-up would end the test program";

    ASSERT_EQ(raise(SIGHUP), 0);
    std::vector<Received> received = Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, WM_CLOSE);

    ASSERT_EQ(raise(SIGHUP), 0);
    received = Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_ENDSESSION);
    EXPECT_EQ(received[0].wParam, 1u);
}

// A game started to outlive its terminal (nohup) keeps ignoring the hang-up.
TEST_F(CloseSignals, AHangUpIgnoredBeforeStaysIgnored)
{
    Create();
    const auto previous = signal(SIGHUP, SIG_IGN);
    ASSERT_TRUE(InstallCloseSignals());
    struct sigaction during {};
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_TRUE(Take().empty());
    RestoreCloseSignals();
    signal(SIGHUP, previous);
}

// A write past the file-size limit fails with its reason instead of ending
// the game; the limit's signal is the process's own again once restored.
TEST_F(CloseSignals, AWritePastTheFileSizeLimitFailsWhileInstalled)
{
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    ASSERT_TRUE(InstallCloseSignals());
    struct sigaction during {};
    sigaction(SIGXFSZ, nullptr, &during);
    ASSERT_EQ(during.sa_handler, SIG_IGN) << "a write past the limit would end the test program";

    vorn::test::TempFolder folder;
    const int fd = open(folder.File("limited").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const char bytes[64] = {};
    const ssize_t first = write(fd, bytes, sizeof bytes);
    const ssize_t second = write(fd, bytes, sizeof bytes);
    const int reason = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    close(fd);
    EXPECT_EQ(first, 16);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(reason, EFBIG);

    RestoreCloseSignals();
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A write to a pipe whose reader has gone (standard output read by a program
// that ended) fails with its reason instead of ending the game; the signal is
// the process's own again once restored. In a child, whose pipe signal ends it.
TEST(CloseSignalsPipe, AWriteToAPipeWhoseReaderHasGoneFailsWhileInstalled)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (!InstallCloseSignals()) _exit(2);
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        close(fds[0]);
        const ssize_t written = write(fds[1], "x", 1);
        const int reason = errno;
        RestoreCloseSignals();
        struct sigaction after {};
        sigaction(SIGPIPE, nullptr, &after);
        if (written != -1 || reason != EPIPE) _exit(4);
        _exit(after.sa_handler == SIG_DFL ? 0 : 5);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

// A call of exit() while installed (a script's os.exit, a library's) ends the
// process with the code it asks for, whichever thread makes it, and the
// restoring it runs uses nothing the exit has freed.
TEST(CloseSignalsExit, ExitWhileInstalledEndsWithTheCodeAsked)
{
    struct Case {
        const char* how;
        void (*end)();
    };
    const Case cases[] = {
        {"the main thread", [] { exit(3); }},
        {"another thread",
         [] {
             std::thread([] { exit(4); }).detach();
             for (;;) pause();
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const pid_t pid = fork();
        if (pid == 0) {
            if (!InstallCloseSignals()) _exit(2);
            c.end();
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.how << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), int(3 + i)) << c.how;
    }
}

// A worker thread's own signal waits for that thread alone, which blocks it:
// the watcher still finds it (the thread runs on meanwhile, as a worker
// asking the game to close would).
TEST_F(CloseSignals, ACloseSignalRaisedOnAWorkerThreadClosesAndEndsTheSession)
{
    const HWND window = Create();
    ASSERT_TRUE(InstallCloseSignals());
    struct Case {
        const char* how;
        std::function<void(pthread_t)> send;  // given the worker, on the main thread
        UINT message;
    };
    const Case cases[] = {
        {"raise on the worker", nullptr, WM_CLOSE},
        {"pthread_kill to the worker", [](pthread_t worker) { pthread_kill(worker, SIGINT); }, WM_ENDSESSION},
    };
    for (const Case& c : cases) {
        std::atomic<bool> done{false};
        std::thread worker([&done, &c] {
            if (!c.send) raise(SIGTERM);
            while (!done.load()) platform::SleepMs(5);
        });
        if (c.send) c.send(worker.native_handle());
        std::vector<Received> received;
        for (int waited = 0; waited < 10000 && received.empty(); waited += 5) {
            received = Take();
            if (received.empty()) platform::SleepMs(5);
        }
        done = true;
        worker.join();
        ASSERT_EQ(received.size(), 1u) << c.how;
        EXPECT_EQ(received[0].hwnd, window) << c.how;
        EXPECT_EQ(received[0].message, c.message) << c.how;
    }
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

// The time the handler is given where a case does not measure it: on a
// loaded machine its thread may wait long to run.
constexpr unsigned kHandlerMs = 5000;

Ending EndChild(const std::function<void()>& behave, const std::function<void(bool)>& handler = nullptr,
                unsigned answerMs = 0, int boundMs = 30000, bool sendSignal = true, unsigned handlerMs = kHandlerMs)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SetCloseWaits(answerMs, handlerMs);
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
    if (read(fds[0], &ready, 1) == 1 && ready == '!' && sendSignal) kill(pid, SIGTERM);
    // A bound for a broken build, far above what the close may take.
    for (int waited = 0; waited < boundMs && ending.status < 0; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else platform::SleepMs(10);
    }
    if (ending.status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    char bytes[64];
    for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
        ending.handlerSaw.append(bytes, static_cast<size_t>(n));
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
    constexpr unsigned kAnswerMs = 200;
    const Ending busy = EndChild([] { SleepForever(); }, nullptr, kAnswerMs);
    EXPECT_EQ(busy.status, 0);
    EXPECT_EQ(busy.handlerSaw, "busy");

    const Ending parked = EndChild(
        [] {
            ParkedMainThread park;
            SleepForever();
        },
        nullptr, kAnswerMs);
    EXPECT_EQ(parked.status, 0);
    EXPECT_EQ(parked.handlerSaw, "parked");

    // A handler that never returns does not keep the process.
    const Ending stuck = EndChild([] { SleepForever(); }, [](bool) { SleepForever(); }, kAnswerMs);
    EXPECT_EQ(stuck.status, 0);
    EXPECT_EQ(stuck.handlerSaw, "busy");
}

// A request nobody answers after the process's end was decided (the close
// hook ran, then the way out got stuck) runs the handler and leaves the end
// to that decision's bound: its exit code (1 for a lost display or an error
// that ended the loop) and its line naming what did not finish.
TEST(CloseSignalsUnanswered, AfterTheEndWasDecidedTheBoundEndsTheProcess)
{
    constexpr unsigned kAnswerMs = 200;
    vorn::test::TempFolder folder;
    const std::string reported = folder.File("reported.txt");
    const Ending ending = EndChild(
        [&reported] {
            const bool enabled = ShutdownBound::Enable([&reported](const std::string& line) {
                if (FILE* file = std::fopen(reported.c_str(), "w")) {
                    std::fputs(line.c_str(), file);
                    std::fclose(file);
                }
            });
            if (!enabled) _exit(2);
            ShutdownBound::Step("a stuck way out");
            ShutdownBound::Begin(1);
            kill(getpid(), SIGTERM);
            SleepForever();
        },
        nullptr, kAnswerMs, 30000, false);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(vorn::test::ReadFileBytes(reported),
              "The shutdown did not finish within 1500 ms, at a stuck way out: the process ends without waiting for "
              "the rest of it");
}

TEST(CloseSignalsUnanswered, AMainThreadThatPumpsIsLeftToAnswerItself)
{
    // It takes the request (and, like scripts that refuse to close, goes on)
    // for three times the time the watcher gives, then ends on its own.
    constexpr unsigned kAnswerMs = 200;
    const Ending pumping = EndChild(
        [] {
            for (unsigned waited = 0; waited < 3 * kAnswerMs; waited += 10) {
                MSG message;
                while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
                platform::SleepMs(10);
            }
            _exit(5);
        },
        nullptr, kAnswerMs);
    EXPECT_EQ(pumping.status, 5);
    EXPECT_EQ(pumping.handlerSaw, "");
}

// A signal the main thread reads itself, as it pumps, is timed as one the
// watcher reads: the box the thread opens next does not keep the game.
TEST(CloseSignalsUnanswered, ASignalThePumpTakesIsTimedAsWell)
{
    const Ending ending = EndChild(
        [] {
            // Pending for the main thread alone, so that only its pump can read it.
            ASSERT_EQ(pthread_sigqueue(pthread_self(), SIGTERM, sigval{}), 0);
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
            SleepForever();
        },
        nullptr, 200, 10000, false);
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.handlerSaw, "busy");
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

namespace {

// The signal mask of a thread made now.
sigset_t MaskOfANewThread()
{
    sigset_t mask;
    sigemptyset(&mask);
    std::thread([&mask] { pthread_sigmask(SIG_BLOCK, nullptr, &mask); }).join();
    return mask;
}

}  // namespace

// The signals are taken by the watching thread alone, never by a handler on
// whichever thread the kernel picks (which may run no handler for as long as
// it runs pure script code): the other threads block them, and one sent to
// the process reaches the pump all the same.
TEST_F(CloseSignals, OnlyTheWatchingThreadTakesTheSignals)
{
    const HWND window = Create();
    ASSERT_TRUE(InstallCloseSignals());
    const sigset_t mask = MaskOfANewThread();
    EXPECT_TRUE(sigismember(&mask, SIGTERM));
    EXPECT_TRUE(sigismember(&mask, SIGINT));

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    std::vector<Received> received;
    for (int waited = 0; waited < 10000 && received.empty(); waited += 5) {
        received = Take();
        if (received.empty()) platform::SleepMs(5);
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, window);
    EXPECT_EQ(received[0].message, WM_CLOSE);

    RestoreCloseSignals();
    const sigset_t after = MaskOfANewThread();
    EXPECT_FALSE(sigismember(&after, SIGTERM));
}

// A child forked meanwhile is no game: it takes the signals as it would have.
TEST_F(CloseSignals, AForkedChildTakesTheSignalsAsBefore)
{
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ, SIGPIPE};
    sighandler_t before[std::size(signals)];
    for (size_t i = 0; i < std::size(signals); ++i) {
        struct sigaction action {};
        sigaction(signals[i], nullptr, &action);
        before[i] = action.sa_handler;
    }
    ASSERT_EQ(before[0], SIG_DFL);
    ASSERT_TRUE(InstallCloseSignals());
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        for (size_t i = 0; i < std::size(signals); ++i) {
            struct sigaction action {};
            sigaction(signals[i], nullptr, &action);
            if (action.sa_handler != before[i] || sigismember(&mask, signals[i])) _exit(1);
        }
        for (;;) pause();
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    for (int waited = 0; waited < 10000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        kill(pid, SIGTERM);
        platform::SleepMs(10);
    }
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A child forked while the close signals are installed leaves the parent's
// watcher running, whether it puts the signals back itself or ends by exit()
// (which runs the program's destructors).
TEST(CloseSignalsUnanswered, AChildLeavesTheParentsWatcherAlone)
{
    struct Case {
        const char* how;
        void (*end)();
    };
    const Case cases[] = {
        {"restores, then _exit",
         [] {
             RestoreCloseSignals();
             _exit(0);
         }},
        {"exit", [] { exit(0); }},
    };
    for (const Case& c : cases) {
        const Ending ending = EndChild(
            [&c] {
                const pid_t child = fork();
                if (child == 0) c.end();
                // Its exit status is not asked: under a leak checker, a child
                // ending by exit() counts what the parent's threads held as lost.
                if (child < 0 || waitpid(child, nullptr, 0) != child) _exit(8);
                kill(getpid(), SIGTERM);
                SleepForever();
            },
            nullptr, 200, 10000, false);
        EXPECT_EQ(ending.status, 0) << c.how;
        EXPECT_EQ(ending.handlerSaw, "busy") << c.how;
    }
}

// A helper the main thread forked and waits for (a message box under X) ends
// with the process, before it ends: it holds nothing (a lock file, a window)
// once the process is gone.
TEST(CloseSignalsUnanswered, AHelperChildEndsWithTheProcess)
{
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    const Ending ending = EndChild(
        [&pids] {
            ParkedMainThread park;
            ChildrenEndWithProcess bound;
            const pid_t helper = fork();
            if (helper == 0) {
                // As a box that takes no signal and holds none of the test's pipes.
                signal(SIGTERM, SIG_IGN);
                for (int fd = 3; fd < 1024; ++fd) close(fd);
                for (;;) pause();
            }
            (void)!write(pids[1], &helper, sizeof helper);
            waitpid(helper, nullptr, 0);
            SleepForever();
        },
        nullptr, 200);
    EXPECT_EQ(ending.status, 0);
    pid_t helper = -1;
    ASSERT_EQ(read(pids[0], &helper, sizeof helper), ssize_t(sizeof helper));
    close(pids[0]);
    close(pids[1]);
    ASSERT_GT(helper, 0);
    const bool gone = kill(helper, 0) != 0 && errno == ESRCH;
    if (!gone) kill(helper, SIGKILL);
    EXPECT_TRUE(gone);
}

// The watcher waits on no lock the main thread may hold for good: here the
// main thread is stuck writing to a full standard output pipe, holding the
// stream's lock.
TEST(CloseSignalsUnanswered, AMainThreadStuckOnAFullOutputPipeDoesNotKeepTheProcess)
{
    const Ending ending = EndChild(
        [] {
            int full[2];
            if (pipe(full) != 0 || dup2(full[1], 1) < 0) _exit(4);
            const std::string block(4096, 'x');
            for (;;) std::fputs(block.c_str(), stdout);
        },
        nullptr, 200, 10000);
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.handlerSaw, "busy");
}

namespace {

std::atomic<bool> g_CloseTaken{false};

LRESULT NoteClose(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) g_CloseTaken = true;
    return 0;
}

}  // namespace

// The answer time counts from the arrival of the request waiting, not from
// an earlier one that was answered.
TEST(CloseSignalsUnanswered, ASecondRequestGetsTheWholeAnswerTime)
{
    constexpr unsigned kAnswerMs = 400;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = NoteClose;
        windowClass.lpszClassName = L"NotesClose";
        if (!RegisterClass(&windowClass) || !CreateWindowEx(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 64, 64,
                                                            nullptr, nullptr, nullptr, nullptr))
            _exit(4);
        SetCloseWaits(kAnswerMs, kAnswerMs);
        if (!InstallCloseSignals()) _exit(2);
        (void)!write(fds[1], "!", 1);
        // Takes the first request, says so, then no message again.
        while (!g_CloseTaken.load()) {
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
            platform::SleepMs(2);
        }
        (void)!write(fds[1], "c", 1);
        SleepForever();
    }
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    using Clock = std::chrono::steady_clock;
    kill(pid, SIGTERM);
    const Clock::time_point first = Clock::now();
    const bool taken = read(fds[0], &ready, 1) == 1 && ready == 'c';
    close(fds[0]);
    // The second comes when the first, were it still timed, would end the
    // process 40 ms later.
    std::this_thread::sleep_until(first + std::chrono::milliseconds(kAnswerMs * 9 / 10));
    kill(pid, SIGTERM);
    const Clock::time_point second = Clock::now();
    int status = -1;
    for (int waited = 0; waited < 10000 && waitpid(pid, &status, WNOHANG) != pid; waited += 2) platform::SleepMs(2);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - second).count();
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(taken);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // (Less a little for the clocks of two processes.)
    EXPECT_GE(after, long(kAnswerMs) - 20) << "the second request was given " << after << " ms";
}
