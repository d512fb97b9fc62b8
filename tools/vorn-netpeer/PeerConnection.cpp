/*
 * Handles one accepted connection over either a plain socket or a TLS session whose handshake is
 * done. Fill is the only code that takes bytes off the connection: it waits on both the socket and
 * the server's stop descriptor, then appends whatever arrived to m_Pending. ReadUntil, ReadLine,
 * ReadRequest and Drain take their results from the front of m_Pending, so bytes read past one
 * request stay there for the next call. Send, Sleep and Stall also give up once the server is
 * stopping. Close marks the descriptor as gone so later calls fail at once.
 */
#include "tools/vorn-netpeer/PeerConnection.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "tools/vorn-netpeer/PeerServer.h"

namespace netpeer {
namespace {

// The value of a header field, found in any case; -1 when absent.
long ContentLength(const std::string& header)
{
    std::string lower = header;
    // The search runs on a lowercased copy so the field is found in any case. The offset is then
    // used in the original, since both strings have the same length.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find("\ncontent-length:");
    if (at == std::string::npos) return -1;
    // 16 is the length of the newline plus "content-length:". strtol skips the blanks after the
    // colon, so "Content-Length: 12" gives 12.
    return std::strtol(header.c_str() + at + 16, nullptr, 10);
}

}  // namespace

PeerConnection::PeerConnection(int fd, PeerServer& server, ssl_st* tls) : m_Fd(fd), m_Tls(tls), m_Server(server) {}

PeerConnection::~PeerConnection() = default;

bool PeerConnection::Fill(int timeoutMs)
{
    if (m_Fd < 0) return false;
    // TLS may hold bytes already taken off the socket.
    if (!m_Tls || SSL_pending(m_Tls) == 0) {
        // Bytes already decrypted inside TLS do not make the socket readable, so polling is
        // skipped while TLS holds some.
        pollfd fds[2] = {{m_Fd, POLLIN, 0}, {m_Server.GetStopDescriptor(), POLLIN, 0}};
        int ready;
        do {
            ready = poll(fds, 2, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        // A timeout, a poll error or a stop request all end the read as a failure.
        if (ready <= 0 || fds[1].revents) return false;
    }
    char buffer[16384];
    const ssize_t n = m_Tls ? SSL_read(m_Tls, buffer, sizeof buffer) : recv(m_Fd, buffer, sizeof buffer, 0);
    // Zero means the client closed the connection; in every case here the caller sees false.
    if (n <= 0) return false;
    m_Pending.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PeerConnection::ReadUntil(const std::string& marker, std::string& text, int timeoutMs)
{
    size_t from = 0;
    for (;;) {
        const size_t at = m_Pending.find(marker, from);
        if (at != std::string::npos) {
            text = m_Pending.substr(0, at + marker.size());
            m_Pending.erase(0, at + marker.size());
            return true;
        }
        // The next search starts where a marker split across two reads could begin. With a
        // four-byte marker and 10 bytes pending, it starts at 7.
        from = m_Pending.size() >= marker.size() ? m_Pending.size() - marker.size() + 1 : 0;
        if (!Fill(timeoutMs)) return false;
    }
}

bool PeerConnection::ReadLine(std::string& line, int timeoutMs)
{
    if (!ReadUntil("\n", line, timeoutMs)) return false;
    // Removes the newline that ReadUntil kept.
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool PeerConnection::ReadRequest(std::string& request, int timeoutMs)
{
    if (!ReadUntil("\r\n\r\n", request, timeoutMs)) return false;
    const long length = ContentLength(request);
    // The body is taken from m_Pending, so any bytes past it stay there for the next request. A
    // missing or non-positive Content-Length means the request is a header only.
    while (length > 0 && m_Pending.size() < static_cast<size_t>(length))
        if (!Fill(timeoutMs)) return false;
    if (length > 0) {
        request += m_Pending.substr(0, static_cast<size_t>(length));
        m_Pending.erase(0, static_cast<size_t>(length));
    }
    m_Server.Record(request);
    return true;
}

size_t PeerConnection::Drain(int timeoutMs)
{
    // Bytes already pending are counted too. Fill then repeats until the client closes, the time
    // runs out or the server stops.
    size_t count = m_Pending.size();
    m_Pending.clear();
    while (Fill(timeoutMs)) {
        count += m_Pending.size();
        m_Pending.clear();
    }
    return count;
}

bool PeerConnection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The server's stop state is checked before each write, so a long send can give up part
        // way.
        if (m_Fd < 0 || m_Server.IsStopping()) return false;
        // On the plain path, MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE. The TLS path
        // relies on the worker thread having blocked that signal.
        const ssize_t n = m_Tls ? SSL_write(m_Tls, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                                : send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // An interrupted call is retried and nothing is counted as sent.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool PeerConnection::SendSlowly(const std::string& bytes, size_t piece, int pauseMs)
{
    // The last piece may be shorter, and the pause also comes after it.
    for (size_t pos = 0; pos < bytes.size(); pos += piece) {
        if (!Send(bytes.substr(pos, piece)) || !Sleep(pauseMs)) return false;
    }
    return true;
}

bool PeerConnection::Sleep(int milliseconds)
{
    pollfd fd{m_Server.GetStopDescriptor(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return !m_Server.IsStopping();
        const int ready = poll(&fd, 1, static_cast<int>(left));
        // Any readiness of the stop descriptor means the server is stopping.
        if (ready > 0) return false;
    }
}

void PeerConnection::Stall()
{
    while (m_Fd >= 0 && !m_Server.IsStopping()) {
        pollfd fds[2] = {{m_Fd, POLLIN, 0}, {m_Server.GetStopDescriptor(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents) {
            char buffer[4096];
            // Peeking tells waiting data apart from a close without consuming anything. Zero or an
            // error ends the stall.
            if (recv(m_Fd, buffer, sizeof buffer, MSG_PEEK) <= 0) return;
            // Data is left unread: wait for the close only.
            pollfd hang{m_Fd, POLLRDHUP, 0};
            // Unread data would keep the socket readable and make the loop spin, so from here only
            // the client's hang-up is watched.
            pollfd both[2] = {hang, {m_Server.GetStopDescriptor(), POLLIN, 0}};
            poll(both, 2, -1);
            return;
        }
    }
}

void PeerConnection::Close()
{
    // The server closes the descriptor once the handler is done.
    if (m_Tls && m_Fd >= 0) SSL_shutdown(m_Tls);
    // shutdown lets the client see the close even though the descriptor stays open until the
    // server closes it.
    if (m_Fd >= 0) shutdown(m_Fd, SHUT_RDWR);
    // Later reads and writes on this connection fail at once.
    m_Fd = -1;
}

}  // namespace netpeer
