#pragma once
// Whole-file reads (what read-only file mappings become here) and the few
// file operations the engine needs. Paths are native UTF-8; callers holding
// Windows-style paths resolve them with ResolvePath or NativePath first.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ReadStatus {
    Read,       // the whole file is in out
    NotOpened,  // missing, unreadable or not a regular file
    Short,      // fewer bytes than the file's size could be read
    TooLarge,   // the file holds more than the caller takes; nothing was read
};

// Opens a regular file for reading: a descriptor (blocking, close-on-exec)
// the caller closes, or -1 with errno set when the path is missing, unreadable
// or anything but a regular file (EISDIR for a folder, EINVAL for the rest).
// A FIFO, a device or a folder is refused without waiting for a writer.
int OpenRegularFile(const std::string& path);
// Closes a descriptor of this module or of OutputFile.
void CloseFile(int fd);

// Reads the file into out: after Short, the bytes that came before the
// failure; otherwise empty unless the whole file was read.
ReadStatus ReadWholeFileStatus(const std::string& path, std::vector<char>& out);
// The same for a file of at most maxBytes: a larger one is refused from its
// size alone, before any memory is taken for it. size gets the file's size
// whenever the file could be opened; errno says why after NotOpened or Short.
ReadStatus ReadWholeFileStatus(const std::string& path, std::vector<char>& out, uint64_t maxBytes, uint64_t& size);
// Reads the file into out; false (out empty) when it cannot be opened or read whole.
bool ReadWholeFile(const std::string& path, std::vector<char>& out);
// Reads a regular file from its start to its end in blocks of at most
// blockSize bytes, handing each to consume, so that a file of any size costs
// one block of memory. Short when a read fails, the file turns out shorter
// than its size, or consume returns false to stop.
ReadStatus ReadFileBlocks(const std::string& path, size_t blockSize,
                          const std::function<bool(const char* bytes, size_t count)>& consume);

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

// True when both paths name one existing file (same device and inode), also
// through links or another spelling.
bool SameFile(const std::string& a, const std::string& b);

bool RemoveFile(const std::string& path);
// Removes a file, or a folder with everything below it; symbolic links are
// removed themselves, never followed. False when nothing was removed or
// something could not be.
bool RemoveTree(const std::string& path);

// The file a write to the path replaces: the chain of symbolic links the path
// names is followed (a relative link from its own folder) to its end, an
// existing file or the missing one a dangling link names. False, with errno set, when a link cannot be read, when
// the chain is a loop or longer than 40 links (ELOOP), or at a link in a sticky folder all may write to (as /tmp)
// that is neither this user's nor the folder owner's (EACCES): as for the system, another user picks no target.
bool FollowLinks(const std::string& path, std::string& target);

// Writes the parts one after the other into a temporary file beside the
// target (see TemporaryFiles.h), checks every write and the close, then renames it over the target:
// the target is either the old file or the whole new one, never a truncated
// mix. An existing target keeps its permission bits; a new file gets 0600.
// A symbolic link stays: the file at the end of its chain is replaced (FollowLinks).
bool WriteFileReplacing(const std::string& path, const std::vector<std::string_view>& parts);
// The same; when it fails, error says why in the system's words.
bool WriteFileReplacing(const std::string& path, const std::vector<std::string_view>& parts, std::string& error);
// How a call that takes a name only while it is free took it.
enum class FreeName {
    Held,     // the file system took it only while nothing had it
    Checked,  // the folder refuses a rename on that condition (SMB and NFS
              // shares do): the name was found free just before a plain
              // rename, which replaces what another program makes there
              // in between
};
// Writes the parts into a new file of that name, as WriteFileReplacing does
// (through a temporary file beside it), but only while the name is free: when
// anything has it (a file, a folder, a link, even a dangling one) nothing is
// written, errno is EEXIST. A link at the name is never followed. how says
// how the name was taken (RenameNoReplace); error says why it failed in the
// system's words.
bool WriteNewFile(const std::string& path, const std::vector<std::string_view>& parts, FreeName& how,
                  std::string& error);
// Renames the entry unless something has the new name (EEXIST). Where the
// folder refuses a rename on that condition (EINVAL, ENOSYS, EOPNOTSUPP),
// the new name is found free just before a plain rename, and how is Checked.
bool RenameNoReplace(const std::string& from, const std::string& to, FreeName& how);
// Gives the file (not followed when it is a link) a second name, which must
// be free (EEXIST): a hard link, so that it keeps its first name until a
// writer replaces that. Where the folder refuses it one (a file system without
// hard links, the system's rule on links to others' files, too many links,
// whatever its error), the file is moved to the name (RenameNoReplace, which
// sets how); not when the link's error says the file is not there, the name
// is taken or the folder takes no new name. False with errno set.
bool AddFileName(const std::string& file, const std::string& name, FreeName& how);

}  // namespace platform
