/*
 * Keeps the semaphore inside named shared memory. Create maps the memory and initialises a
 * process-shared semaphore in it, and Open maps memory another process created after checking that
 * it is big enough. Set posts only when the count reads 0, so repeated Sets do not add up, and a
 * successful Wait takes the count back down.
 */
#include "platform/NamedEvent.h"

#include <cerrno>
#include <ctime>
#include <semaphore.h>

namespace platform {
namespace {
sem_t* SemaphoreOf(const SharedMemory& m) { return reinterpret_cast<sem_t*>(m.Data()); }
}  // namespace

NamedEvent::~NamedEvent() { Close(); }

bool NamedEvent::Create(const std::string& name, bool initialState)
{
    Close();
    if (!m_Memory.Create(name, sizeof(sem_t))) return false;
    // A failed sem_init closes the mapping again, so Create leaves no half-made event.
    if (sem_init(SemaphoreOf(m_Memory), 1, initialState ? 1 : 0) != 0) {
        m_Memory.Close();
        return false;
    }
    return true;
}

bool NamedEvent::Open(const std::string& name)
{
    Close();
    if (!m_Memory.Open(name)) return false;
    // A mapping smaller than a semaphore is refused before any wait could read past it.
    if (m_Memory.Size() < sizeof(sem_t)) {
        m_Memory.Close();
        return false;
    }
    return true;
}

// The semaphore is never destroyed: the other process may still wait on its
// own mapping, and a process-shared semaphore in a file needs no cleanup.
void NamedEvent::Close() { m_Memory.Close(); }

void NamedEvent::Set()
{
    // On an event never created or opened, Set does nothing and Wait returns false.
    if (!m_Memory.Data()) return;
    int value = 0;
    sem_getvalue(SemaphoreOf(m_Memory), &value);
    if (value == 0) sem_post(SemaphoreOf(m_Memory));
}

bool NamedEvent::Wait(uint32_t timeoutMs)
{
    if (!m_Memory.Data()) return false;
    timespec deadline;
    // The deadline is absolute on the monotonic clock. Nanoseconds over a second carry: at 0.7 s
    // past a second, 1500 ms gives seconds plus 2 and 200000000 ns.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // A wait interrupted by a signal resumes against the same deadline; a time-out or any other
    // error returns false.
    for (;;) {
        if (sem_clockwait(SemaphoreOf(m_Memory), CLOCK_MONOTONIC, &deadline) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace platform
