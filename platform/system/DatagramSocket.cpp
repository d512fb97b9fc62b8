/*
 * Sends and receives datagrams over Unix-domain sockets named by a file path. A sender opens a
 * fresh socket for each message. A receiver binds one socket at the path and turns on credential
 * passing, so each datagram it receives carries the sender's pid and uid from the kernel. Closing
 * the receiver removes its socket file, and Bind clears a leftover socket file only after a test
 * connect finds nobody bound there.
 */
#include "platform/system/DatagramSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path, so an empty path or one of sizeof
    // sun_path characters or more is refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a socket is bound at path right now (a stale socket file refuses).
bool IsListening(const sockaddr_un& address)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A datagram connect succeeds only while a socket is bound at the address; a file left by a
    // closed receiver refuses it.
    const bool alive = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return alive;
}

}  // namespace

bool SendDatagram(const std::string& path, const void* bytes, size_t size)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t sent;
    do {
        sent = sendto(fd, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    close(fd);
    return sent == static_cast<ssize_t>(size) && size > 0;
}

DatagramReceiver::~DatagramReceiver()
{
    Close();
}

bool DatagramReceiver::Bind(const std::string& path)
{
    Close();
    sockaddr_un address;
    if (!MakeAddress(path, address)) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        // A socket someone still listens on is not ours to take over.
        if (IsListening(address)) return false;
        unlink(path.c_str());
    }
    m_Fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_Fd < 0) return false;
    // The socket file's mode has the umask applied, so masking 0177 leaves it at 0600; the old
    // mask is put back right after bind.
    const mode_t old = umask(0177);
    const bool bound = bind(m_Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(old);
    const int on = 1;
    // SO_PASSCRED makes the kernel attach SCM_CREDENTIALS to each received message, which Receive
    // reads.
    if (!bound || setsockopt(m_Fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        Close();
        return false;
    }
    m_Path = path;
    return true;
}

void DatagramReceiver::Close()
{
    if (m_Fd >= 0) close(m_Fd);
    // Only a path this receiver bound is unlinked, since m_Path is set only after a successful
    // Bind.
    if (!m_Path.empty()) unlink(m_Path.c_str());
    m_Fd = -1;
    m_Path.clear();
}

bool DatagramReceiver::Receive(Datagram& out, int timeoutMs)
{
    if (m_Fd < 0) return false;
    pollfd p{m_Fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    char buffer[65536];
    char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(m_Fd, &message, 0);
    if (n < 0) return false;
    out.bytes.assign(buffer, static_cast<size_t>(n));
    // These stay when no credentials message comes with the datagram: pid 0 and uid (uint32_t)-1.
    out.senderPid = 0;
    out.senderUid = static_cast<uint32_t>(-1);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials;
            std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
            out.senderPid = static_cast<uint32_t>(credentials.pid);
            out.senderUid = static_cast<uint32_t>(credentials.uid);
        }
    }
    return true;
}

}  // namespace platform
