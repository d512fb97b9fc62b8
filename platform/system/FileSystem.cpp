#include "platform/system/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/system/TemporaryFiles.h"

namespace platform {

int OpenRegularFile(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer, deaf to signals.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int error = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || flags < 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void CloseFile(int fd)
{
    if (fd >= 0) close(fd);
}

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// OpenRegularFile with the file's size; -1 when it cannot be opened.
int OpenRegularFileWithSize(const std::string& path, uint64_t& size)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// The rule the system applies to links in a sticky folder everyone may write
// to (as /tmp is): only a link of this user or of the folder's owner is
// followed there, so that another user cannot choose what is written.
bool MayFollow(const std::string& link, const struct stat& linkStat)
{
    const size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    if ((st.st_mode & S_ISVTX) == 0 || (st.st_mode & S_IWOTH) == 0) return true;
    if (linkStat.st_uid == geteuid() || linkStat.st_uid == st.st_uid) return true;
    errno = EACCES;
    return false;
}

}  // namespace

ReadStatus ReadWholeFileStatus(const std::string& path, std::vector<char>& out)
{
    uint64_t size = 0;
    return ReadWholeFileStatus(path, out, UINT64_MAX, size);
}

ReadStatus ReadWholeFileStatus(const std::string& path, std::vector<char>& out, uint64_t maxBytes, uint64_t& size)
{
    out.clear();
    size = 0;
    const int fd = OpenRegularFileWithSize(path, size);
    if (fd < 0) return ReadStatus::NotOpened;
    if (size > maxBytes) {
        close(fd);
        return ReadStatus::TooLarge;
    }
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENODATA;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const int error = done == out.size() ? 0 : errno;
    close(fd);
    if (done != out.size()) {
        out.resize(done);
        errno = error;
        return ReadStatus::Short;
    }
    return ReadStatus::Read;
}

bool ReadWholeFile(const std::string& path, std::vector<char>& out)
{
    if (ReadWholeFileStatus(path, out) == ReadStatus::Read) return true;
    out.clear();
    return false;
}

ReadStatus ReadFileBlocks(const std::string& path, size_t blockSize,
                          const std::function<bool(const char* bytes, size_t count)>& consume)
{
    uint64_t size = 0;
    const int fd = OpenRegularFileWithSize(path, size);
    if (fd < 0) return ReadStatus::NotOpened;
    std::vector<char> block(blockSize ? blockSize : 1);
    uint64_t done = 0;
    ReadStatus status = ReadStatus::Read;
    for (;;) {
        const ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) status = ReadStatus::Short;
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
        if (!consume(block.data(), static_cast<size_t>(n))) {
            status = ReadStatus::Short;
            break;
        }
    }
    close(fd);
    if (status == ReadStatus::Read && done < size) status = ReadStatus::Short;
    return status;
}

bool FileModificationTime(const std::string& path, int64_t& out)
{
    FileStamp stamp;
    if (!GetFileStamp(path, stamp)) return false;
    out = stamp.modificationNs;
    return true;
}

bool GetFileStamp(const std::string& path, FileStamp& out)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    out.modificationNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.size = static_cast<uint64_t>(st.st_size);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && std::remove(path.c_str()) == 0;
}

bool FollowLinks(const std::string& path, std::string& target)
{
    std::string current = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        // Anything but a link, also a missing file, is where the chain ends.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        if (!MayFollow(current, st)) return false;
        char link[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (static_cast<size_t>(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const size_t slash = current.rfind('/');
        if (link[0] == '/' || slash == std::string::npos) current.assign(link, static_cast<size_t>(n));
        else current = current.substr(0, slash + 1).append(link, static_cast<size_t>(n));
    }
    errno = ELOOP;
    return false;
}

namespace {

// The parts into a temporary file beside the target, then renamed to it:
// over whatever has the name, or, with freeName, only while nothing has it.
bool WriteThroughTemporary(const std::string& target, const std::vector<std::string_view>& parts, FreeName* freeName)
{
    const bool replace = freeName == nullptr;
    TemporaryFile temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0) return false;
    bool ok = true;
    for (std::string_view part : parts) {
        size_t done = 0;
        while (ok && done < part.size()) {
            const ssize_t n = write(fd, part.data() + done, part.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
    }
    struct stat st;
    if (ok && replace && stat(target.c_str(), &st) == 0) ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok)
        ok = replace ? rename(temporary.path.c_str(), target.c_str()) == 0
                     : RenameNoReplace(temporary.path, target, *freeName);
    if (!ok) unlink(temporary.path.c_str());
    ForgetTemporary(temporary);
    return ok;
}

// The failing step leaves its code; what follows it (the close and the
// removal of the temporary file) succeeds and leaves it alone.
bool WithReason(const std::function<bool()>& write, std::string& error)
{
    errno = 0;
    if (write()) return true;
    error = errno ? std::generic_category().message(errno) : "The file could not be written";
    return false;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::vector<std::string_view>& parts)
{
    std::string target;
    return FollowLinks(path, target) && WriteThroughTemporary(target, parts, nullptr);
}

bool WriteFileReplacing(const std::string& path, const std::vector<std::string_view>& parts, std::string& error)
{
    return WithReason([&] { return WriteFileReplacing(path, parts); }, error);
}

bool WriteNewFile(const std::string& path, const std::vector<std::string_view>& parts, FreeName& how,
                  std::string& error)
{
    return WithReason([&] { return WriteThroughTemporary(path, parts, &how); }, error);
}

bool RenameNoReplace(const std::string& from, const std::string& to, FreeName& how)
{
    how = FreeName::Held;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // The file system does not know the condition (SMB and NFS answer EINVAL,
    // a kernel or a sandbox without the call ENOSYS, some servers EOPNOTSUPP).
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    how = FreeName::Checked;
    return rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// Whether a link's error says only that this folder gives the file no second
// name. A move would meet these as well: the file is not there as named, the
// name is taken, the folder takes no new name. Any other error is the file
// system's refusal, however it words it (EPERM, EOPNOTSUPP, EMLINK; ENOSYS
// from a FUSE folder without links; whatever a file server answers).
bool RefusesLinks(int error)
{
    const int movesMeetToo[] = {ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG, EEXIST, EACCES, EROFS, ENOSPC, EDQUOT};
    return std::find(std::begin(movesMeetToo), std::end(movesMeetToo), error) == std::end(movesMeetToo);
}

}  // namespace

bool AddFileName(const std::string& file, const std::string& name, FreeName& how)
{
    how = FreeName::Held;
    if (link(file.c_str(), name.c_str()) == 0) return true;
    return RefusesLinks(errno) && RenameNoReplace(file, name, how);
}

bool RemoveTree(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code error;
    const auto removed = std::filesystem::remove_all(path, error);
    return !error && removed > 0;
}

}  // namespace platform
