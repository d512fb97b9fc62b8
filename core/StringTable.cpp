#include "core/StringTable.h"

#include <cstdint>
#include <cstdlib>
#include <tinyxml.h>

#include "core/LocalString.h"
#include "core/StringConversion.h"
#include "platform/Format.h"
#include "platform/Path.h"

namespace vorn::misc {
namespace {

constexpr unsigned kWatchIntervalMs = 10000;

// value * 10 + digit, stopping at the largest id instead of overflowing.
int32_t AppendDigit(int32_t value, int digit)
{
    if (value > (INT32_MAX - digit) / 10) return INT32_MAX;
    return value * 10 + digit;
}

// The leading decimal number of an "id" attribute (0 when there is none),
// held to the range of the ids.
int32_t ParseId(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::wstring ExpandStringRefs(const std::wstring& text, const std::map<int32_t, std::wstring>& texts)
{
    std::wstring out;
    out.reserve(text.size());
    bool inReference = false;
    int32_t id = 0;
    const auto endReference = [&]() {
        const auto found = texts.find(id);
        if (found != texts.end()) out += found->second;
        inReference = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inReference) {
            if (c >= L'0' && c <= L'9') {
                id = AppendDigit(id, c - L'0');
                continue;
            }
            endReference();
        }
        if (c != L'$') {
            out += c;
        } else if (i + 1 < text.size() && text[i + 1] == L'$') {
            out += L'$';
            ++i;
        } else {
            inReference = true;
            id = 0;
        }
    }
    if (inReference) endReference();
    return out;
}

}  // namespace

CStringTable& CStringTable::Instance()
{
    // Never destroyed: local strings in static objects may outlive any order of destruction.
    static CStringTable* const table = new CStringTable;
    return *table;
}

CStringTable::CStringTable() : m_Watcher(false, kWatchIntervalMs)
{
    // Texts keep their spaces and line breaks as written.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

void CStringTable::SetFileName(const std::wstring& fileName)
{
    m_Watcher.ClearWatches(true);
    m_FileName = fileName;
    if (LoadFile(m_FileName)) m_Watcher.WatchFile(m_FileName, false);
    UpdateLocalStrings();
}

void CStringTable::CheckChanges()
{
    if (!m_Watcher.IsFilesChanged()) return;
    m_Watcher.ResetChanges();
    if (LoadFile(m_FileName)) m_Watcher.WatchFile(m_FileName, false);
    UpdateLocalStrings();
}

std::wstring CStringTable::GetString(int32_t id) const
{
    const auto found = m_Texts.find(id);
    if (found != m_Texts.end()) return found->second;
    return platform::FormatWide(L"String \"$%i\" has not found!", id);
}

std::wstring CStringTable::FormatByStringsID(const std::wstring& text) const { return ExpandStringRefs(text, m_Texts); }

bool CStringTable::LoadFile(const std::wstring& fileName)
{
    // TinyXML opens a folder as a file and then asks for an impossible buffer.
    const std::string path = platform::NativePath(fileName);
    if (platform::IsDirectory(path)) return false;
    TiXmlDocument document;
    if (!document.LoadFile(path, TIXML_DEFAULT_ENCODING)) return false;
    const TiXmlElement* root = document.RootElement();
    if (!root) return false;

    m_Texts.clear();
    for (const TiXmlElement* element = root->FirstChildElement("string"); element;
         element = element->NextSiblingElement("string")) {
        const char* id = element->Attribute("id");
        const TiXmlNode* content = element->FirstChild();
        if (!id || !content || !content->ToText()) continue;
        m_Texts[ParseId(id)] = FromUtf8(content->ValueStr());
    }
    return true;
}

void CStringTable::UpdateLocalStrings()
{
    for (CLocalString* text : m_LocalStrings) text->Update();
}

}  // namespace vorn::misc
