#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

// A display of its own in front of a real X server's: each connection made
// to it gets the server's answer to its setup and nothing after, as from a
// server that stops right after letting a client in; Cut then ends every
// connection, as the server's end does. So a client that opened its
// connection here is inside its next call that waits for a reply when the
// cut comes.
class XStallProxy {
public:
    // server: ":N" of a running server.
    explicit XStallProxy(const std::string& server) : m_Server(SocketPath(server))
    {
        for (int number = 5000; number < 5200 && m_Listener < 0; ++number) {
            const std::string path = SocketPath(":" + std::to_string(number));
            if (access(path.c_str(), F_OK) == 0) continue;
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = Address(path);
            if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(listener, 16) == 0) {
                m_Listener = listener;
                m_Path = path;
                m_Display = ":" + std::to_string(number);
            } else {
                close(listener);
            }
        }
        if (m_Listener >= 0) m_Thread = std::thread([this] { Run(); });
    }
    ~XStallProxy()
    {
        Cut();
        if (m_Thread.joinable()) m_Thread.join();
        if (!m_Path.empty()) unlink(m_Path.c_str());
    }
    XStallProxy(const XStallProxy&) = delete;
    XStallProxy& operator=(const XStallProxy&) = delete;

    // ":N" for DISPLAY; empty when no display could be taken.
    const std::string& Display() const { return m_Display; }
    // Ends every connection and takes no more; any thread may call it.
    void Cut() { m_Cut = true; }
    // Waits until a client has its answer to the setup: false after the time-out.
    bool WaitForClient(int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs && m_Setups == 0; waited += 5) usleep(5000);
        return m_Setups > 0;
    }

private:
    struct Link {
        int client;
        int server;
        std::string received;  // from the server, up to the end of its setup answer
        size_t sent = 0;
        bool setupSent = false;
    };

    static std::string SocketPath(const std::string& display)
    {
        return "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    }
    static sockaddr_un Address(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        return address;
    }
    // The setup answer's length, once its header is in: 8 bytes, then the
    // length of the rest in 4-byte units (bytes 6 and 7, little-endian here).
    static size_t SetupLength(const std::string& received)
    {
        if (received.size() < 8) return 0;
        return 8 + 4 * (size_t(uint8_t(received[6])) | size_t(uint8_t(received[7])) << 8);
    }
    static bool Forward(int from, int to)
    {
        char block[4096];
        const ssize_t got = read(from, block, sizeof block);
        return got > 0 && write(to, block, size_t(got)) == got;
    }

    void Run()
    {
        std::vector<Link> links;
        while (!m_Cut) {
            std::vector<pollfd> waits{{m_Listener, POLLIN, 0}};
            for (const Link& link : links) {
                waits.push_back({link.client, POLLIN, 0});
                waits.push_back({link.server, short(link.setupSent ? 0 : POLLIN), 0});
            }
            if (poll(waits.data(), waits.size(), 20) <= 0) continue;
            const size_t polled = links.size();
            for (size_t i = 0; i < polled; ++i) {
                Link& link = links[i];
                if (waits[1 + 2 * i].revents & POLLIN) Forward(link.client, link.server);
                if (!link.setupSent && (waits[2 + 2 * i].revents & POLLIN)) PassSetup(link);
            }
            if (waits[0].revents & POLLIN) Accept(links);
        }
        for (const Link& link : links) {
            close(link.client);
            close(link.server);
        }
        close(m_Listener);
    }

    void Accept(std::vector<Link>& links)
    {
        const int client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(m_Server);
        if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            links.push_back(Link{client, server, {}, 0, false});
            return;
        }
        close(client);
        close(server);
    }

    // Passes on the server's answer to the setup, and nothing after it.
    void PassSetup(Link& link)
    {
        char block[4096];
        const ssize_t got = read(link.server, block, sizeof block);
        if (got <= 0) return;
        link.received.append(block, size_t(got));
        const size_t length = SetupLength(link.received);
        const size_t end = length ? std::min(length, link.received.size()) : link.received.size();
        const ssize_t written =
            end > link.sent ? write(link.client, link.received.data() + link.sent, end - link.sent) : 0;
        if (written > 0) link.sent += size_t(written);
        link.setupSent = length && link.sent == length;
        if (link.setupSent) ++m_Setups;
    }

    std::string m_Server;
    std::string m_Path;
    std::string m_Display;
    int m_Listener = -1;
    std::atomic<bool> m_Cut{false};
    std::atomic<int> m_Setups{0};
    std::thread m_Thread;
};

}  // namespace vorn::test
