#include "platform/graphics/BandPool.h"

#include <algorithm>
#include <system_error>

#include <time.h>

#include "platform/system/Threads.h"

namespace platform::gfx {

namespace {

// More threads than this gain nothing on a frame.
constexpr uint32_t kMostWorkers = 63;

double ThreadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

BandPool::~BandPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Started.notify_all();
    for (std::thread& worker : m_Workers) worker.join();
}

uint32_t BandPool::WorkerCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<uint32_t>(m_Workers.size());
}

void BandPool::Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work)
{
    if (count == 0) return;
    uint64_t run = 0;
    uint32_t wanted = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        wanted = std::min({count, std::max(threads, 1u), kMostWorkers + 1}) - 1;
        while (m_Workers.size() < wanted) {
            try {
                m_Workers.emplace_back([this] { WorkerLoop(); });
            } catch (const std::system_error&) {
                break;  // fewer threads draw more bands each
            }
        }
        run = ++m_Run;
        m_Work = &work;
        m_Count = count;
        m_Unfinished = count;
        // The caller holds the first band from the start: a worker waking
        // on its processor must not leave it waiting with nothing to draw.
        m_Next.store(run << 32 | 1);
        m_Times = Times();
    }
    // Only the workers the run wants wake: more would crowd its processors.
    for (uint32_t i = 0; i < wanted; ++i) m_Started.notify_one();
    const double spent = Drain(run, count, &work, true);
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Finished.wait(lock, [&] { return m_Unfinished == 0; });
    m_Work = nullptr;
    m_Times.caller = spent;
}

BandPool::Times BandPool::LastTimes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Times;
}

double BandPool::Drain(uint64_t run, uint32_t count, const std::function<void(uint32_t)>* work, bool holdsFirst)
{
    double spent = 0;
    for (bool first = holdsFirst;; first = false) {
        uint64_t next = run << 32;
        if (!first) {
            next = m_Next.load();
            do {
                if ((next >> 32) != run || static_cast<uint32_t>(next) >= count) return spent;
            } while (!m_Next.compare_exchange_weak(next, next + 1));
        }
        const double start = ThreadMilliseconds();
        (*work)(static_cast<uint32_t>(next));
        const double band = ThreadMilliseconds() - start;
        spent += band;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A band's time counts towards the run it belongs to.
        if (m_Run == run) m_Times.longestBand = std::max(m_Times.longestBand, band);
        if (--m_Unfinished == 0) m_Finished.notify_all();
    }
}

void BandPool::WorkerLoop()
{
    UseAllowedProcessors();
    uint64_t seen = 0;
    for (;;) {
        uint64_t run = 0;
        uint32_t count = 0;
        const std::function<void(uint32_t)>* work = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Started.wait(lock, [&] { return m_Stop || m_Run != seen; });
            if (m_Stop) return;
            seen = run = m_Run;
            count = m_Count;
            work = m_Work;
        }
        if (work) Drain(run, count, work, false);
    }
}

}  // namespace platform::gfx
