/*
 * Builds profiles and checks a profile's guid before using it as a file name: GetSaveFileName
 * joins a usable guid plus ".sav" to the profile manager's saves folder.
 */
#include "game/Profile.h"

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "game/GuidString.h"
#include "game/ProfileManager.h"

namespace tesk {

using namespace vorn;

CProfile::CProfile() = default;

CProfile::CProfile(const std::wstring& name) : m_Name(name), m_Guid(CreateGUIDString()) {}

bool CProfile::IsUsableGuid(const std::wstring& guid)
{
    // The length must be 1 to 64 and the characters come from a closed ASCII set, so separators
    // and dots can never appear: "{ab-12}" passes, while "a/b" and "a.b" fail.
    if (guid.empty() || guid.size() > 64) return false;
    for (wchar_t c : guid) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                           c == L'{' || c == L'}' || c == L'-' || c == L'_';
        if (!plain) return false;
    }
    return true;
}

std::wstring CProfile::GetSaveFileName() const
{
    if (!IsUsableGuid(m_Guid)) {
        core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                     L"Profile \"%s\" has no usable guid (\"%s\"): it has no save file", m_Name,
                                     m_Guid);
        return std::wstring();
    }
    const std::wstring& folder = CProfileManager::Instance().GetSavesFolder();
    // With no saves folder set the name is also empty, and nothing is logged.
    return folder.empty() ? std::wstring() : misc::AppendPath(folder, m_Guid + L".sav");
}

}  // namespace tesk
