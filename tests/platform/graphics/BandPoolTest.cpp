#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/graphics/BandPool.h"
#include "platform/system/Threads.h"

using namespace platform::gfx;

namespace {

// Who drew each band of a run.
struct Drawn {
    std::mutex mutex;
    std::vector<std::thread::id> by;
    explicit Drawn(uint32_t count) : by(count) {}
    void Note(uint32_t band)
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(by[band], std::thread::id()) << "band " << band << " drawn twice";
        by[band] = std::this_thread::get_id();
    }
    std::set<std::thread::id> Threads() const { return {by.begin(), by.end()}; }
};

}  // namespace

// Every band once, on no more threads than asked; a run asking for fewer
// threads than the one before leaves the extra workers asleep.
TEST(BandPool, DrawsEachBandOnceOnTheThreadsAsked)
{
    BandPool pool;
    for (const uint32_t threads : {4u, 2u, 1u, 3u}) {
        for (int run = 0; run < 20; ++run) {
            Drawn drawn(40);
            const auto work = [&](uint32_t band) {
                drawn.Note(band);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            };
            EXPECT_EQ(pool.Run(40, threads, work), threads);
            EXPECT_EQ(drawn.Threads().count(std::thread::id()), 0u) << "a band was not drawn";
            EXPECT_LE(drawn.Threads().size(), threads);
            EXPECT_EQ(pool.LastTimes().bands.size(), 40u);
        }
    }
    EXPECT_EQ(pool.WorkerCount(), 3u);
    EXPECT_EQ(pool.Run(3, 8, [](uint32_t) {}), 3u);  // no more threads than bands
    EXPECT_EQ(pool.WorkerCount(), 3u);
}

// A run of more bands than a part's span counts (2^20 - 1) still draws each
// of them once.
TEST(BandPool, MoreBandsThanASpanCountsAreEachDrawnOnce)
{
    BandPool pool;
    const uint32_t count = (1u << 20) + 3;
    std::vector<uint8_t> drawn(count, 0);
    EXPECT_EQ(pool.Run(count, 2, [&](uint32_t band) { ++drawn[band]; }), 2u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 1), std::ptrdiff_t(count));
}

