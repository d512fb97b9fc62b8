#include "platform/system/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/EndingSteps.h"

namespace platform {
namespace {

constexpr const char* kMark = ".vorn-tmp.";
constexpr size_t kRandomLength = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAttempts = 100;

// Pending names, each a malloc'd copy. Whoever takes a name out of its slot
// (the writer that is done with it, or RemovePendingTemporaries) owns it; the
// latter never frees one, so an address is never reused while its writer
// still looks for it. A name is in its slot before its file exists, marked
// kCreating until the file is made or its making failed. The slots come in
// blocks chained one after the other: a writer that finds every slot taken
// (writers stuck on a hung folder keep theirs) adds a block, and a block is
// never freed, so that the sweep walks the chain while writers add to it,
// with no lock, and no number of stuck writers keeps another from its file.
constexpr size_t kBlockSlots = 64;
constexpr uintptr_t kCreating = 1;  // malloc'd addresses are even
struct Block {
    std::atomic<uintptr_t> slots[kBlockSlots] = {};
    std::atomic<Block*> next{nullptr};
};
Block g_Pending;
std::atomic<bool> g_Sweeping{false};

// Six letters or digits, rarely those of a file already there (a name taken is drawn again).
void DrawName(char* letters)
{
    static std::atomic<uint64_t> drawn{0};
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
               drawn.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    }
    for (size_t i = 0; i < kRandomLength; ++i) {
        letters[i] = kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
}

// Calls visit with every slot until it returns true; false when it never did.
template <typename Visit>
bool EachSlot(const Visit& visit)
{
    for (Block* block = &g_Pending; block; block = block->next.load())
        for (std::atomic<uintptr_t>& slot : block->slots)
            if (visit(slot)) return true;
    return false;
}

// Swaps one slot's value from one (a name) to another; false when no slot held it.
bool Swap(uintptr_t from, uintptr_t to)
{
    return EachSlot([from, to](std::atomic<uintptr_t>& slot) {
        uintptr_t expected = from;
        return slot.compare_exchange_strong(expected, to);
    });
}

// Puts the value in an empty slot, adding a block when none is empty; false
// (errno ENOMEM) only when no block can be had.
bool Claim(uintptr_t value)
{
    for (Block* block = &g_Pending;;) {
        for (std::atomic<uintptr_t>& slot : block->slots) {
            uintptr_t expected = 0;
            if (slot.compare_exchange_strong(expected, value)) return true;
        }
        Block* next = block->next.load();
        if (!next) {
            Block* added = new (std::nothrow) Block;
            if (!added) {
                errno = ENOMEM;
                return false;
            }
            // In its slot before anyone can see the block.
            added->slots[0].store(value);
            if (block->next.compare_exchange_strong(next, added)) return true;
            // Another writer added one first; this one was never seen.
            delete added;
        }
        block = next;
    }
}

// Puts the name in a slot, then creates its file; -1 with errno set when it
// cannot. A sweep that has begun sees either the name in its slot, and waits
// for the file to be made, or sees none made.
int NameAndCreate(char* entry, char* letters)
{
    const uintptr_t name = reinterpret_cast<uintptr_t>(entry);
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        DrawName(letters);
        if (!Claim(name | kCreating)) {
            error = errno;
            break;
        }
        if (g_Sweeping.load()) {
            Swap(name | kCreating, 0);
            error = ECANCELED;
            break;
        }
        fd = open(entry, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
        Swap(name | kCreating, fd < 0 ? 0 : name);
    }
    errno = error;
    return fd;
}

// The names the sweep took, by folder, removed in turn by threads of the
// sweep's own: a folder's names by one thread while it moves on, by as many
// again whenever they have not moved on for a while (a removal that hangs
// keeps its thread), so that neither a folder that hangs nor a name in it
// that hangs keeps the others. Shared with the threads, as they may outlive
// the sweep; none of the writers' locks is taken, and no name is freed.
class Removals {
public:
    explicit Removals(unsigned allowedMs) : m_Steps(allowedMs) {}

