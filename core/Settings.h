#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/SettingsGroup.h"

namespace vorn::core {

class CSubSystemLogClient;
struct XmlScanDamage;

// What the engine's readers (the settings reader's LoadXml, the game's save
// reader) make of a file they read whole: one verdict for all. A file counts
// as whole only when it could be read to its end and the scanner took in
// every byte of it as one element tree of UTF-8 text (XmlScan.h); anything
// else is damage, named with the place where it is.
struct XmlFileVerdict {
    enum Outcome {
        Missing,  // no entry of that name
        Refused,  // larger than the limit: refused unread, with a warning (InputLimits.h)
        Whole,
        Damaged,
    };
    Outcome outcome = Missing;
    // The scan found a declaration naming "xml", so the tree holds what could be read.
    bool declared = false;
    // The bytes are the whole file, so that a copy of them keeps it; not so
    // after a failed read, when they are what came before the failure.
    bool complete = false;
    // What is damaged and where ("is damaged at line 3, column 17 (offset
    // 97): ..." or "cannot be read at offset 4096 (Input/output error)").
    std::wstring damage;
};

// The root of a settings tree, with the loading of property files into it.
class CSettings : public CSettingsGroup {
public:
    CSettings() = default;

    // Loads one file: every element becomes a group, every attribute an
    // attribute; false (and a log line) when the file is missing, empty or
    // has no declaration naming "xml". A damaged file (ReadXmlFile) loads
    // what could be read, with one line naming the damage and its place,
    // and is kept by the writer of the engine that replaces it, before it
    // does (KeptFiles.h).
    bool LoadXml(const std::wstring& fileName);
    // Reads the file at a native path, of at most limit bytes, into the tree
    // and gives the verdict on it; bytes gets what could be read. Only a
    // refusal for the size is logged here, on the channel given.
    XmlFileVerdict ReadXmlFile(const std::string& path, uint64_t limit, std::vector<char>& bytes,
                               const CSubSystemLogClient& log);
    // cutShort, when given, tells whether the text ends inside an element;
    // damage gets the scan's first damage.
    bool ParseXml(const char* bytes, size_t count, bool* cutShort = nullptr, XmlScanDamage* damage = nullptr);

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