// A worker held up in its band leaves every other band to the calling
// thread, which does not wait for it to take them.
TEST(BandPool, HeldUpWorkerLeavesItsShareToTheOthers)
{
    BandPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<uint32_t> byCaller{0};
    const uint32_t count = 6;
    pool.Run(count, 2, [&](uint32_t) {
        if (std::this_thread::get_id() == caller) {
            ++byCaller;
            return;
        }
        // Held up until the caller has drawn the rest (or long past any wake-up).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (byCaller.load() < count - 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_GE(byCaller.load(), count - 1);
}

// Each worker draws on a processor of its own, never the calling thread's,
// so that no two threads of a run take turns on one processor while another
// stays idle; the caller moving to another processor moves them off it.
TEST(BandPool, WorkersKeepOffTheCallersProcessor)
{
    const std::vector<uint32_t> processors = platform::AllowedProcessors();
    if (processors.size() < 2) GTEST_SKIP() << "needs 2 processors";
    const auto threads = uint32_t(std::min<size_t>(processors.size(), 3));
    // On a thread of its own, so that pinning it leaves the test's alone.
    std::thread([&] {
        BandPool pool;
        for (const uint32_t callerProcessor : {processors[0], processors[1]}) {
            ASSERT_TRUE(platform::PinToProcessor(callerProcessor));
            for (int run = 0; run < 10; ++run) {
                std::mutex mutex;
                std::map<std::thread::id, std::set<uint32_t>> seen;
                pool.Run(12, threads, [&](uint32_t) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
                    while (std::chrono::steady_clock::now() < until) {}
                    std::lock_guard<std::mutex> lock(mutex);
                    seen[std::this_thread::get_id()].insert(platform::CurrentProcessor());
                });
                std::set<uint32_t> workers;
                for (const auto& [thread, where] : seen) {
                    if (thread == std::this_thread::get_id()) continue;
                    ASSERT_EQ(where.size(), 1u) << "a worker moved during the run";
                    EXPECT_NE(*where.begin(), callerProcessor) << "a worker on the caller's processor";
                    EXPECT_TRUE(workers.insert(*where.begin()).second) << "two workers on one processor";
                }
            }
        }
    }).join();
}

// Workers woken ahead of a run that does not come, or comes on fewer
// threads, go back to sleep and take the runs after as before; a pool going
// while they wait awake ends at once.
TEST(BandPool, WorkersWokenAheadOfARunTakeTheRunsAfterAsBefore)
{
    {
        BandPool pool;
        pool.Expect(3);  // no worker yet: nothing to wake
        EXPECT_EQ(pool.WorkerCount(), 0u);
        EXPECT_EQ(pool.Run(12, 3, [](uint32_t) {}), 3u);
        for (const uint32_t threads : {3u, 2u, 1u, 3u}) {
            pool.Expect(3);
            pool.Expect(3);  // twice wakes no more than the workers
            std::this_thread::sleep_for(std::chrono::milliseconds(3));  // past the awake wait
            Drawn drawn(12);
            EXPECT_EQ(pool.Run(12, threads, [&](uint32_t band) { drawn.Note(band); }), threads);
            EXPECT_EQ(drawn.Threads().count(std::thread::id()), 0u) << "a band was not drawn";
            EXPECT_LE(drawn.Threads().size(), threads);
        }
        pool.Expect(3);  // the pool goes while its workers wait awake, and must not hang
    }
}

// Each thread draws its own part first, the same rows run after run, then
// the last bands of the others' parts; the longest path follows the same
// rule on an idle machine.
TEST(BandPool, EachThreadDrawsItsOwnPartFirstThenTheOthersLastBands)
{
    BandPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    for (int run = 0; run < 5; ++run) {
        Drawn drawn(8);
        std::atomic<bool> workerDrew{false};
        std::vector<uint32_t> workerOrder;
        pool.Run(
            8, 2,
            [&](uint32_t band) {
                drawn.Note(band);
                if (std::this_thread::get_id() != caller) {
                    workerOrder.push_back(band);
                    workerDrew = true;
                    return;
                }
                // The caller's first band lasts until the worker has drawn
                // one (or long past any wake-up), so both take part.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (band == 0 && !workerDrew && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            },
            {0, 4});
        ASSERT_TRUE(workerDrew.load());
        EXPECT_EQ(drawn.by[0], caller);
        // The worker began with its own part's first band and went on in order.
        ASSERT_FALSE(workerOrder.empty());
        EXPECT_EQ(workerOrder.front(), 4u);
        for (size_t i = 1; i < workerOrder.size() && workerOrder[i] >= 4; ++i)
            EXPECT_EQ(workerOrder[i], workerOrder[i - 1] + 1);
        // Having drawn its part, it took the caller's from the end.
        if (workerOrder.size() > 4) {
            EXPECT_EQ(workerOrder[4], 3u);
        }
        EXPECT_EQ(pool.LastTimes().starts, (std::vector<uint32_t>{0, 4}));
    }
}

// The longest path lays the bands out on the run's threads as an idle machine
// would: whichever thread comes free takes the next band of its own part, or
// else the last band of another's.
TEST(BandPool, LongestPathLaysTheBandsOutOnTheThreads)
{
    const struct {
        std::vector<double> bands;
        std::vector<uint32_t> starts;
        uint32_t threads;
        double path;  // with 1 spent besides the bands, 0.5 of it waiting
    } cases[] = {
        {{4, 1, 1, 1, 1}, {}, 2, 4},  // the other takes the rest from the end while the first is drawn
        {{1, 1, 1, 1, 4}, {}, 2, 4},  // the long last band is the other's first
        {{2, 2, 2}, {}, 3, 2},        // one band each
        {{2, 2, 2}, {}, 1, 6},        // one thread draws them all
        {{3, 1, 2, 2, 1}, {}, 4, 3},
        {{2, 1, 1, 2, 1, 1}, {0, 3}, 2, 4},     // each its own part
        {{1, 1, 1, 1, 6, 1}, {0, 4}, 2, 6},     // the caller takes the end of the held-up part
        {{1, 1, 1, 1}, {0, 2, 2, 9}, 3, 2},     // empty and past-the-end parts are dropped
    };
    for (const auto& c : cases) {
        BandPool::Times times;
        times.bands = c.bands;
        times.starts = c.starts;
        times.threads = c.threads;
        times.waited = 0.5;
        times.caller = 0;
        for (const double band : c.bands) times.caller += band;  // as if the caller drew all
        const double spent = times.caller + 1;
        EXPECT_DOUBLE_EQ(times.LongestPath(spent), c.path + 0.5) << c.threads << " threads, case " << (&c - cases);
    }
}
