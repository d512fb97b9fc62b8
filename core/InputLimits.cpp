#include "core/InputLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Format.h"

namespace vorn::core {
namespace {

// The files refused for their size so far, as they were then.
std::mutex g_RefusedMutex;
std::vector<platform::FileStamp> g_Refused;

void RememberRefused(const std::string& path)
{
    platform::FileStamp stamp;
    if (!platform::GetFileStamp(path, stamp)) return;
    std::lock_guard<std::mutex> lock(g_RefusedMutex);
    if (std::find(g_Refused.begin(), g_Refused.end(), stamp) == g_Refused.end()) g_Refused.push_back(stamp);
}

bool WasRefused(const platform::FileStamp& stamp)
{
    std::lock_guard<std::mutex> lock(g_RefusedMutex);
    return std::find(g_Refused.begin(), g_Refused.end(), stamp) != g_Refused.end();
}

}  // namespace

platform::ReadStatus ReadInputFile(const std::string& path, uint64_t limit, std::vector<char>& out,
                                   const CSubSystemLogClient& log)
{
    uint64_t size = 0;
    const platform::ReadStatus status = platform::ReadWholeFileStatus(path, out, limit, size);
    if (status == platform::ReadStatus::TooLarge) {
        log.LogString(CLogClient::Warning, RefusedFileText(path, size, limit));
        RememberRefused(path);
    }
    return status;
}

bool KeepRefusedFile(const std::string& path, const CSubSystemLogClient& log)
{
    std::string target;
    platform::FileStamp stamp;
    if (!platform::FollowLinks(path, target) || !platform::GetFileStamp(target, stamp) || !WasRefused(stamp))
        return true;
    // Moved, not copied: the file is larger than anything the game writes.
    const std::string kept = target + ".bad";
    if (std::rename(target.c_str(), kept.c_str()) == 0) {
        log.LogFormat(CLogClient::Info, L"File \"%s\", refused for its size, is kept as \"%s\"",
                      misc::FromUtf8Replacing(target), misc::FromUtf8Replacing(kept));
        return true;
    }
    const std::string reason = std::generic_category().message(errno);
    log.LogFormat(CLogClient::Warning,
                  L"File \"%s\", refused for its size, cannot be kept as \"%s\" (%s): it is not replaced",
                  misc::FromUtf8Replacing(target), misc::FromUtf8Replacing(kept), misc::FromUtf8Replacing(reason));
    return false;
}

std::wstring RefusedFileText(const std::string& path, uint64_t size, uint64_t limit)
{
    return platform::FormatWide(L"File \"%s\" of %llu bytes is refused unread: a file of its kind may hold at most %llu",
                                misc::FromUtf8Replacing(path), size, limit);
}

}  // namespace vorn::core
