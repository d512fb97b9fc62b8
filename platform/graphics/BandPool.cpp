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
constexpr uint32_t kMostParts = kMostWorkers + 1;
// A part's span: the run's number in 24 bits (a late worker is late by a run
// or two, never by millions), its next band and its end in 20 each.
constexpr uint32_t kBandBits = 20;
constexpr uint32_t kMostBands = (1u << kBandBits) - 1;
constexpr uint64_t kBandMask = kMostBands;
constexpr uint64_t kRunMask = (uint64_t(1) << 24) - 1;
// How long the calling thread spins for the last bands before it sleeps:
// about a band's time, more than waking it would cost. It yields its
// processor now and then, in case the thread it waits for is queued there.
constexpr std::chrono::microseconds kFinishSpin{500};
constexpr uint32_t kSpinsBetweenYields = 64;
// How long a worker woken ahead of a run waits for it awake: longer than a
// frame's draws take to gather, short enough that a frame drawn on one
// thread after all costs little. Waking a sleeping thread takes 50 to
// 200 us on a virtual machine, a tenth of a frame drawn in bands.
constexpr std::chrono::microseconds kAheadWait{1000};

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

uint64_t Span(uint64_t run, uint64_t front, uint64_t end)
{
    return (run & kRunMask) << (2 * kBandBits) | front << kBandBits | end;
}

// The parts' first bands, each part holding at least one band and the first
// starting at band 0; at most one part per thread.
std::vector<uint32_t> Parts(const std::vector<uint32_t>& starts, uint32_t count, uint32_t threads)
{
    std::vector<uint32_t> parts{0};
    for (size_t i = 1; i < starts.size() && parts.size() < std::min(threads, kMostParts); ++i) {
        if (starts[i] > parts.back() && starts[i] < count) parts.push_back(starts[i]);
    }
    return parts;
}

// Which part thread `self` takes from next, and whether from the front (its
// own) or the back; shared by the run and the path an idle machine gives.
template <typename Left>
bool Choose(uint32_t parts, uint32_t self, const Left& left, uint32_t& part, bool& own)
{
    if (self < parts && left(self)) {
        part = self;
        own = true;
        return true;
    }
    for (uint32_t k = 1; k <= parts; ++k) {
        const uint32_t p = (self + k) % parts;
        if (p != self && left(p)) {
            part = p;
            own = false;
            return true;
        }
    }
    return false;
}

}  // namespace

double BandPool::Times::LongestPath(double spent) const
{
    const auto count = static_cast<uint32_t>(bands.size());
    const std::vector<uint32_t> parts = Parts(starts, count, threads);
    std::vector<uint32_t> front(parts.begin(), parts.end()), end(parts.size(), count);
    for (size_t p = 0; p + 1 < parts.size(); ++p) end[p] = parts[p + 1];
    const auto partCount = static_cast<uint32_t>(parts.size());
    // Whichever thread comes free first takes its next band, the caller first on a tie.
    std::vector<double> free(std::max(threads, 1u), 0.0);
    for (;;) {
        const auto self = static_cast<uint32_t>(std::min_element(free.begin(), free.end()) - free.begin());
        uint32_t part = 0;
        bool own = false;
        if (!Choose(
                partCount, self, [&](uint32_t p) { return front[p] < end[p]; }, part, own))
            break;
        free[self] += bands[own ? front[part]++ : --end[part]];
    }
    return spent - caller - waited + *std::max_element(free.begin(), free.end());
}

BandPool::BandPool() : m_Spans(new Part[kMostParts]) {}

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

uint64_t BandPool::WokenAhead() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_WokenAhead;
}

void BandPool::Expect(uint32_t threads)
{
    uint32_t wake = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto workers = static_cast<uint32_t>(m_Workers.size());
        wake = std::min(std::max(threads, 1u) - 1, workers);
        if (wake <= m_Expected) return;
        wake -= m_Expected;
        m_Expected += wake;
        m_WokenAhead += wake;
    }
    for (uint32_t i = 0; i < wake; ++i) m_Started.notify_one();
}

