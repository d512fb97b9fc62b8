/*
 * Writes a file so that it is kept only after a successful Close. Open writes the path directly;
 * OpenReplacing writes a temporary beside the link's target, which Close renames over it. Fail
 * records the first error and blocks further writes. Discard, also run by the destructor, undoes
 * an unfinished file.
 */
#include "platform/system/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/system/FileSystem.h"

namespace platform {

OutputFile::~OutputFile()
{
    if (m_Active) Discard();
}

bool OutputFile::Fail(int error)
{
    m_Failed = true;
    // Only the first error's message is kept, so later ones do not hide the cause.
    if (m_Failure.empty()) m_Failure = std::generic_category().message(error);
    return false;
}

bool OutputFile::Open(const std::string& path, bool append)
{
    if (m_Active) Discard();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = path.empty() ? -1 : open(path.c_str(), flags, 0600);
    m_Failure.clear();
    if (fd < 0) return Fail(path.empty() ? ENOENT : errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return Fail(error);
    }
    m_Path = path;
    m_Target.clear();
    m_Fd = fd;
    m_Active = true;
    m_Failed = false;
    // Pipes and devices are never unlinked or truncated by Discard.
    m_Regular = S_ISREG(st.st_mode);
    m_Append = append;
    m_OldSize = append ? static_cast<int64_t>(st.st_size) : 0;
    return true;
}

bool OutputFile::OpenReplacing(const std::string& path)
{
    if (m_Active) Discard();
    std::string target;
    errno = 0;
    // errno is reset so a failure that sets none is reported as ENOENT.
    const int fd = FollowLinks(path, target) ? CreateTemporaryBeside(target, m_Temporary) : -1;
    m_Failure.clear();
    if (fd < 0) return Fail(errno != 0 ? errno : ENOENT);
    m_Path = m_Temporary.path;
    m_Target = target;
    m_Fd = fd;
    m_Active = true;
    m_Failed = false;
    m_Regular = true;
    m_Append = false;
    m_OldSize = 0;
    return true;
}

bool OutputFile::Write(const void* data, size_t size)
{
    if (!m_Active || m_Failed || m_Fd < 0) {
        m_Failed = true;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(m_Fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // Partial writes loop; a write of zero bytes counts as EIO instead of looping forever.
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int OutputFile::DuplicateDescriptor() const
{
    return m_Fd < 0 ? -1 : fcntl(m_Fd, F_DUPFD_CLOEXEC, 0);
}

bool OutputFile::Close()
{
    if (!m_Active) return false;
    if (!m_Target.empty() && m_Fd >= 0 && !m_Failed) {
        struct stat st;
        // The temporary takes the target's permission bits; when the target is missing it keeps
        // its own.
        if (stat(m_Target.c_str(), &st) == 0 && fchmod(m_Fd, st.st_mode & 07777) != 0) Fail(errno);
        // The new contents reach the disk before the name points at them.
        if (fsync(m_Fd) != 0) Fail(errno);
    }
    // On Linux a close interrupted by a signal has still released the descriptor.
    if (m_Fd >= 0 && close(m_Fd) != 0 && errno != EINTR) Fail(errno);
    m_Fd = -1;
    // Renaming after close swaps the target in one step.
    if (!m_Failed && !m_Target.empty() && rename(m_Path.c_str(), m_Target.c_str()) != 0) Fail(errno);
    if (m_Failed) {
        Discard();
        return false;
    }
    if (!m_Target.empty()) ForgetTemporary(m_Temporary);
    m_Active = false;
    return true;
}

void OutputFile::Discard()
{
    if (!m_Active) return;
    if (m_Regular) {
        // A new or replacing file is removed, an appended one truncated back to its size at open.
        if (!m_Append) unlink(m_Path.c_str());
        else if (m_Fd >= 0) (void)!ftruncate(m_Fd, m_OldSize);
        else (void)!truncate(m_Path.c_str(), m_OldSize);
        if (!m_Target.empty()) ForgetTemporary(m_Temporary);
    }
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = -1;
    m_Active = false;
}

}  // namespace platform
