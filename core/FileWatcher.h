#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/FileSystem.h"

namespace vorn::misc {

// The process-wide switch that refuses every new watch (off when the process starts).
void SetFileWatchingDisabled(bool disabled);
bool IsFileWatchingDisabled();

// Tells its owner which watched files have changed on disk. Threaded: one
// thread per file checks it once a second. Polled: the owner's query checks
// each file itself, at most once per interval. A file is looked up by its path
// at every check, so a file saved by renaming a new one over it counts as changed.
class CFileWatcher {
public:
    // The interval (milliseconds) is used in polled mode only.
    CFileWatcher(bool threaded, unsigned interval);
    ~CFileWatcher();
    CFileWatcher(const CFileWatcher&) = delete;
    CFileWatcher& operator=(const CFileWatcher&) = delete;

    // changed is the file's initial changed mark. A name already watched
    // (compared case-sensitively) returns true and changes nothing.
    bool WatchFile(const std::wstring& fileName, bool changed);
    bool IsFilesChanged();
    std::vector<std::wstring> GetChangedFiles() const;
    void ResetChanges();
    // Without wait a threaded watcher only tells its threads to stop and keeps
    // its records; they are joined by a later ClearWatches(true) or the destructor.
    void ClearWatches(bool wait);
    void Poll();

private:
    struct Record {
        std::wstring fileName;
        std::string path;  // native form of fileName
        std::atomic<bool> stop{false};
        std::atomic<bool> changed{false};
        bool checked = false;  // polled: the file existed when watched
        platform::FileStamp stamp;
        uint32_t checkTime = 0;
        std::thread thread;
    };

    static void WatchThreadProc(Record* record);

    std::list<std::unique_ptr<Record>> m_Records;
    bool m_Threaded;
    uint32_t m_Interval;
};

}  // namespace vorn::misc
