/*
 * Named shared blocks kept as files in the runtime folder and mapped with mmap. Create makes and
 * locks the file and keeps that descriptor open while the block lives. Open maps an existing file
 * and may register the mapping in a fixed table of guard slots that the process-wide SIGBUS
 * handler checks. OpenForReading keeps only a descriptor for pread. RemoveStaleObjects deletes a
 * file only when it can take its lock, which a living creator's lock prevents, and Close undoes
 * whatever the open set up.
 */
#include "platform/system/SharedMemory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform/system/Folders.h"
#include "platform/system/NamedObjects.h"
#include "platform/system/Process.h"
#include "platform/system/Path.h"

namespace platform {
namespace {

// The guarded mappings, as the SIGBUS handler sees them. A slot is published
// by its start address, which is set last and cleared first.
struct GuardSlot {
    // Claimed with exchange, so two threads never take the same slot.
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> start{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> broken{false};
};

constexpr int kGuardSlots = 1024;
GuardSlot g_Guards[kGuardSlots];
struct sigaction g_PreviousSigbus;
std::once_flag g_SigbusInstalled;

void OnSigbus(int signal, siginfo_t* info, void* context)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_Guards) {
        const uintptr_t start = slot.start.load(std::memory_order_acquire);
        const size_t length = slot.length.load(std::memory_order_relaxed);
        // The range test subtracts only after address >= start has held, so start + length is
        // never computed.
        if (start == 0 || address < start || address - start >= length) continue;
        // Zero pages over the whole mapping; the faulting access then runs
        // again on them. mmap is a plain system call, safe to make here.
        const int savedErrno = errno;
        const void* p = mmap(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = savedErrno;
        // If the zero pages cannot be mapped, the fault goes on as if the mapping were unguarded.
        if (p == MAP_FAILED) break;
        slot.broken.store(true);
        return;
    }
    // Not a guarded mapping: whatever handled SIGBUS before us does.
    PassFaultOn(g_PreviousSigbus, signal, info, context);
}

void InstallSigbusHandler()
{
    struct sigaction action {};
    action.sa_sigaction = OnSigbus;
    // SA_RESTART lets system calls interrupted by a handled SIGBUS resume.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The replaced action is kept for PassFaultOn; call_once installs this on the first guard
    // claim only.
    sigaction(SIGBUS, &action, &g_PreviousSigbus);
}

int ClaimGuard(void* start, size_t size)
{
    std::call_once(g_SigbusInstalled, InstallSigbusHandler);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < kGuardSlots; ++i) {
        GuardSlot& slot = g_Guards[i];
        if (slot.used.exchange(true)) continue;
        slot.broken.store(false);
        // The length is rounded up to whole pages: a size of 5000 with 4096-byte pages gives 8192,
        // so a fault in the tail past size is caught too.
        slot.length.store((size + page - 1) / page * page, std::memory_order_relaxed);
        // start is stored last with release and the handler loads it with acquire, so it never
        // sees a slot whose length is not yet set.
        slot.start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
        return i;
    }
    // -1 when all kGuardSlots slots are in use.
    return -1;
}

void ReleaseGuard(int index)
{
    // start is cleared before used, so the handler stops matching the slot before another claim
    // can reuse it.
    g_Guards[index].start.store(0, std::memory_order_release);
    g_Guards[index].used.store(false);
}

// True while the path still names the open file (no one removed it).
bool StillNamed(const std::string& path, int fd)
{
    struct stat named, open;
    // Same device and inode means the name still refers to this very file, not a removed one or a
    // newer one in its place.
    return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

int LockRetryingInterrupts(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

unsigned RemoveStaleObjects(const std::function<bool(const std::string& name)>& ours)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return 0;
    unsigned removed = 0;
    for (const DirectoryEntry& entry : ListFolder(JoinPath(folder, "*"))) {
        // Directories, names IsValidObjectName rejects and names the caller does not claim are
        // skipped.
        if (entry.isDirectory || !IsValidObjectName(entry.name) || !ours(entry.name)) continue;
        const std::string path = ObjectPath(entry.name);
        // O_NOFOLLOW refuses a symbolic link in the name's place, and O_NONBLOCK keeps the open
        // from blocking on a special file.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // The non-blocking lock succeeds only when no creator holds it; StillNamed then checks
        // that the name was not removed or made anew between the open and the lock.
        struct stat st;
        // Held by its creator (or being looked at by another sweep): left alone.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
            LockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(path, fd) && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}

SharedMemory::~SharedMemory()
{
    Close();
}

bool SharedMemory::Map(int fd, size_t size, bool guarded)
{
    // MAP_SHARED, so writes through this mapping reach the file and every other process mapping
    // it.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    if (guarded) {
        m_Guard = ClaimGuard(p, size);
        if (m_Guard < 0) {
            // With no guard slot free, the mapping is undone and Open fails as a whole.
            munmap(p, size);
            return false;
        }
    }
    m_Data = static_cast<unsigned char*>(p);
    m_Size = size;
    return true;
}

bool SharedMemory::Create(const std::string& name, size_t size)
{
    Close();
    const std::string path = ObjectPath(name);
    if (path.empty() || size == 0) return false;
    // Locked before it has its size and held while open. A sweep that found
    // the file in the moment before the lock took it away: make it anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes Create fail on a name that exists; mode 0600 limits the file to this user.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        if (LockRetryingInterrupts(fd, LOCK_EX) != 0) {
            // The name is removed only while it still refers to this file.
            if (StillNamed(path, fd)) unlink(path.c_str());
            close(fd);
            return false;
        }
        // A sweep removed the name between open and lock, leaving this file orphaned: it is made
        // anew, and after two such losses Create fails.
        if (!StillNamed(path, fd)) {
            close(fd);
            continue;
        }
        // ftruncate grows the empty file to size, filled with zeros.
        if (ftruncate(fd, static_cast<off_t>(size)) != 0 || !Map(fd, size, false)) {
            unlink(path.c_str());
            close(fd);
            return false;
        }
        // This descriptor stays open to hold the lock until Close.
        m_LockFd = fd;
        return true;
    }
    return false;
}

