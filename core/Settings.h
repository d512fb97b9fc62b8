#pragma once
#include <string>
#include <vector>

#include "core/SettingsGroup.h"

namespace vorn::core {

// The root of a settings tree, with the loading of property files into it.
class CSettings : public CSettingsGroup {
public:
    CSettings() = default;

    // Loads one file: every element becomes a group, every attribute an
    // attribute; false (and a log line) when the file is missing, empty or
    // has no declaration naming "xml". A file that ends inside an element
    // loads what comes before, with one warning naming it, as one holding
    // bytes that are not UTF-8 does. A damaged file is kept by the writer of
    // the engine that replaces it, before it does (KeptFiles.h).
    bool LoadXml(const std::wstring& fileName);
    // cutShort, when given, tells whether the text ends inside an element.
    bool ParseXml(const char* bytes, size_t count, bool* cutShort = nullptr);

    // Loads every file of the first pattern, or of the second when the first
    // matches nothing; returns how many names were loaded.
    unsigned LoadXmlFiles(const std::wstring& firstPattern, const std::wstring& secondPattern);

    // Loads the files into a temporary tree and gathers the children of its
    // top elements named elementName into a new group of the target.
    static bool MergeXmlFiles(CSettingsGroup& target, const std::wstring& patternA, const std::wstring& patternB,
                              const std::wstring& groupName, const std::wstring& elementName, bool preferA);
};

// A relative name joined to the current folder; absolute names unchanged.
std::wstring MakeAbsolutePath(const std::wstring& name);
std::wstring ToWideAcp(const std::string& text);
// Appends the full names of the entries matching the pattern (a folder and a
// last component with "*" and "?").
void ListFiles(std::vector<std::wstring>& list, const std::wstring& pattern);

}  // namespace vorn::core
