#pragma once
// A TCP server of ours for the network tests, the benchmark and the demo: it
// listens on an IPv4 address (port 0 picks a free one) and runs a handler
// for every connection on a thread of its own, recording the requests read.
// With a certificate it speaks TLS: the handler runs once the handshake is
// done, and handshakes the client broke off are counted.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace netpeer {

class PeerCertificate;
class PeerConnection;

class PeerServer {
public:
    using Handler = std::function<void(PeerConnection&)>;

    explicit PeerServer(Handler handler);
    ~PeerServer();
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // With accept false the server listens with that backlog and never takes
    // a connection, so that the queue fills up.
    bool Start(const std::string& address = "127.0.0.1", int port = 0, int backlog = 16, bool accept = true);
    void Stop();
    // Speaks TLS with the certificate (called before Start); false when it cannot be used.
    bool UseTls(const PeerCertificate& certificate);
    int GetFailedHandshakes() const { return m_FailedHandshakes; }
    int GetPort() const { return m_Port; }
    bool IsStopping() const { return m_Stopping; }
    int GetStopDescriptor() const { return m_StopFd; }

    void Record(const std::string& request);
    std::vector<std::string> GetRequests() const;
    int GetConnectionCount() const { return m_Connections; }

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler m_Handler;
    int m_Listener = -1;
    int m_StopFd = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Connections{0};
    std::atomic<int> m_FailedHandshakes{0};
    ssl_ctx_st* m_Tls = nullptr;
    std::thread m_AcceptThread;
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    std::vector<std::thread> m_Workers;
    std::vector<int> m_Open;
};

}  // namespace netpeer
