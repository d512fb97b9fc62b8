#include "platform/system/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
// kCreating until the file is made or its making failed.
constexpr size_t kSlots = 64;
constexpr uintptr_t kCreating = 1;  // malloc'd addresses are even
std::atomic<uintptr_t> g_Pending[kSlots];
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

// Swaps one slot's value from one to another; false when no slot held it.
bool Swap(uintptr_t from, uintptr_t to)
{
    for (std::atomic<uintptr_t>& slot : g_Pending) {
        uintptr_t expected = from;
        if (slot.compare_exchange_strong(expected, to)) return true;
    }
    return false;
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
        if (!Swap(0, name | kCreating)) {
            error = EMFILE;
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
    EndingSteps removals(kSweepWaitMs);
    // A file made is taken and removed at once; a name being made is waited
    // for until its file is made or its making failed. An empty slot is left
    // empty: a writer filling it meanwhile sees the sweep and gives up.
    const timespec pause{0, 100000};
    for (;;) {
        bool waiting = false;
        for (std::atomic<uintptr_t>& slot : g_Pending) {
            uintptr_t name = slot.load();
            if (name == 0) continue;
            if ((name & kCreating) != 0 || !slot.compare_exchange_strong(name, 0)) {
                waiting = true;
                continue;
            }
            const char* path = reinterpret_cast<const char*>(name);
            removals.Start([path] { unlink(path); });
        }
        if (!waiting || removals.Expired()) break;
        nanosleep(&pause, nullptr);
    }
    removals.Wait();
}

}  // namespace platform
