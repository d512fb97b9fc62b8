#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Settings.h"

namespace vorn::misc {
class CXmlWriter;
}

namespace tesk {

// Reads one of the player's files in the saves folder without ever letting a
// bad file stop the game or cost the player what it held: values are checked
// as they are read (a refused one keeps the field and is logged), and a file
// that is damaged in any way (the settings reader's verdict, Settings.h, or
// a root of another name) is first copied to its first free kept name
// ("<name>.bad", "<name>.2.bad", ...: see KeptFiles.h), so that the next save
// cannot destroy it (once: bytes a kept file holds already are not copied
// again). When the copy cannot be made (a full disk, a file-size limit) or
// the file could not be read whole, the save that replaces the file keeps
// the file itself first, as it keeps one larger than any the game writes,
// which is refused unread with a warning. A missing file is no fault and
// stays silent.
class CSaveFileReader {
public:
    CSaveFileReader(const std::wstring& path, const std::wstring& rootName);
    ~CSaveFileReader();
    CSaveFileReader(const CSaveFileReader&) = delete;
    CSaveFileReader& operator=(const CSaveFileReader&) = delete;

    // The file's root element of the expected name; null when there is none.
    vorn::core::SettingsGroupPtr GetRoot() const { return m_Root; }
    const std::wstring& GetPath() const { return m_Path; }

    // Typed reads: an absent attribute keeps the field, an empty value gives 0,
    // anything that is not a whole number of the type in the C locale (or not
    // finite) is refused.
    void ReadInt(const vorn::core::CSettingsGroup& element, const std::wstring& attribute, int32_t& out);
    void ReadFloat(const vorn::core::CSettingsGroup& element, const std::wstring& attribute, float& out);
    // Logs the refusal of a value and marks the file as damaged.
    void Refuse(const vorn::core::CSettingsGroup& element, const std::wstring& attribute, const std::wstring& value,
                const wchar_t* what);

    // Keeps a copy of the file when it was found damaged and no kept file
    // holds its bytes yet, or has the next save keep the file itself; the
    // destructor does it too.
    void Finish();

    static bool ParseInt(const std::wstring& text, int32_t& out);
    static bool ParseFloat(const std::wstring& text, float& out);

private:
    void Damaged(const std::wstring& why);

    std::wstring m_Path;
    std::vector<char> m_Bytes;
    bool m_Complete = false;  // m_Bytes hold the whole file
    bool m_Damaged = false;
    bool m_Finished = false;
    vorn::core::CSettings m_Tree;
    vorn::core::SettingsGroupPtr m_Root;
};

// The file of that name in the saves folder; empty when there is no saves
// folder (the game then neither reads nor writes the player's files).
std::wstring SavesFolderFile(const std::wstring& folder, const wchar_t* name);
// Writes the text to the file atomically; a missing path or a failed write is
// logged and the old file stays as it was.
bool SaveWholeFile(const std::wstring& path, const vorn::misc::CXmlWriter& writer);
// Removes what writes cut short (a kill, a folder that hung) left in the
// saves folder: the writers' temporary files, which carry their mark
// ("saves.xml.vorn-tmp.Ab12Cd" beside "saves.xml", "dl-0.bin.vorn-tmp.x1Y2z3"
// beside a script's download), whatever file they were to replace, from
// before this process started; and for each file of the folder that is a
// symbolic link, the same leftovers of the file at the end of its chain,
// beside it (where a write through the link writes). Folders within the
// saves folder are not looked into. Each removal is logged; nothing else is
// touched.
void RemoveLeftoverTemporaries(const std::wstring& folder);

}  // namespace tesk