int SharedMemory::OpenExisting(const std::string& name, size_t& size)
{
    const std::string path = ObjectPath(name);
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    // Only a non-empty regular file owned by this user is accepted, and its current size becomes
    // the block's size.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_size <= 0) {
        close(fd);
        return -1;
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

bool SharedMemory::Open(const std::string& name, bool guarded)
{
    Close();
    size_t size = 0;
    const int fd = OpenExisting(name, size);
    if (fd < 0) return false;
    const bool mapped = Map(fd, size, guarded);
    // The mapping stays valid after its descriptor is closed; an opener holds no lock.
    close(fd);
    return mapped;
}

bool SharedMemory::OpenForReading(const std::string& name)
{
    Close();
    size_t size = 0;
    m_Fd = OpenExisting(name, size);
    if (m_Fd < 0) return false;
    // m_Size is the size at opening; Read checks each time what the file still holds.
    m_Size = size;
    return true;
}

bool SharedMemory::Read(size_t offset, void* out, size_t size) const
{
    if (m_Fd < 0) return false;
    char* to = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = pread(m_Fd, to, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes is end of file: the file was cut short before offset + size.
        if (n <= 0) return false;
        to += n;
        offset += static_cast<size_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SharedMemory::IsBroken() const
{
    // Broken through SetBroken or through the SIGBUS handler's mark on this block's slot.
    return m_Broken || (m_Guard >= 0 && g_Guards[m_Guard].broken.load());
}

void SharedMemory::SetBroken()
{
    m_Broken = true;
}

void SharedMemory::Close()
{
    // The guard slot is released before munmap, so the handler stops matching the range before it
    // is unmapped.
    if (m_Guard >= 0) ReleaseGuard(m_Guard);
    if (m_Data) munmap(m_Data, m_Size);
    if (m_Fd >= 0) close(m_Fd);
    // Closing the creator's descriptor lets go of its lock, after which a sweep may remove the
    // file.
    if (m_LockFd >= 0) close(m_LockFd);
    m_Data = nullptr;
    m_Size = 0;
    m_Fd = -1;
    m_LockFd = -1;
    m_Guard = -1;
    m_Broken = false;
}

}  // namespace platform
