/*
 * Reads regular files whole and copies them, turning each failing system call into a readable
 * reason. Both paths open through one helper that refuses anything but a regular file, then read
 * exactly the size fstat reported. The copy writes through WriteFileReplacing and then gives the
 * target the source's access and modification times.
 */
#include "platform/system/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/system/FileSystem.h"

namespace platform {

namespace {

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// Opens a regular file for reading; -1 with the reason otherwise.
int OpenRegular(const std::string& path, struct stat& st, std::string& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check that follows
    // then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = ErrorText(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        error = ErrorText(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, size_t size, std::vector<char>& out, std::string& error)
{
    out.resize(size);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrorText(errno);
            break;
        }
        if (n == 0) {
            // The size came from fstat, so a read ending early means the file was cut meanwhile; a
            // file that grows is read only up to that size.
            error = "The file became shorter while it was read";
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done == out.size()) return true;
    out.clear();
    return false;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::vector<char>& out, std::string& error, uint64_t maxBytes)
{
    out.clear();
    struct stat st;
    const int fd = OpenRegular(path, st, error);
    if (fd < 0) return false;
    // Checked before ReadAll resizes out, so an oversized file takes no memory.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        error = "The file holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " taken";
        close(fd);
        return false;
    }
    const bool ok = ReadAll(fd, static_cast<size_t>(st.st_size), out, error);
    close(fd);
    return ok;
}

bool CopyFileKeepingTime(const std::string& from, const std::string& to, std::string& error)
{
    struct stat st;
    const int fd = OpenRegular(from, st, error);
    if (fd < 0) return false;
    std::vector<char> bytes;
    const bool read = ReadAll(fd, static_cast<size_t>(st.st_size), bytes, error);
    close(fd);
    if (!read) return false;
    if (!WriteFileReplacing(to, {std::string_view(bytes.data(), bytes.size())}, error)) return false;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // Times are set after the write, since the rename installs a new file that carries the time of
    // its own writing.
    if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) {
        error = ErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace platform
