#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/EndingSteps.h"
#include "platform/system/Process.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/system/Threads.h"
#include "tests/support/BoundedEnd.h"
#include "tests/support/HeldCalls.h"
#include "tests/support/TempFolder.h"

using namespace platform;
using vorn::test::LiteralPattern;
using vorn::test::ReadForever;
using vorn::test::RunBoundedEnd;

namespace {

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// A static object whose destructor never returns, as one joining a stuck thread.
struct StuckAtDestruction {
    ~StuckAtDestruction() { ReadForever(); }
};

}  // namespace

// A way out that does not end by the cut ends there with the highest code
// given, and its one line names the step the main thread reached and every
// wait still running, on any thread, each once; at the exit handlers, after
// the program's own shutdown, it is the exit that did not finish.
TEST(ShutdownBound, AWayOutStuckPastTheCutEndsWithItsCodeAndOneLineNamingWhatRuns)
{
    struct Case {
        const char* name;
        int code;
        const char* awaited;  // the wait that decides the end once it runs
        std::function<void()> wayOut;
        std::string line;
    };
    const Case cases[] = {
        {"a named wait of the main thread", 3, "a stuck join",
         [] {
             ShutdownBound::Step("the test's teardown");
             ShutdownWait wait("a stuck join");
             ReadForever();
         },
         "The shutdown did not finish within 1500 ms, at the test's teardown: the process ends without waiting for "
         "a stuck join"},
        {"waits on three threads, two of one name, and a lower code given later", 1, "a worker's join",
         [] {
             ShutdownWait wait("a stuck join");
             for (int i = 0; i < 2; ++i) {
                 std::thread([] {
                     ShutdownWait worker("a worker's join");
                     ReadForever();
                 }).detach();
             }
             while (!ShutdownBound::HasBegun()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
             ShutdownBound::Begin(0);
             ReadForever();
         },
         "The shutdown did not finish within 1500 ms: the process ends without waiting for a stuck join, a "
         "worker's join"},
        {"nothing named", 0, nullptr, [] { ShutdownWait ended("a wait that ended"); },
         "The shutdown did not finish within 1500 ms: the process ends without waiting for the rest of it"},
        {"a static object stuck in its destructor", 4, nullptr,
         [] {
             static StuckAtDestruction stuck;
             ShutdownBound::StepIntoExitHandlers();
             std::exit(0);
         },
         "The exit did not finish within 1500 ms, at the exit handlers: the process ends without waiting for the "
         "rest of it"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(RunBoundedEnd(c.code, c.awaited,
                                  [&c] {
                                      c.wayOut();
                                      ReadForever();
                                  }),
                    testing::ExitedWithCode(c.code), "^" + LiteralPattern(c.line) + "\n$")
            << c.name;
    }
}

// A cut way out ends as a script's os.exit does: what the C streams hold is
// written and the checked writers' pending temporary files are removed.
TEST(ShutdownBound, ACutWayOutFlushesTheStreamsAndRemovesPendingTemporaries)
{
    vorn::test::TempFolder folder;
    const std::string kept = folder.File("kept.txt");
    const std::string target = folder.File("save.xml");
    EXPECT_EXIT(RunBoundedEnd(0, "a stuck join",
                              [&] {
                                  FILE* file = std::fopen(kept.c_str(), "w");
                                  std::fputs("buffered words", file);
                                  TemporaryFile temporary;
                                  if (CreateTemporaryBeside(target, temporary) < 0) _exit(2);
                                  ShutdownWait wait("a stuck join");
                                  ReadForever();
                              }),
                testing::ExitedWithCode(0), "a stuck join");
    EXPECT_EQ(vorn::test::ReadFileBytes(kept), "buffered words");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"kept.txt"});
}

