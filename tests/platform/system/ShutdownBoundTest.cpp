#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ShutdownBound.h"
#include "platform/system/TemporaryFiles.h"
#include "tests/support/BoundedEnd.h"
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
// wait still running, on any thread, each once.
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
             ShutdownBound::Step("the exit handlers");
             std::exit(0);
         },
         "The shutdown did not finish within 1500 ms, at the exit handlers: the process ends without waiting for "
         "the rest of it"},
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

// The line and the flush get their time, not more: a reporter that never
// returns or a stream whose lock a stuck thread holds does not keep the
// process, and the pending temporary files are removed all the same.
TEST(ShutdownBound, ACutWayOutEndsWhenItsLineOrFlushCannot)
{
    struct Case {
        const char* name;
        bool reporterReturns;
        bool streamHeld;
    };
    const Case cases[] = {
        {"a reporter that never returns", false, false},
        {"standard output held by a stuck thread", true, true},
    };
    for (const Case& c : cases) {
        vorn::test::TempFolder folder;
        const std::string target = folder.File("save.xml");
        EXPECT_EXIT(RunBoundedEnd(
                        5, nullptr,
                        [&] {
                            TemporaryFile temporary;
                            if (CreateTemporaryBeside(target, temporary) < 0) _exit(2);
                            std::fputs("never written", stdout);
                            if (c.streamHeld) {
                                std::thread([] {
                                    flockfile(stdout);
                                    ReadForever();
                                }).detach();
                            }
                            ReadForever();
                        },
                        [&c](const std::string&) {
                            if (!c.reporterReturns) ReadForever();
                        }),
                    testing::ExitedWithCode(5), "")
            << c.name;
        EXPECT_TRUE(Entries(folder.Path()).empty()) << c.name;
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
