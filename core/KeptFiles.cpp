#include "core/KeptFiles.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"

namespace vorn::core {
namespace {

// The files the readers refused or found damaged, as they were then, by
// their identity: a file rewritten in place is no longer what was found, so
// each identity has one entry, however many versions were read.
struct Remembered {
    platform::FileStamp stamp;
    bool damaged;
};
std::mutex g_RememberedMutex;
std::map<std::pair<uint64_t, uint64_t>, Remembered> g_Remembered;

void Remember(const std::string& path, bool damaged)
{
    platform::FileStamp stamp;
    if (!platform::GetFileStamp(path, stamp) || platform::IsDirectory(path)) return;
    std::lock_guard<std::mutex> lock(g_RememberedMutex);
    g_Remembered[{stamp.device, stamp.inode}] = {stamp, damaged};
}

// Whether the file is one remembered, and why; it is forgotten when asked to.
bool FindRemembered(const platform::FileStamp& stamp, bool& damaged, bool forget)
{
    std::lock_guard<std::mutex> lock(g_RememberedMutex);
    const auto found = g_Remembered.find({stamp.device, stamp.inode});
    if (found == g_Remembered.end() || found->second.stamp != stamp) return false;
    damaged = found->second.damaged;
    if (forget) g_Remembered.erase(found);
    return true;
}

// Whether the file at the path holds exactly these bytes.
bool Holds(const std::string& path, const std::vector<char>& bytes)
{
    platform::FileStamp stamp;
    std::vector<char> held;
    uint64_t size = 0;
    return platform::GetFileStamp(path, stamp) && stamp.size == bytes.size() &&
           platform::ReadWholeFileStatus(path, held, bytes.size(), size) == platform::ReadStatus::Read && held == bytes;
}

std::string Reason(int error)
{
    return error ? std::generic_category().message(error) : "The file could not be written";
}

// The first free kept name of the file, unless one before it holds the
// bytes (when given), and what keeping the file under it gave. keep makes
// the entry and says how it took the name; a name taken meanwhile is passed
// over.
template <typename Keep>
KeepResult KeepUnderFreeName(const std::string& file, const std::vector<char>* bytes, std::string& name,
                             platform::FreeName& how, std::string& error, const Keep& keep)
{
    how = platform::FreeName::Held;
    for (unsigned number = 1;; ++number) {
        name = KeptName(file, number);
        if (platform::EntryExists(name)) {
            if (bytes && Holds(name, *bytes)) return KeepResult::AlreadyKept;
            continue;
        }
        errno = 0;
        if (keep(name, how)) return KeepResult::Kept;
        const int failure = errno;
        if (failure == EEXIST && platform::EntryExists(name)) continue;
        error = Reason(failure);
        return KeepResult::Failed;
    }
}

}  // namespace

std::string KeptName(const std::string& file, unsigned number)
{
    return number <= 1 ? file + ".bad" : file + "." + std::to_string(number) + ".bad";
}

KeepResult KeepCopy(const std::string& file, const std::vector<char>& bytes, std::string& name, platform::FreeName& how,
                    std::string& error)
{
    const std::vector<std::string_view> parts{std::string_view(bytes.data(), bytes.size())};
    return KeepUnderFreeName(file, &bytes, name, how, error,
                             [&parts](const std::string& kept, platform::FreeName& taken) {
                                 std::string ignored;
                                 return platform::WriteNewFile(kept, parts, taken, ignored);
                             });
}

std::wstring KeptNameNote(platform::FreeName how)
{
    return how == platform::FreeName::Checked ? L" (this folder cannot move a file only to a free name: the name was "
                                                L"found free just before the move)"
                                              : L"";
}

void RememberRefusedFile(const std::string& path)
{
    Remember(path, false);
}

void RememberDamagedFile(const std::string& path)
{
    Remember(path, true);
}

bool KeepFileBeforeReplacing(const std::string& path, const CSubSystemLogClient& log)
{
    std::string target;
    platform::FileStamp stamp;
    bool damaged = false;
    if (!platform::FollowLinks(path, target) || !platform::GetFileStamp(target, stamp) ||
        !FindRemembered(stamp, damaged, false))
        return true;
    const wchar_t* const why = damaged ? L"found damaged" : L"refused for its size";
    // A file refused for its size is never read, not even to compare it.
    std::vector<char> bytes;
    uint64_t size = 0;
    const bool read =
        damaged && platform::ReadWholeFileStatus(target, bytes, stamp.size, size) == platform::ReadStatus::Read;
    std::string kept, error;
    platform::FreeName how = platform::FreeName::Held;
    const KeepResult result = KeepUnderFreeName(target, read ? &bytes : nullptr, kept, how, error,
                                                [&target](const std::string& name, platform::FreeName& taken) {
                                                    return platform::AddFileName(target, name, taken);
                                                });
    if (result == KeepResult::Failed) {
        log.LogFormat(CLogClient::Warning, L"File \"%s\", %s, cannot be kept as \"%s\" (%s): it is not replaced",
                      misc::FromUtf8Replacing(target), why, misc::FromUtf8Replacing(kept),
                      misc::FromUtf8Replacing(error));
        return false;
    }
    FindRemembered(stamp, damaged, true);
    log.LogFormat(CLogClient::Info,
                  result == KeepResult::Kept ? L"File \"%s\", %s, is kept as \"%s\"%s"
                                             : L"File \"%s\", %s, is kept as \"%s\" already%s",
                  misc::FromUtf8Replacing(target), why, misc::FromUtf8Replacing(kept), KeptNameNote(how));
    return true;
}

}  // namespace vorn::core