// The line, the flush and the removals get their time, not more, in a cut
// way out as in an end at once (a script's os.exit): a reporter that never
// returns, a stream whose lock a stuck thread holds or whose pipe nobody
// reads, temporary files whose removal never returns (on a hung network
// mount, left behind) do not keep the process, and the other pending
// temporary files are removed all the same.
TEST(ShutdownBound, ACutWayOutOrAnEndAtOnceEndsWhateverItsLastStepsDo)
{
    enum class Stuck { Reporter, StreamLock, FullPipe, Removal };
    struct Case {
        const char* name;
        bool cut;  // else the end is at once
        Stuck stuck;
    };
    const Case cases[] = {
        {"a reporter that never returns", true, Stuck::Reporter},
        {"standard output held by a stuck thread", true, Stuck::StreamLock},
        {"standard output into a pipe nobody reads", true, Stuck::FullPipe},
        {"two removals that never return", true, Stuck::Removal},
        {"at once, standard output held by a stuck thread", false, Stuck::StreamLock},
        {"at once, standard output into a pipe nobody reads", false, Stuck::FullPipe},
        {"at once, two removals that never return", false, Stuck::Removal},
    };
    for (const Case& c : cases) {
        vorn::test::TempFolder folder;
        const std::string target = folder.File("save.xml");
        const std::string hung[] = {folder.File("stuck.xml"), folder.File("stuck-too.xml")};
        const std::function<void()> stick = [&] {
            TemporaryFile temporary;
            if (CreateTemporaryBeside(target, temporary) < 0) _exit(2);
            if (c.stuck == Stuck::FullPipe) vorn::test::MakeStandardOutputAFullPipe();
            if (c.stuck == Stuck::FullPipe || c.stuck == Stuck::StreamLock) std::fputs("never written", stdout);
            if (c.stuck == Stuck::StreamLock) {
                std::thread([] {
                    flockfile(stdout);
                    ReadForever();
                }).detach();
                while (ftrylockfile(stdout) == 0) {
                    funlockfile(stdout);
                    std::this_thread::yield();
                }
            }
        };
        const auto end = [&] {
            // Before the bound's thread is made, so that its removals are held too.
            std::unique_ptr<vorn::test::HeldCalls> held;
            if (c.stuck == Stuck::Removal) {
                for (const std::string& file : hung) {
                    TemporaryFile temporary;
                    if (CreateTemporaryBeside(file, temporary) < 0) _exit(2);
                }
                held = std::make_unique<vorn::test::HeldCalls>(std::vector<long>{SYS_unlink, SYS_unlinkat}, "stuck");
                if (!held->Installed()) _exit(3);
            }
            if (!c.cut) {
                vorn::test::GuardTheEnd();
                stick();
                EndProcess(5);
            }
            RunBoundedEnd(
                5, nullptr,
                [&] {
                    stick();
                    ReadForever();
                },
                [&c](const std::string&) {
                    if (c.stuck == Stuck::Reporter) ReadForever();
                });
        };
        EXPECT_EXIT(end(), testing::ExitedWithCode(5), "") << c.name;
        // The files left, each temporary one by the name of its target.
        std::vector<std::string> left;
        for (const std::string& name : Entries(folder.Path()))
            left.push_back(IsWritersTemporaryName(name) ? name.substr(0, name.rfind(".vorn-tmp.")) : name);
        std::sort(left.begin(), left.end());
        const std::vector<std::string> hungLeft = {"stuck-too.xml", "stuck.xml"};
        EXPECT_EQ(left, c.stuck == Stuck::Removal ? hungLeft : std::vector<std::string>{}) << c.name;
    }
}

// A way out that ends within the bound ends as it would have: its own exit
// code, and no line.
TEST(ShutdownBound, AWayOutWithinTheBoundEndsAsItWould)
{
    EXPECT_EXIT(RunBoundedEnd(
                    1, nullptr, [] { std::exit(7); },
                    [](const std::string& line) {
                        const std::string text = "reported: " + line + "\n";
                        (void)!write(2, text.data(), text.size());
                    }),
                testing::ExitedWithCode(7), "^$");
}

// A process that did not enable the bound (this test program) decides no end.
TEST(ShutdownBound, WithoutTheBoundBeginDoesNothing)
{
    ShutdownBound::Begin(3);
    EXPECT_FALSE(ShutdownBound::HasBegun());
    EXPECT_EQ(ShutdownBound::ExitCode(), 0);
}

// The threads the end does not wait for are detached from their first step:
// a process that ends while one runs, or before its starter took its next
// step, leaves no thread behind that it should have joined (a race
// detector's "thread leak" at the end).
TEST(EndingThreads, AreDetachedFromTheirFirstStep)
{
    const auto detachedAtStart = [](std::promise<bool>& seen) {
        return [&seen] {
            pthread_attr_t attributes;
            int state = PTHREAD_CREATE_JOINABLE;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getdetachstate(&attributes, &state);
                pthread_attr_destroy(&attributes);
            }
            seen.set_value(state == PTHREAD_CREATE_DETACHED);
        };
    };
    struct Case {
        const char* name;
        std::function<bool(std::function<void()>)> start;
    };
    platform::EndingSteps steps(5000);
    const Case cases[] = {
        {"StartDetachedThread",
         [](std::function<void()> run) {
             std::string reason;
             return platform::StartDetachedThread(std::move(run), reason);
         }},
        {"an ending step", [&steps](std::function<void()> run) { return steps.Start(std::move(run)); }},
    };
    for (const Case& c : cases) {
        std::promise<bool> seen;
        std::future<bool> answer = seen.get_future();
        ASSERT_TRUE(c.start(detachedAtStart(seen))) << c.name;
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
        EXPECT_TRUE(answer.get()) << c.name;
    }
    EXPECT_TRUE(steps.Wait());
}
