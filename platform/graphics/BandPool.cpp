#include "platform/graphics/BandPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <time.h>

#include "platform/system/Threads.h"

namespace platform::gfx {

namespace {

// More threads than this gain nothing on a frame.
constexpr uint32_t kMostWorkers = 63;
// How long the calling thread spins for the last bands before it sleeps:
// about a band's time, more than waking it would cost. It yields its
// processor now and then, in case the thread it waits for is queued there.
constexpr std::chrono::microseconds kFinishSpin{500};
constexpr uint32_t kSpinsBetweenYields = 64;

double ThreadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

double BandPool::Times::LongestPath(double spent) const
{
    // Each thread takes the next band when it comes free, the caller band 0.
    std::vector<double> free(std::max(threads, 1u), 0.0);
    for (const double band : bands) {
        const auto first = std::min_element(free.begin(), free.end());
        *first += band;
    }
    return spent - caller - waited + *std::max_element(free.begin(), free.end());
}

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

uint32_t BandPool::Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work)
{
    if (count == 0) return 0;
    uint64_t run = 0;
    uint32_t wanted = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        wanted = std::min({count, std::max(threads, 1u), kMostWorkers + 1}) - 1;
        if (wanted) {
            const uint32_t caller = CurrentProcessor();
            m_Processors = AllowedProcessors();
            m_Processors.erase(std::remove(m_Processors.begin(), m_Processors.end(), caller), m_Processors.end());
        }
        while (m_Workers.size() < wanted) {
            try {
                const auto index = static_cast<uint32_t>(m_Workers.size());
                m_Workers.emplace_back([this, index] { WorkerLoop(index); });
            } catch (const std::system_error&) {
                break;  // fewer threads draw more bands each
            }
        }
        wanted = std::min(wanted, static_cast<uint32_t>(m_Workers.size()));
        run = ++m_Run;
        m_Work = &work;
        m_Count = count;
        m_Wanted = wanted;
        m_Joined = 0;
        m_Times = Times();
        m_Times.bands.assign(count, 0.0);
        m_Times.threads = wanted + 1;
        m_Unfinished.store(count, std::memory_order_relaxed);
        // The caller holds the first band from the start: a worker waking
        // on its processor must not leave it waiting with nothing to draw.
        m_Next.store(run << 32 | 1, std::memory_order_release);
    }
    // One worker wakes here and wakes the others: the calling thread starts
    // drawing after a single wake-up.
    if (wanted) m_Started.notify_one();
    const double spent = Drain(run, count, &work, true);
    const double waitStart = ThreadMilliseconds();
    AwaitFinished();
    const double waited = ThreadMilliseconds() - waitStart;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Work = nullptr;
    m_Wanted = 0;
    m_Times.caller = spent;
    m_Times.waited = waited;
    return wanted + 1;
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
            next = m_Next.load(std::memory_order_acquire);
            do {
                if ((next >> 32) != run || static_cast<uint32_t>(next) >= count) return spent;
            } while (!m_Next.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel));
        }
        const auto band = static_cast<uint32_t>(next);
        const double start = ThreadMilliseconds();
        (*work)(band);
        const double time = ThreadMilliseconds() - start;
        spent += time;
        // Each band's slot is written by the one thread that drew it, before
        // the count that the caller waits on falls.
        m_Times.bands[band] = time;
        if (m_Unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished.notify_all();
        }
    }
}

void BandPool::AwaitFinished()
{
    const auto until = std::chrono::steady_clock::now() + kFinishSpin;
    for (uint32_t spins = 1; m_Unfinished.load(std::memory_order_acquire) != 0; ++spins) {
        Pause();
        if (spins % kSpinsBetweenYields != 0) continue;
        if (std::chrono::steady_clock::now() > until) {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Finished.wait(lock, [&] { return m_Unfinished.load(std::memory_order_acquire) == 0; });
            return;
        }
        std::this_thread::yield();
    }
}

void BandPool::WorkerLoop(uint32_t index)
{
    uint64_t seen = 0;
    for (;;) {
        uint64_t run = 0;
        uint32_t count = 0;
        const std::function<void(uint32_t)>* work = nullptr;
        uint32_t wakeOthers = 0;
        // None: the calling thread's processor is the only one, shared.
        uint32_t processor = UINT32_MAX;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Only the workers the run wants join it: more would crowd its processors.
            m_Started.wait(lock, [&] { return m_Stop || (m_Run != seen && m_Joined < m_Wanted); });
            if (m_Stop) return;
            seen = run = m_Run;
            count = m_Count;
            work = m_Work;
            if (++m_Joined == 1) wakeOthers = m_Wanted - 1;
            if (!m_Processors.empty()) processor = m_Processors[index % m_Processors.size()];
        }
        for (uint32_t i = 0; i < wakeOthers; ++i) m_Started.notify_one();
        // Moves off the calling thread's processor now if it has just come
        // there, and wakes on its own next time.
        PinToProcessor(processor);
        Drain(run, count, work, false);
    }
}

}  // namespace platform::gfx
