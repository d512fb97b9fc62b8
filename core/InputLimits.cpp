/*
 * Reads input files under a size limit; a refused one is warned about and remembered, and the read
 * status is passed back unchanged.
 */
#include "core/InputLimits.h"

#include "core/KeptFiles.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Format.h"

namespace vorn::core {

platform::ReadStatus ReadInputFile(const std::string& path, uint64_t limit, std::vector<char>& out,
                                   const CSubSystemLogClient& log)
{
    uint64_t size = 0;
    const platform::ReadStatus status = platform::ReadWholeFileStatus(path, out, limit, size);
    if (status == platform::ReadStatus::TooLarge) {
        log.LogString(CLogClient::Warning, RefusedFileText(path, size, limit));
        // Remembered so that KeepFileBeforeReplacing keeps this version before a writer replaces
        // it.
        RememberRefusedFile(path);
    }
    return status;
}

std::wstring RefusedFileText(const std::string& path, uint64_t size, uint64_t limit)
{
    // The replacing conversion lets a path that is not valid UTF-8 still be named.
    return platform::FormatWide(L"File \"%s\" of %llu bytes is refused unread: a file of its kind may hold at most %llu",
                                misc::FromUtf8Replacing(path), size, limit);
}

}  // namespace vorn::core
