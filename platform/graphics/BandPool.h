#pragma once
// The threads that draw the bands of a frame: Run hands out bands to the
// calling thread and to workers started on first need (each widened to the
// processors the process may use), and returns when every band is drawn.
// Workers sleep between frames and are joined when the pool goes.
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
    // thread and at most threads - 1 workers, in any order. One caller at a time.
    void Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work);
    uint32_t WorkerCount() const;

    // Processor time the last run took in milliseconds: the calling thread's
    // bands, and the most one band took, on whichever thread drew it.
    struct Times {
        double caller = 0;
        double longestBand = 0;
        // The run's longest path when the calling thread spent `spent` in all
        // around and in it, and each band had a processor of its own: what an
        // idle machine gives, however a shared one schedules the threads.
        double LongestPath(double spent) const { return spent - caller + longestBand; }
    };
    Times LastTimes() const;

private:
    void WorkerLoop();
    // Takes and draws bands of the given run until none is left, band 0
    // first when the caller holds it; the processor time spent on them.
    double Drain(uint64_t run, uint32_t count, const std::function<void(uint32_t)>* work, bool holdsFirst);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Started;
    std::condition_variable m_Finished;
    std::vector<std::thread> m_Workers;
    const std::function<void(uint32_t)>* m_Work = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Unfinished = 0;
    uint64_t m_Run = 0;
    bool m_Stop = false;
    Times m_Times;
    // The run's number in the high half and the next band in the low half, so
    // that a worker waking late never takes a band of a later run.
    std::atomic<uint64_t> m_Next{0};
};

}  // namespace platform::gfx
