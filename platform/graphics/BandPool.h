#pragma once
// The threads that draw the bands of a frame: Run hands out bands to the
// calling thread and to workers started on first need, and returns when
// every band is drawn. Each worker keeps to a processor of its own, not the
// calling thread's: left free, a woken thread is often put on the processor
// of the thread that woke it, and the two take turns on it while the others
// stay idle.
// Bands are taken one at a time as threads come free, so a worker that wakes
// late or is held up leaves its share to the others. Workers sleep between
// frames and are joined when the pool goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gfx {

class BandPool {
public:
    BandPool() = default;
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Calls work(band) once for each band 0 .. count - 1, on the calling
    // thread and at most threads - 1 workers, in any order; the threads it
    // was handed to. One caller at a time.
    uint32_t Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work);
    uint32_t WorkerCount() const;

    // Processor time the last run took in milliseconds: the calling thread's
    // bands and its wait for the others' (it spins a while), and each band's
    // on whichever thread drew it.
    struct Times {
        double caller = 0;
        double waited = 0;
        std::vector<double> bands;
        uint32_t threads = 1;
        // The run's longest path when the calling thread spent `spent` in all
        // around and in it, and each of its threads had a processor of its
        // own, taking the bands in order as it came free: what an idle machine
        // gives, however a shared one schedules the threads.
        double LongestPath(double spent) const;
    };
    Times LastTimes() const;

private:
    void WorkerLoop(uint32_t index);
    // Takes and draws bands of the given run until none is left, band 0
    // first when the caller holds it; the processor time spent on them.
    double Drain(uint64_t run, uint32_t count, const std::function<void(uint32_t)>* work, bool holdsFirst);
    // Until every band of the run is drawn: a short spin first, as the last
    // bands are short, then asleep.
    void AwaitFinished();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Started;
    std::condition_variable m_Finished;
    std::vector<std::thread> m_Workers;
    // The processors the workers keep to, in turn: those the process may use
    // but the one the calling thread last ran on.
    std::vector<uint32_t> m_Processors;
    const std::function<void(uint32_t)>* m_Work = nullptr;
    uint32_t m_Count = 0;
    // Workers the run wants, and those that joined it so far.
    uint32_t m_Wanted = 0;
    uint32_t m_Joined = 0;
    uint64_t m_Run = 0;
    bool m_Stop = false;
    std::atomic<uint32_t> m_Unfinished{0};
    Times m_Times;
    // The run's number in the high half and the next band in the low half, so
    // that a worker waking late never takes a band of a later run.
    std::atomic<uint64_t> m_Next{0};
};

}  // namespace platform::gfx
