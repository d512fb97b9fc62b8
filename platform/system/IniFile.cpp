/*
 * Reads ini text into one map keyed by lower-cased "section\nkey". Load reads the file and hands
 * it to Parse, which trims lines, skips comments and tracks the current section; GetString looks
 * keys up with the same lower-casing.
 */
#include "platform/system/IniFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/system/FileSystem.h"

namespace platform {
namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

bool IniFile::Load(const std::string& path)
{
    // Cleared first, so a failed read leaves no old values behind.
    m_Values.clear();
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    Parse(std::string(bytes.begin(), bytes.end()));
    return true;
}

void IniFile::Parse(const std::string& text)
{
    m_Values.clear();
    std::string section;
    size_t pos = 0;
    // A UTF-8 byte order mark is skipped; the Trim of each line also drops the '\r' of CRLF ends.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header with no ']' takes the rest of the line as its name.
            section = Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // emplace keeps an existing key, so the first of duplicate keys wins; keys before any
        // header go under section "".
        m_Values.emplace(section + "\n" + key, value);
    }
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               size_t maxChars) const
{
    const auto it = m_Values.find(Lower(section) + "\n" + Lower(key));
    std::string value = it == m_Values.end() ? defaultValue : it->second;
    // maxChars 0 means no limit. With maxChars 4, "ab" then the two bytes of é cuts at 3, steps
    // back over the continuation byte and keeps "ab".
    if (maxChars > 0 && value.size() > maxChars - 1) {
        size_t cut = maxChars - 1;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
        value.resize(cut);
    }
    return value;
}

}  // namespace platform
