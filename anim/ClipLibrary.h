#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FileWatcher.h"
#include "core/Settings.h"

namespace vorn::misc::anim {

class CClip;

// The one clip library of the process: every "clips/*.xml" file whose root is
// "Clip", arranged by "clips/groups.xml", read into one settings tree; the
// lookup of a clip's element by id; the registry of live clips; and a watcher
// of the clip files that makes the next clip update reload every live clip.
class CClipLibrary {
public:
    // Built at first use and destroyed at exit after every clip made before
    // then; clips destroyed later leave it alone.
    static CClipLibrary& Instance();
    // False once the library has been destroyed at exit.
    static bool IsAlive();

    ~CClipLibrary();
    CClipLibrary(const CClipLibrary&) = delete;
    CClipLibrary& operator=(const CClipLibrary&) = delete;

    // The "Clip" element of the id (the first in depth-first order), loading
    // the library first; the shared empty group, with a log line, when no
    // clip has the id.
    core::SettingsGroupPtr FindClip(const std::string& id);
    // Rebuilds "Clips" from the files and watches them.
    void Load();
    // Loads the library again and reloads every live clip from it, keeping
    // each clip's placement.
    void Reload();
    // The library root with its group "Clips", loaded first when needed.
    core::CSettings& GetClipsInfo();
    bool IsLoaded() const { return m_Loaded; }
    // Forgets the tree and stops watching; the next need loads the library
    // again. Live clips stay registered.
    void Unload();

    // The file a "Clip" element of the library was read from, as the library
    // names it ("clips/lantern.xml"); empty for any other element.
    std::wstring GetClipFile(const core::CSettingsGroup& clip) const;

    struct ClipFile {
        std::weak_ptr<const core::CSettingsGroup> element;
        std::wstring file;
    };
    using FilesByClip = std::map<const core::CSettingsGroup*, ClipFile>;

    // Whether a watched clip file changed since the last reload.
    bool IsFilesChanged();
    CFileWatcher& GetWatcher() { return m_Watcher; }

    // The registry, for CClip: a clip is added once, keeps its entry until
    // removed, and records the id it was loaded by.
    void AddClip(CClip& clip, const std::wstring& id = std::wstring());
    void RemoveClip(const CClip& clip);
    void SetClipId(const CClip& clip, const std::wstring& id);
    // Empty for a clip that is not registered.
    std::wstring GetClipId(const CClip& clip) const;
    // Tells a live clip from one destroyed (and perhaps a new one at its
    // address): 0 when not registered.
    uint64_t GetClipSerial(const CClip& clip) const;
    size_t EnumClips() const { return m_Registry.size(); }

private:
    struct Entry {
        std::wstring id;
        uint64_t serial = 0;
    };

    CClipLibrary();

    std::map<CClip*, Entry, std::less<>> m_Registry;
    uint64_t m_NextSerial = 1;
    core::CSettings m_Root;
    FilesByClip m_Files;
    bool m_Loaded = false;
    CFileWatcher m_Watcher;
};

}  // namespace vorn::misc::anim