uint32_t BandPool::Run(uint32_t count, uint32_t threads, const std::function<void(uint32_t)>& work,
                       const std::vector<uint32_t>& starts)
{
    if (count == 0) return 0;
    if (count > kMostBands) {
        // More bands than a span counts: drawn a run's worth at a time.
        uint32_t used = 0;
        for (uint32_t base = 0; base < count; base += kMostBands) {
            const uint32_t n = std::min(kMostBands, count - base);
            used = std::max(used, Run(n, threads, [&](uint32_t band) { work(base + band); }));
        }
        return used;
    }
    uint64_t run = 0;
    uint32_t wanted = 0;
    uint32_t parts = 0;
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
        m_Wanted = wanted;
        m_Joined = 0;
        m_Times = Times();
        m_Times.bands.assign(count, 0.0);
        m_Times.threads = wanted + 1;
        m_Times.starts = Parts(starts, count, wanted + 1);
        parts = static_cast<uint32_t>(m_Times.starts.size());
        m_Parts = parts;
        m_Unfinished.store(count, std::memory_order_relaxed);
        for (uint32_t p = 0; p < parts; ++p) {
            const uint32_t end = p + 1 < parts ? m_Times.starts[p + 1] : count;
            // The caller holds the first band from the start: a worker waking
            // on its processor must not leave it waiting with nothing to draw.
            const uint32_t front = p == 0 ? 1 : m_Times.starts[p];
            m_Spans[p].span.store(Span(run, front, end), std::memory_order_release);
        }
        m_Expected = 0;
        m_Posted.store(run, std::memory_order_release);
    }
    // One worker wakes here and wakes the others: the calling thread starts
    // drawing after a single wake-up.
    if (wanted) m_Started.notify_one();
    const double spent = Drain(run, parts, 0, &work, true);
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

uint32_t BandPool::Take(uint64_t run, uint32_t parts, uint32_t self)
{
    const uint64_t tag = run & kRunMask;
    uint64_t seen[kMostParts];
    const auto left = [&](uint32_t p) {
        seen[p] = m_Spans[p].span.load(std::memory_order_acquire);
        return (seen[p] >> (2 * kBandBits)) == tag && ((seen[p] >> kBandBits) & kBandMask) < (seen[p] & kBandMask);
    };
    uint32_t part = 0;
    bool own = false;
    while (Choose(parts, self, left, part, own)) {
        uint64_t span = seen[part];
        // Another thread may take the band first: then the part is looked at again.
        while ((span >> (2 * kBandBits)) == tag && ((span >> kBandBits) & kBandMask) < (span & kBandMask)) {
            const uint64_t next = own ? span + (uint64_t(1) << kBandBits) : span - 1;
            if (m_Spans[part].span.compare_exchange_weak(span, next, std::memory_order_acq_rel,
                                                         std::memory_order_acquire))
                return static_cast<uint32_t>(own ? (span >> kBandBits) & kBandMask : (span & kBandMask) - 1);
        }
    }
    return UINT32_MAX;
}

double BandPool::Drain(uint64_t run, uint32_t parts, uint32_t self, const std::function<void(uint32_t)>* work,
                       bool holdsFirst)
{
    double spent = 0;
    // A band's time runs from the end of the one before: taking a band costs
    // next to nothing, reading this clock a system call.
    double start = ThreadMilliseconds();
    for (bool first = holdsFirst;; first = false) {
        const uint32_t band = first ? 0 : Take(run, parts, self);
        if (band == UINT32_MAX) return spent;
        (*work)(band);
        const double end = ThreadMilliseconds();
        const double time = end - start;
        start = end;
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

void BandPool::AwaitRun(uint64_t seen)
{
    const auto until = std::chrono::steady_clock::now() + kAheadWait;
    for (uint32_t spins = 1; m_Posted.load(std::memory_order_acquire) == seen; ++spins) {
        Pause();
        if (spins % kSpinsBetweenYields != 0) continue;
        if (std::chrono::steady_clock::now() > until) return;
        std::this_thread::yield();
    }
}

void BandPool::WorkerLoop(uint32_t index)
{
    uint64_t seen = 0;
    for (;;) {
        uint64_t run = 0;
        uint32_t parts = 0;
        const std::function<void(uint32_t)>* work = nullptr;
        uint32_t wakeOthers = 0;
        // None: the calling thread's processor is the only one, shared.
        uint32_t processor = UINT32_MAX;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Only the workers the run wants join it: more would crowd its processors.
            const auto joins = [&] { return m_Run != seen && m_Joined < m_Wanted; };
            m_Started.wait(lock, [&] { return m_Stop || joins() || m_Expected > 0; });
            if (m_Stop) return;
            if (!m_Processors.empty()) processor = m_Processors[index % m_Processors.size()];
            if (!joins()) {
                --m_Expected;
                const uint64_t last = m_Run;
                lock.unlock();
                PinToProcessor(processor);
                AwaitRun(last);
                continue;
            }
            seen = run = m_Run;
            parts = m_Parts;
            work = m_Work;
            if (++m_Joined == 1) wakeOthers = m_Wanted - 1;
        }
        for (uint32_t i = 0; i < wakeOthers; ++i) m_Started.notify_one();
        // Moves off the calling thread's processor now if it has just come
        // there, and wakes on its own next time.
        PinToProcessor(processor);
        // Worker i draws part i + 1 first: the same rows from run to run.
        Drain(run, parts, index + 1, work, false);
    }
}

}  // namespace platform::gfx
