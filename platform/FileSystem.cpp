/*
 * Implements the file helpers with POSIX calls. ReadWholeFile reads a regular file up to the size
 * fstat reports, and FileModificationTime takes its value from GetFileStamp.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ReadWholeFile(const std::string& path, std::vector<char>& out)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Only regular files are read; a directory, device or failed fstat returns false with out
    // empty.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // Reads up to the size fstat gave, and a signal retries the read. An early end of file or an
    // error leaves done short, which the check below turns into false with out cleared; bytes
    // added after fstat are not read.
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != out.size()) {
        out.clear();
        return false;
    }
    return true;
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
    // Seconds and nanoseconds join into one count: 2 s and 500 ns give 2000000500.
    out.modificationNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.size = static_cast<uint64_t>(st.st_size);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// An empty path fails without calling remove.
bool RemoveFile(const std::string& path) { return !path.empty() && std::remove(path.c_str()) == 0; }

}  // namespace platform
