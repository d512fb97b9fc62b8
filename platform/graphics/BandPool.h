#pragma once
// The threads that draw the bands of a frame: Run hands out bands to the
// calling thread and to workers started on first need, and returns when
// every band is drawn. Each worker keeps to a processor of its own, not the
// calling thread's: left free, a woken thread is often put on the processor
// of the thread that woke it, and the two take turns on it while the others
// stay idle.
// The bands may be grouped in parts, one per thread: each thread draws the
// bands of its own part first, in order, so that a frame's rows are drawn by
// the same thread frame after frame and stay in its processor's caches; then
// it takes the last bands of the others' parts, one at a time, so that a
// worker that wakes late or is held up leaves its share to the others.
// Workers sleep between frames and are joined when the pool goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gfx {

class BandPool {
public:
    BandPool();
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Calls work(band) once for each band 0 .. count - 1, on the calling
    // thread and at most threads - 1 workers, in any order; the threads it
    // was handed to. `starts` gives the first band of each part in order
    // (the calling thread's part first); none, or one, makes the whole run
    // the calling thread's part. One caller at a time.
    uint32_t Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work,
                 const std::vector<uint32_t>& starts = {});
    // Says a run on this many threads is coming soon (its draws are being
    // gathered): the workers it will want wake now and wait for it awake a
    // short while, so that their waking overlaps the gathering rather than
    // the drawing. Workers not started yet start at the run.
    void Expect(uint32_t threads);
    uint32_t WorkerCount() const;
    // The workers woken ahead of a run so far.
    uint64_t WokenAhead() const;

    // Processor time the last run took in milliseconds: the calling thread's
    // bands and its wait for the others' (it spins a while), and each band's
    // on whichever thread drew it.
    struct Times {
        double caller = 0;
        double waited = 0;
        std::vector<double> bands;
        uint32_t threads = 1;
        // The parts' first bands, as the run used them.
        std::vector<uint32_t> starts;
        // The run's longest path when the calling thread spent `spent` in all
        // around and in it, and each of its threads had a processor of its
        // own, taking bands as the run hands them out whenever it comes free:
        // what an idle machine gives, however a shared one schedules the
        // threads.
        double LongestPath(double spent) const;
    };
    Times LastTimes() const;

private:
    // A part's bands still to draw: the run's number in the high bits, so
    // that a worker late for a run never takes a band of a later one, then
    // the next band from the front and the end of those left.
    struct alignas(64) Part {
        std::atomic<uint64_t> span{0};
    };

    void WorkerLoop(uint32_t index);
    // The next band for thread `self` of the run: the front of its own part,
    // else the last band of another's; none left gives UINT32_MAX.
    uint32_t Take(uint64_t run, uint32_t parts, uint32_t self);
    // Takes and draws bands of the given run until none is left, band 0
    // first when the caller holds it; the processor time spent on them.
    double Drain(uint64_t run, uint32_t parts, uint32_t self, const std::function<void(uint32_t)>* work,
                 bool holdsFirst);
    // Until every band of the run is drawn: a short spin first, as the last
    // bands are short, then asleep.
    void AwaitFinished();
    // Awake until a run after `seen` is posted or a while has passed.
    void AwaitRun(uint64_t seen);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Started;
    std::condition_variable m_Finished;
    std::vector<std::thread> m_Workers;
    // The processors the workers keep to, in turn: those the process may use
    // but the one the calling thread last ran on.
    std::vector<uint32_t> m_Processors;
    const std::function<void(uint32_t)>* m_Work = nullptr;
    uint32_t m_Parts = 0;
    // Workers the run wants, and those that joined it so far.
    uint32_t m_Wanted = 0;
    uint32_t m_Joined = 0;
    // Workers asked to wake ahead of the next run and not yet awake.
    uint32_t m_Expected = 0;
    uint64_t m_WokenAhead = 0;
    uint64_t m_Run = 0;
    bool m_Stop = false;
    std::atomic<uint32_t> m_Unfinished{0};
    // The last run's number, read by workers waiting awake for the next.
    std::atomic<uint64_t> m_Posted{0};
    Times m_Times;
    std::unique_ptr<Part[]> m_Spans;
};

}  // namespace platform::gfx
