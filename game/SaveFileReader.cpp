#include "game/SaveFileReader.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "core/InputLimits.h"
#include "core/KeptFiles.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "core/XmlWriter.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/TemporaryFiles.h"

namespace tesk {

using namespace vorn;

namespace {

// Removes the files of the folder whose names are taken and that date from
// before this process started, each with a log line.
template <typename Taken>
void RemoveLeftoversIn(const std::string& folder, const Taken& taken, int64_t started)
{
    for (const platform::DirectoryEntry& entry : platform::ListFolder(platform::JoinPath(folder, "*"))) {
        if (entry.isDirectory || !taken(entry.name)) continue;
        const std::string path = platform::JoinPath(folder, entry.name);
        platform::FileStamp stamp;
        if (!platform::GetFileStamp(path, stamp) || stamp.modificationNs >= started) continue;
        if (platform::RemoveFile(path))
            core::GetMiscLog().LogFormat(core::CLogClient::Info, L"Removed \"%s\", left by a write that was cut short",
                                         misc::FromUtf8Replacing(path));
    }
}

}  // namespace

void RemoveLeftoverTemporaries(const std::wstring& folder)
{
    if (folder.empty()) return;
    const std::string native = platform::NativePath(folder);
    const int64_t started = platform::ProcessStartTimeNs();
    // Every writer's leftover of the folder: the player's files' and those of
    // whatever else was written there (a script's download).
    RemoveLeftoversIn(native, platform::IsWritersTemporaryName, started);
    // A file written through a link is written beside the end of its chain,
    // wherever that is: there only the leftovers of that one file are taken.
    for (const platform::DirectoryEntry& entry : platform::ListFolder(platform::JoinPath(native, "*"))) {
        const std::string path = platform::JoinPath(native, entry.name);
        std::string end;
        if (entry.isDirectory || platform::IsWritersTemporaryName(entry.name) || !platform::FollowLinks(path, end) ||
            end == path)
            continue;
        const std::string file = platform::FileName(end);
        RemoveLeftoversIn(
            platform::ParentFolder(end),
            [&file](const std::string& name) {
                return platform::IsWritersTemporaryName(name) && name.compare(0, name.rfind(".vorn-tmp."), file) == 0;
            },
            started);
    }
}

std::wstring SavesFolderFile(const std::wstring& folder, const wchar_t* name)
{
    return folder.empty() ? std::wstring() : misc::AppendPath(folder, name);
}

bool SaveWholeFile(const std::wstring& path, const misc::CXmlWriter& writer)
{
    if (path.empty()) {
        core::GetMiscLog().LogString(core::CLogClient::Warning, L"No saves folder: the file is not saved");
        return false;
    }
    if (!writer.SaveToFile(path)) return false;
    misc::SetNamedFullAccess(path, false);
    return true;
}

CSaveFileReader::CSaveFileReader(const std::wstring& path, const std::wstring& rootName) : m_Path(path)
{
    if (path.empty()) return;
    // One larger than any the game writes is refused unread (ReadInputFile
    // says so) and left as it is until a save keeps it (KeepFileBeforeReplacing).
    const core::XmlFileVerdict verdict =
        m_Tree.ReadXmlFile(platform::NativePath(path), core::kMaxSaveFileBytes, m_Bytes, core::GetMiscLog());
    if (verdict.outcome == core::XmlFileVerdict::Missing || verdict.outcome == core::XmlFileVerdict::Refused) return;
    m_Complete = verdict.complete;
    if (verdict.outcome == core::XmlFileVerdict::Damaged) Damaged(verdict.damage);
    if (!verdict.declared) return;
    m_Root = m_Tree.GetChildRef(rootName);
    if (!m_Root) Damaged(L"has no root of the expected name");
}

CSaveFileReader::~CSaveFileReader()
{
    Finish();
}

void CSaveFileReader::Damaged(const std::wstring& why)
{
    m_Damaged = true;
    core::GetMiscLog().LogFormat(core::CLogClient::Warning, L"Save file \"%s\" %s; what could be read is used", m_Path,
                                 why);
}

void CSaveFileReader::Refuse(const core::CSettingsGroup& element, const std::wstring& attribute,
                             const std::wstring& value, const wchar_t* what)
{
    m_Damaged = true;
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Save file \"%s\": element \"%s\", attribute \"%s\": value \"%s\" refused (%s)",
                                 m_Path, element.GetId(), attribute, value, what);
}

void CSaveFileReader::ReadInt(const core::CSettingsGroup& element, const std::wstring& attribute, int32_t& out)
{
    if (!element.IsValue(attribute)) return;
    const std::wstring& value = element.GetValue(attribute);
    if (!ParseInt(value, out)) Refuse(element, attribute, value, L"not a whole number of 32 bits; kept");
}

void CSaveFileReader::ReadFloat(const core::CSettingsGroup& element, const std::wstring& attribute, float& out)
{
    if (!element.IsValue(attribute)) return;
    const std::wstring& value = element.GetValue(attribute);
    if (!ParseFloat(value, out)) Refuse(element, attribute, value, L"not a finite number; kept");
}

void CSaveFileReader::Finish()
{
    if (m_Finished) return;
    m_Finished = true;
    if (!m_Damaged) return;
    const std::string native = platform::NativePath(m_Path);
    // What a failed read gave is not the file: the save keeps the file itself,
    // under a second name, which needs no read.
    if (!m_Complete) {
        core::RememberDamagedFile(native);
        return;
    }
    std::string kept, error;
    platform::FreeName how = platform::FreeName::Held;
    const core::KeepResult result = core::KeepCopy(native, m_Bytes, kept, how, error);
    if (result != core::KeepResult::Failed) {
        core::GetMiscLog().LogFormat(core::CLogClient::Info,
                                     result == core::KeepResult::Kept ? L"Save file \"%s\" is kept as \"%s\"%s"
                                                                      : L"Save file \"%s\" is kept as \"%s\" already%s",
                                     m_Path, misc::FromUtf8Replacing(kept), core::KeptNameNote(how));
        return;
    }
    // The save that replaces the file keeps the file itself first: a second
    // name needs no room on the disk.
    core::GetMiscLog().LogFormat(core::CLogClient::Warning,
                                 L"Cannot keep a copy of save file \"%s\" in \"%s\" (%s): the next save keeps the "
                                 L"file itself first",
                                 m_Path, misc::FromUtf8Replacing(kept), misc::FromUtf8Replacing(error));
    core::RememberDamagedFile(native);
}

bool CSaveFileReader::ParseInt(const std::wstring& text, int32_t& out)
{
    if (text.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    const bool negative = text[0] == L'-';
    if (text[0] == L'-' || text[0] == L'+') ++i;
    if (i == text.size()) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + (text[i] - L'0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool CSaveFileReader::ParseFloat(const std::wstring& text, float& out)
{
    if (text.empty()) {
        out = 0;
        return true;
    }
    // Only the characters of a plain decimal number: no names such as "nan",
    // no hexadecimal forms, no spaces.
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return false;
    std::istringstream in(misc::ToNarrowUtf8(text));
    in.imbue(std::locale::classic());
    double value = 0;
    in >> std::noskipws >> value;
    if (in.fail() || !in.eof()) return false;
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(value);
    return true;
}

}  // namespace tesk
