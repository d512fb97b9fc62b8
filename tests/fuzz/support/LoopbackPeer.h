#pragma once
// A server end on 127.0.0.1 for the targets that read a server's reply: it
// listens once for the whole run, and for each input takes the connection,
// sends the bytes at once and closes its sending side, so that the reader
// sees the reply, then the close, without waiting on a timer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vorn::fuzz {

class LoopbackPeer {
public:
    LoopbackPeer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_Listener, 4) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_Port = ntohs(address.sin_port);
    }

    int GetPort() const { return m_Port; }

    // Takes the next connection and sends the reply; the connection stays
    // open for reading until Finish.
    void Answer(const uint8_t* data, size_t size)
    {
        // The fuzzer's timer signal may cut any of these calls short.
        do m_Connection = accept(m_Listener, nullptr, nullptr);
        while (m_Connection < 0 && errno == EINTR);
        if (m_Connection < 0) std::abort();
        // Room for the whole of a target's largest reply while nobody reads.
        const int room = 1 << 20;
        setsockopt(m_Connection, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        for (size_t sent = 0; sent < size;) {
            const ssize_t n = send(m_Connection, data + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the client gave up and closed
            sent += static_cast<size_t>(n);
        }
        shutdown(m_Connection, SHUT_WR);
    }

    // Reads what the client sends until it closes, or until it opens another
    // connection (a client following a redirect may keep this one idle), then
    // closes this end.
    void Finish()
    {
        char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{m_Connection, POLLIN, 0}, {m_Listener, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[0].revents) {
                const ssize_t n = recv(m_Connection, buffer, sizeof buffer, 0);
                if (n > 0 || (n < 0 && errno == EINTR)) continue;
                break;
            }
            if (fds[1].revents) break;
        }
        close(m_Connection);
        m_Connection = -1;
    }

    // Whether a connection waits to be taken, looking for at most the time given.
    bool Pending(int milliseconds)
    {
        pollfd fd{m_Listener, POLLIN, 0};
        return poll(&fd, 1, milliseconds) == 1;
    }

private:
    int m_Listener = -1;
    int m_Connection = -1;
    int m_Port = 0;
};

}  // namespace vorn::fuzz
