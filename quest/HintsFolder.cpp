/*
 * Gives the hints code its "quest" log channel and turns a level id into the relative path of its
 * hints file, refusing ids that could name another place.
 */
#include "quest/HintsFolder.h"

#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "platform/system/Path.h"

namespace hobe {

vorn::core::CSubSystemLogClient& HintsQuestLog()
{
    // Created on first use and never deleted, so the channel outlives static destruction.
    static vorn::core::CSubSystemLogClient& channel =
        *new vorn::core::CSubSystemLogClient(L"quest", &vorn::core::CLogClient::Instance());
    return channel;
}

bool HintsFilePath(const std::wstring& levelId, std::string& path)
{
    // The length 3 keeps the NUL, where the literal alone would end.
    if (levelId.empty() || levelId == L"." || levelId == L".." ||
        levelId.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos) {
        HintsQuestLog().LogFormat(vorn::core::CLogClient::Error, L"Hints: level id \"%s\" names no hints file",
                                  levelId);
        return false;
    }
    path = platform::JoinPath(kHintsFolder, vorn::misc::ToNarrowUtf8(levelId));
    return true;
}

}  // namespace hobe