    // Only from the sweep's thread.
    void Add(const char* path)
    {
        const char* slash = std::strrchr(path, '/');
        const size_t length = slash ? static_cast<size_t>(slash - path) : 0;
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (Folder& folder : m_Folders)
            if (folder.length == length && std::strncmp(folder.names.front(), path, length) == 0) {
                folder.names.push_back(path);
                return;
            }
        m_Folders.push_back(Folder{length, {path}});
    }
    // Starts the threads each folder wants just now; true once every name
    // taken so far is removed.
    bool Drive(const std::shared_ptr<Removals>& self)
    {
        const int64_t now = SystemMonotonicNs();
        std::vector<size_t> starting;  // a folder for each thread to start
        bool done = true;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (size_t f = 0; f < m_Folders.size(); ++f) {
                Folder& folder = m_Folders[f];
                done = done && folder.removed == folder.names.size();
                const size_t wanted = std::min(folder.workers == 0               ? 1
                                               : now - folder.movedNs > kStallNs ? folder.workers
                                                                                 : 0,
                                               folder.names.size() - folder.next);
                if (wanted == 0) continue;
                folder.workers += wanted;
                folder.movedNs = now;
                starting.insert(starting.end(), wanted, f);
            }
        }
        for (const size_t f : starting) {
            if (m_Steps.Start([self, f] { self->Work(f); })) continue;
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_Folders[f].workers;
        }
        return done;
    }
    bool Expired() const { return m_Steps.Expired(); }

private:
    struct Folder {
        size_t length;  // of the folder's part of each name
        std::vector<const char*> names;
        size_t next = 0, removed = 0, workers = 0;
        int64_t movedNs = 0;
    };

    // Removes the folder's next name not taken until there is none.
    void Work(size_t f)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (m_Folders[f].next < m_Folders[f].names.size()) {
            const char* path = m_Folders[f].names[m_Folders[f].next++];
            lock.unlock();
            unlink(path);
            lock.lock();
            ++m_Folders[f].removed;
            m_Folders[f].movedNs = SystemMonotonicNs();
        }
        --m_Folders[f].workers;
    }

    // A removal that has not returned after this long is taken to hang.
    static constexpr int64_t kStallNs = 2000000;

    EndingSteps m_Steps;
    std::mutex m_Mutex;
    std::vector<Folder> m_Folders;
};

}  // namespace

int CreateTemporaryBeside(const std::string& target, TemporaryFile& file)
{
    if (target.empty() || target.back() == '/') {
        errno = ENOENT;
        return -1;
    }
    const std::string name = target + kMark + std::string(kRandomLength, 'X');
    char* entry = strdup(name.c_str());
    if (!entry) {
        errno = ENOMEM;
        return -1;
    }
    const int fd = NameAndCreate(entry, entry + name.size() - kRandomLength);
    if (fd < 0) {
        const int error = errno;
        std::free(entry);
        errno = error;
        return -1;
    }
    file.path = entry;
    file.entry = entry;
    return fd;
}

void ForgetTemporary(TemporaryFile& file)
{
    if (file.entry && Swap(reinterpret_cast<uintptr_t>(file.entry), 0)) std::free(file.entry);
    file.entry = nullptr;
}

bool IsWritersTemporaryName(const std::string& name)
{
    const size_t markLength = std::strlen(kMark);
    if (name.size() <= markLength + kRandomLength) return false;
    const size_t mark = name.size() - kRandomLength - markLength;
    if (name.compare(mark, markLength, kMark) != 0 || name.find('/') != std::string::npos) return false;
    for (size_t i = name.size() - kRandomLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void RemovePendingTemporaries()
{
    g_Sweeping.store(true);
    const auto removals = std::make_shared<Removals>(kSweepWaitMs);
    // A file made is taken at once; a name being made is waited for until its
    // file is made or its making failed. An empty slot is left empty: a writer
    // filling it meanwhile sees the sweep and gives up.
    const timespec pause{0, 100000};
    for (;;) {
        bool waiting = false;
        EachSlot([&removals, &waiting](std::atomic<uintptr_t>& slot) {
            uintptr_t name = slot.load();
            if (name == 0) return false;
            if ((name & kCreating) != 0 || !slot.compare_exchange_strong(name, 0)) waiting = true;
            else removals->Add(reinterpret_cast<const char*>(name));
            return false;
        });
        const bool removed = removals->Drive(removals);
        if ((!waiting && removed) || removals->Expired()) break;
        nanosleep(&pause, nullptr);
    }
}

}  // namespace platform
