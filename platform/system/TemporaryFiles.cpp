#include "platform/system/TemporaryFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kMark = ".vorn-tmp.";
constexpr size_t kRandomLength = 6;

// Pending names, each a malloc'd copy. Whoever takes a name out of its slot
// (the writer that is done with it, or RemovePendingTemporaries) owns it; the
// latter never frees one, so an address is never reused while a writer still
// compares against it. More writers at once than slots go unrecorded.
constexpr size_t kSlots = 64;
std::atomic<char*> g_Pending[kSlots];

}  // namespace

int CreateTemporaryBeside(const std::string& target, std::string& path)
{
    if (target.empty() || target.back() == '/') return -1;
    std::string name = target + kMark + std::string(kRandomLength, 'X');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    path = name;
    if (char* copy = strdup(name.c_str())) {
        bool kept = false;
        for (std::atomic<char*>& slot : g_Pending) {
            char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, copy)) {
                kept = true;
                break;
            }
        }
        if (!kept) std::free(copy);
    }
    return fd;
}

void ForgetTemporary(const std::string& path)
{
    for (std::atomic<char*>& slot : g_Pending) {
        char* name = slot.load();
        if (name && path == name && slot.compare_exchange_strong(name, nullptr)) {
            std::free(name);
            return;
        }
    }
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
    for (std::atomic<char*>& slot : g_Pending)
        if (char* name = slot.exchange(nullptr)) unlink(name);
}

}  // namespace platform
