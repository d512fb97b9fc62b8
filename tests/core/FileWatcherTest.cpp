/*
 * Checks CFileWatcher in its two modes. Polled mode compares file state when IsFilesChanged is
 * called once the interval has passed, timed by a ManualClock. Threaded mode runs one thread per
 * watched file. Changed names are marked, GetChangedFiles lists the marks and ResetChanges clears
 * them. Files are written with a fixed modification time, so only the tests' own edits change
 * them. Helpers here shift times, replace a file by rename and wait for a threaded report.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/FileWatcher.h"
#include "core/StringConversion.h"
#include "platform/system/Clock.h"
#include "tests/support/TempFolder.h"

using vorn::misc::CFileWatcher;
using vorn::misc::FromUtf8;
using Names = std::vector<std::wstring>;

namespace {

namespace fs = std::filesystem;

// A fixed, known modification time, so tests never depend on the clock's granularity.
const fs::file_time_type kBaseTime = fs::file_time_type(std::chrono::hours(24 * 365 * 50));

// Writes the file, pins its modification time to kBaseTime and returns the path as a wide string.
std::wstring WriteFile(const vorn::test::TempFolder& tmp, const std::string& name, const std::string& bytes)
{
    const std::string path = tmp.Write(name, bytes);
    fs::last_write_time(path, kBaseTime);
    return FromUtf8(path);
}

// Moves the modification time by a signed amount; a negative amount moves it earlier.
void ShiftTime(const std::wstring& path, std::chrono::nanoseconds by)
{
    const fs::path native(vorn::misc::ToNarrowUtf8(path));
    fs::last_write_time(native, fs::last_write_time(native) + by);
}

// Replaces the file as editors save: a new file renamed over the old one,
// here with the same size and the same modification time.
void SaveByRename(const std::wstring& path, const std::string& bytes)
{
    const std::string native = vorn::misc::ToNarrowUtf8(path);
    const std::string fresh = native + ".new";
    FILE* file = std::fopen(fresh.c_str(), "wb");
    // A failed ASSERT returns from this void helper before any write.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Copying the old time means only the file's identity differs, not its size or time, provided
    // the bytes have the same length.
    fs::last_write_time(fresh, fs::last_write_time(native));
    fs::rename(fresh, native);
}

// Waits (in real time, at most a few seconds) for a threaded watcher to report.
bool WaitForChange(CFileWatcher& watcher)
{
    // The ten-second limit is a real-time bound, separate from the ManualClock that times the
    // watcher.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watcher.IsFilesChanged()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// File watching is switched by a free function, so this guard turns it back on even when a test
// stops early.
struct WatchingSwitchGuard {
    ~WatchingSwitchGuard() { vorn::misc::SetFileWatchingDisabled(false); }
};

}  // namespace

TEST(FileWatcher, PolledWatcherChecksOncePerIntervalAfterTheLastCheck)
{
    platform::ManualClock clock(0);
    vorn::test::TempFolder tmp;
    const std::wstring file = WriteFile(tmp, "a.xml", "one");
    // Polls at most every 10000 clock units; the interval counts from the last check.
    CFileWatcher watcher(false, 10000);
    ASSERT_TRUE(watcher.WatchFile(file, false));
    EXPECT_FALSE(watcher.IsFilesChanged());

    clock.Set(15000);  // checked now, unchanged: the next check is due at 25 000
    EXPECT_FALSE(watcher.IsFilesChanged());
    ShiftTime(file, std::chrono::seconds(1));
    clock.Set(24999);
    EXPECT_FALSE(watcher.IsFilesChanged());
    // A fixed schedule from 0 would have checked at 20000. Here the change made at 15000 shows
    // only at 25000.
    clock.Set(25000);
    EXPECT_TRUE(watcher.IsFilesChanged());
    EXPECT_EQ(watcher.GetChangedFiles(), Names{file});

    watcher.ResetChanges();
    EXPECT_FALSE(watcher.IsFilesChanged());
    EXPECT_TRUE(watcher.GetChangedFiles().empty());
    ShiftTime(file, -std::chrono::seconds(5));  // any difference counts, not only a later time
    // The check at 25000 moves the next one to 35000.
    clock.Set(34999);
    EXPECT_FALSE(watcher.IsFilesChanged());
    clock.Set(35000);
    EXPECT_TRUE(watcher.IsFilesChanged());
}

TEST(FileWatcher, PolledWatcherSeesEveryKindOfRewrite)
{
    struct Case {
        const char* name;
        std::function<void(const std::wstring&)> change;
        bool changed;
    };
    // The rename case keeps size and time equal, yet it is reported, so the watcher compares more
    // than those two. A deleted file is not reported.
    const Case cases[] = {
        {"untouched", [](const std::wstring&) {}, false},
        {"time one nanosecond later", [](const std::wstring& f) { ShiftTime(f, std::chrono::nanoseconds(1)); }, true},
        {"same size and time, new size",
         [](const std::wstring& f) {
             std::FILE* file = std::fopen(vorn::misc::ToNarrowUtf8(f).c_str(), "ab");
             std::fputs("more", file);
             std::fclose(file);
             fs::last_write_time(vorn::misc::ToNarrowUtf8(f), kBaseTime);
         },
         true},
        {"renamed over, same size and time", [](const std::wstring& f) { SaveByRename(f, "two"); }, true},
        {"deleted", [](const std::wstring& f) { fs::remove(vorn::misc::ToNarrowUtf8(f)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock(0);
        vorn::test::TempFolder tmp;
        const std::wstring file = WriteFile(tmp, "f.txt", "one");
        CFileWatcher watcher(false, 100);
        ASSERT_TRUE(watcher.WatchFile(file, false));
        c.change(file);
        // With an interval of 100, setting the clock to 100 makes exactly one check.
        clock.Set(100);
        EXPECT_EQ(watcher.IsFilesChanged(), c.changed);
    }
}

TEST(FileWatcher, InitialMarkAndWatchingTwice)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "polled");
        vorn::test::TempFolder tmp;
        const std::wstring a = WriteFile(tmp, "a", "a");
        const std::wstring b = WriteFile(tmp, "b", "b");
        CFileWatcher watcher(threaded, 1000);
        // The second argument marks the file as changed at once.
        ASSERT_TRUE(watcher.WatchFile(a, true));
        EXPECT_TRUE(watcher.IsFilesChanged());
        ASSERT_TRUE(watcher.WatchFile(b, false));
        // A second watch of a name keeps its one record and its mark.
        EXPECT_TRUE(watcher.WatchFile(a, false));
        EXPECT_TRUE(watcher.WatchFile(b, true));
        EXPECT_EQ(watcher.GetChangedFiles(), Names{a});
        watcher.ResetChanges();
        EXPECT_FALSE(watcher.IsFilesChanged());
        // Names are compared exactly: another spelling of a file is another record
        // (found on disk all the same, since paths are resolved ignoring case).
        const std::wstring upper = FromUtf8(tmp.File("A"));
        // This is a new record for the upper-case spelling, so it takes the mark while a's mark
        // stays cleared.
        EXPECT_TRUE(watcher.WatchFile(upper, true));
        EXPECT_EQ(watcher.GetChangedFiles(), Names{upper});
    }
}

TEST(FileWatcher, MissingFileIsNeverReported)
{
    platform::ManualClock clock(0);
    vorn::test::TempFolder tmp;
    const std::wstring missing = FromUtf8(tmp.File("later.txt"));

    CFileWatcher polled(false, 10);
    // The polled watcher returns false for a missing file but keeps the record, so the second call
    // returns true. The threaded watcher returns true at once.
    EXPECT_FALSE(polled.WatchFile(missing, false));
    EXPECT_TRUE(polled.WatchFile(missing, false));  // the record stays, never examined
    CFileWatcher threaded(true, 1000);
    EXPECT_TRUE(threaded.WatchFile(missing, false));

    WriteFile(tmp, "later.txt", "now here");
    clock.Set(5000);
    EXPECT_FALSE(polled.IsFilesChanged());
    EXPECT_FALSE(threaded.IsFilesChanged());
}

TEST(FileWatcher, ThreadedWatcherReportsChangedFiles)
{
    platform::ManualClock clock(0);  // outlives the watcher: its threads read it
    vorn::test::TempFolder tmp;
    const std::wstring a = WriteFile(tmp, "a.lua", "one");
    const std::wstring b = WriteFile(tmp, "b.lua", "two");
    // All three contents have the same length, so SaveByRename keeps c's size.
    const std::wstring c = WriteFile(tmp, "c.lua", "six");
    CFileWatcher watcher(true, 1000);
    for (const auto& f : {a, b, c}) ASSERT_TRUE(watcher.WatchFile(f, false));

    ShiftTime(a, std::chrono::seconds(1));
    SaveByRename(c, "ten");
    // One interval passes, so each file's thread checks once.
    clock.Advance(1000);
    ASSERT_TRUE(WaitForChange(watcher));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Threads report one by one, so the test waits until both marks arrive before comparing.
    while (watcher.GetChangedFiles().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The list is compared in order, a before c, and the unchanged b is absent.
    EXPECT_EQ(watcher.GetChangedFiles(), (Names{a, c}));

    watcher.ResetChanges();
    EXPECT_FALSE(watcher.IsFilesChanged());
    ShiftTime(b, std::chrono::seconds(1));
    clock.Advance(1000);
    ASSERT_TRUE(WaitForChange(watcher));
    EXPECT_EQ(watcher.GetChangedFiles(), Names{b});
}

TEST(FileWatcher, ClearWatchesWithoutWaitKeepsThreadedRecords)
{
    vorn::test::TempFolder tmp;
    const std::wstring a = WriteFile(tmp, "a", "a");
    const std::wstring b = WriteFile(tmp, "b", "b");

    CFileWatcher threaded(true, 1000);
    threaded.WatchFile(a, true);
    threaded.WatchFile(b, false);
    // Without waiting, a threaded watcher keeps its records and marks.
    threaded.ClearWatches(false);
    EXPECT_EQ(threaded.GetChangedFiles(), Names{a});
    EXPECT_TRUE(threaded.WatchFile(b, true));  // still recorded: nothing changes
    EXPECT_EQ(threaded.GetChangedFiles(), Names{a});
    // Waiting drops the records, so b is then watched afresh and takes the mark.
    threaded.ClearWatches(true);
    EXPECT_FALSE(threaded.IsFilesChanged());
    EXPECT_TRUE(threaded.WatchFile(b, true));  // a new record
    EXPECT_EQ(threaded.GetChangedFiles(), Names{b});

    CFileWatcher polled(false, 1000);
    polled.WatchFile(a, true);
    // A polled watcher drops its records even without waiting.
    polled.ClearWatches(false);
    EXPECT_TRUE(polled.GetChangedFiles().empty());
}

TEST(FileWatcher, DisabledWatchingRefusesEvenKnownNames)
{
    WatchingSwitchGuard restore;
    vorn::test::TempFolder tmp;
    const std::wstring a = WriteFile(tmp, "a", "a");
    const std::wstring b = WriteFile(tmp, "b", "b");
    CFileWatcher watcher(false, 1000);
    ASSERT_TRUE(watcher.WatchFile(a, false));

    vorn::misc::SetFileWatchingDisabled(true);
    EXPECT_TRUE(vorn::misc::IsFileWatchingDisabled());
    // While watching is disabled, even an already watched name is refused, and no change is
    // reported.
    EXPECT_FALSE(watcher.WatchFile(a, true));
    EXPECT_FALSE(watcher.WatchFile(b, true));
    EXPECT_FALSE(watcher.IsFilesChanged());

    vorn::misc::SetFileWatchingDisabled(false);
    // After re-enabling, b is a new record and takes the mark.
    EXPECT_TRUE(watcher.WatchFile(b, true));
    EXPECT_EQ(watcher.GetChangedFiles(), Names{b});
}

TEST(FileWatcher, DestructionJoinsEveryThread)
{
    // The threads of this process, as the system lists them.
    auto threads = [] {
        size_t n = 0;
        // Each directory under /proc/self/task is one thread of this process, so this test needs
        // Linux.
        for (const auto& entry : fs::directory_iterator("/proc/self/task")) n += entry.is_directory();
        return n;
    };
    vorn::test::TempFolder tmp;
    std::vector<std::wstring> files;
    for (int i = 0; i < 8; ++i) files.push_back(WriteFile(tmp, "f" + std::to_string(i), "x"));
    // A sanitizer starts its own helper thread with the first thread made:
    // let that happen before counting.
    std::thread([] {}).join();
    const size_t before = threads();
    for (bool toldToStopFirst : {false, true}) {
        {
            CFileWatcher watcher(true, 1000);
            for (const auto& f : files) watcher.WatchFile(f, false);
            // Eight files give eight threads.
            EXPECT_EQ(threads(), before + files.size());
            // Telling the threads to stop first still leaves the destructor to join them.
            if (toldToStopFirst) watcher.ClearWatches(false);
        }
        // Joined, not merely told to stop: none of them is left running.
        EXPECT_EQ(threads(), before) << toldToStopFirst;
    }
}
