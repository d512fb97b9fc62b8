#include "tools/vorn-netpeer/PeerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "tools/vorn-netpeer/PeerConnection.h"

namespace netpeer {

PeerServer::PeerServer(Handler handler) : m_Handler(std::move(handler)) {}

PeerServer::~PeerServer()
{
    Stop();
}

bool PeerServer::Start(const std::string& address, int port, int backlog, bool accept)
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener < 0) return false;
    const int on = 1;
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        bind(m_Listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(m_Listener, backlog) != 0) {
        close(m_Listener);
        m_Listener = -1;
        return false;
    }
    socklen_t length = sizeof local;
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&local), &length);
    m_Port = ntohs(local.sin_port);
    m_StopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (accept) m_AcceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void PeerServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_Listener, POLLIN, 0}, {m_StopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        const int fd = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++m_Connections;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open.push_back(fd);
        m_Workers.emplace_back([this, fd] {
            {
                PeerConnection connection(fd, *this);
                m_Handler(connection);
            }
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), fd), m_Open.end());
            }
            close(fd);
        });
    }
}

void PeerServer::Stop()
{
    if (m_Listener < 0) return;
    m_Stopping = true;
    const uint64_t one = 1;
    (void)!write(m_StopFd, &one, sizeof one);
    if (m_AcceptThread.joinable()) m_AcceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (int fd : m_Open) shutdown(fd, SHUT_RDWR);
        workers.swap(m_Workers);
    }
    for (std::thread& worker : workers) worker.join();
    close(m_Listener);
    close(m_StopFd);
    m_Listener = -1;
}

void PeerServer::Record(const std::string& request)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(request);
}

std::vector<std::string> PeerServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

}  // namespace netpeer
