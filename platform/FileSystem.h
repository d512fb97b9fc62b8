#pragma once
// Whole-file reads (what read-only file mappings become here) and the few
// file operations the engine needs. Paths are native UTF-8; callers holding
// Windows-style paths resolve them with ResolvePath or NativePath first.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads the file into out; false (out empty) when it cannot be opened or read whole.
bool ReadWholeFile(const std::string& path, std::vector<char>& out);

// Last modification time in nanoseconds since the epoch; false when absent.
bool FileModificationTime(const std::string& path, int64_t& out);

// What tells one version of a file from the next: its modification time, and
// also its size and identity, which change when a file is rewritten within one
// tick of the file system's clock or saved by renaming a new file over it.
struct FileStamp {
    int64_t modificationNs = 0;
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileStamp& o) const
    {
        return modificationNs == o.modificationNs && size == o.size && device == o.device && inode == o.inode;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// The stamp of the file the path names now (the path is followed, not a handle); false when absent.
bool GetFileStamp(const std::string& path, FileStamp& out);

bool RemoveFile(const std::string& path);

}  // namespace platform
