/*
 * Gives NamedEvent a futex-backed flag in a shared 32-bit word. Create and Open map it through
 * SharedMemory, Set raises the word to 1 and wakes a sleeper, and Wait claims a 1 by swapping it
 * back to 0.
 */
#include "platform/system/NamedEvent.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform {
namespace {

// The atomic must have the plain word's size and never use a lock, or it could not be laid over
// memory shared with another process.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

std::atomic<uint32_t>* WordOf(const SharedMemory& m)
{
    return reinterpret_cast<std::atomic<uint32_t>*>(m.Data());
}

// The kernel reads the word itself here: a word it cannot reach is EFAULT,
// never a signal.
long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* deadline)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

NamedEvent::~NamedEvent()
{
    Close();
}

bool NamedEvent::Create(const std::string& name, bool initialState)
{
    Close();
    if (!m_Memory.Create(name, sizeof(uint32_t))) return false;
    WordOf(m_Memory)->store(initialState ? 1 : 0);
    return true;
}

bool NamedEvent::Open(const std::string& name)
{
    Close();
    if (!m_Memory.Open(name, true)) return false;
    if (m_Memory.Size() < sizeof(uint32_t)) {
        m_Memory.Close();
        return false;
    }
    return true;
}

void NamedEvent::Close()
{
    m_Memory.Close();
}

void NamedEvent::Set()
{
    if (!m_Memory.Data() || m_Memory.IsBroken()) return;
    std::atomic<uint32_t>* word = WordOf(m_Memory);
    // Only a change from 0 to 1 wakes, and then one waiter, since one successful wait consumes the
    // event.
    if (word->exchange(1) == 0 && Futex(word, FUTEX_WAKE_BITSET, 1, nullptr) < 0 && errno == EFAULT)
        m_Memory.SetBroken();
}

bool NamedEvent::Wait(uint32_t timeoutMs)
{
    if (!m_Memory.Data()) return false;
    std::atomic<uint32_t>* word = WordOf(m_Memory);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // For 2500 ms at 10.8 s this gives 12 s plus 1.3e9 ns, carried below to 13.3 s; the futex wait
    // reads it as an absolute monotonic time.
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (m_Memory.IsBroken()) return false;
        uint32_t expected = 1;
        // Swapping 1 to 0 both detects and resets the event, so two waiters cannot both claim one
        // set.
        if (word->compare_exchange_strong(expected, 0)) return true;
        // Sleeps only while the word is still 0, until the absolute deadline.
        if (Futex(word, FUTEX_WAIT_BITSET, 0, &deadline) == 0) continue;
        if (errno == EFAULT) m_Memory.SetBroken();
        else if (errno == ETIMEDOUT) {
            expected = 1;
            return word->compare_exchange_strong(expected, 0) && !m_Memory.IsBroken();
        } else if (errno != EAGAIN && errno != EINTR) return false;
    }
}

}  // namespace platform
