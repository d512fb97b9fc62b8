#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/FileWatcher.h"

namespace vorn::misc {

class CLocalString;

// The localised texts by number, read from an XML file of "string" elements
// with an "id" attribute. Other texts refer to them as "$" and the number;
// the table expands such references and keeps every CLocalString up to date
// when it loads its file again. Main thread only.
class CStringTable {
public:
    // The process-wide table that CLocalStrings register with; created on first use.
    static CStringTable& Instance();

    // A table of its own; the process uses Instance().
    CStringTable();
    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    // Loads the file and watches it when it loads; re-expands every local
    // string either way. A failed load keeps the texts there were.
    void SetFileName(const std::wstring& fileName);
    // Loads the file again when the watcher saw it change (checked every 10 s).
    void CheckChanges();

    // Documents nesting elements deeper than this are refused (and logged):
    // the XML reader parses nested elements recursively.
    static constexpr size_t kMaxNesting = 256;

    // The text of the id, or a message naming the missing id.
    std::wstring GetString(int32_t id) const;
    // The text with its references expanded: "$$" is one "$", "$" and a
    // decimal number the text of that id, or nothing when the table has none.
    std::wstring FormatByStringsID(const std::wstring& text) const;
    // Reads the file and loads it as LoadDocument does; false when it cannot
    // be read or loaded, keeping the texts there were.
    bool LoadFile(const std::wstring& fileName);
    // Loads a strings document from memory (the bytes need no terminator);
    // the name only appears in the log line of a refused document.
    bool LoadDocument(const char* bytes, size_t size, const std::wstring& name = std::wstring());

private:
    friend class CLocalString;

    void Register(CLocalString* text) { m_LocalStrings.insert(text); }
    void Unregister(CLocalString* text) { m_LocalStrings.erase(text); }
    void UpdateLocalStrings();

    std::map<int32_t, std::wstring> m_Texts;
    std::wstring m_FileName;
    std::set<CLocalString*> m_LocalStrings;
    CFileWatcher m_Watcher;
};

}  // namespace vorn::misc
