#pragma once
// A small reader of Windows-style .ini files ("log.ini"): [section] headers,
// key=value lines, ";" comments. Section and key names ignore case; values
// are trimmed and one pair of surrounding quotes is removed.
#include <map>
#include <string>

namespace platform {

class IniFile {
public:
    // False when the file cannot be read; the object is then empty.
    bool Load(const std::string& path);
    void Parse(const std::string& text);

    // The value, cut to maxChars - 1 bytes like a fixed buffer would hold it
    // (never inside a UTF-8 sequence), or the default when absent.
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          size_t maxChars = 0) const;

private:
    std::map<std::string, std::string> m_Values;  // "section\nkey", lower-cased
};

}  // namespace platform
