/*
 * Runs a test server that accepts TCP connections, does a TLS handshake when a certificate is set,
 * and gives each connection to the handler on a thread of its own. Start binds, listens and
 * creates the stop eventfd. AcceptLoop then starts one worker per connection and keeps its
 * descriptor in m_Open. Stop writes to the eventfd, which wakes every poll that watches it, then
 * joins the accept thread, shuts down the open sockets and joins the workers. Requests read by
 * connections are kept under m_Mutex so the test can fetch them.
 */
#include "tools/vorn-netpeer/PeerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "tools/vorn-netpeer/PeerCertificate.h"
#include "tools/vorn-netpeer/PeerConnection.h"

namespace netpeer {

PeerServer::PeerServer(Handler handler) : m_Handler(std::move(handler)) {}

PeerServer::~PeerServer()
{
    Stop();
    // SSL_CTX_free does nothing when given null, so a server that never used TLS passes through
    // here too.
    SSL_CTX_free(m_Tls);
}

bool PeerServer::UseTls(const PeerCertificate& certificate)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) return false;
    const std::string& certificatePem = certificate.GetCertificatePem();
    const std::string& keyPem = certificate.GetKeyPem();
    BIO* certificateBio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    X509* x509 = certificateBio ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    // The context takes its own references, so the parsed copies are freed below in either case.
    const bool used = x509 && key && SSL_CTX_use_certificate(context, x509) == 1 &&
                      SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    X509_free(x509);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    // A failed load leaves any earlier context in use.
    if (!used) {
        SSL_CTX_free(context);
        return false;
    }
    SSL_CTX_free(m_Tls);
    m_Tls = context;
    return true;
}

void PeerServer::Serve(int fd)
{
    SSL* tls = nullptr;
    if (m_Tls) {
        // TLS writes through write(): a client gone must fail the write, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The signal mask applies per thread, and this code runs on the connection's own worker
        // thread.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        tls = SSL_new(m_Tls);
        if (!tls || SSL_set_fd(tls, fd) != 1 || SSL_accept(tls) != 1) {
            // A failed handshake is counted, and the connection never reaches the handler; the
            // worker closes the descriptor afterwards.
            ++m_FailedHandshakes;
            SSL_free(tls);
            return;
        }
    }
    {
        // The connection is scoped so it is destroyed before its TLS session is freed.
        PeerConnection connection(fd, *this, tls);
        m_Handler(connection);
    }
    SSL_free(tls);
}

bool PeerServer::Start(const std::string& address, int port, int backlog, bool accept)
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener < 0) return false;
    const int on = 1;
    // Lets the address be bound again at once, even while an earlier socket on it is still
    // closing.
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
    // With port 0 the system picks a port, and getsockname reads it back.
    m_Port = ntohs(local.sin_port);
    // Created before the accept thread starts, because its loop polls this descriptor.
    m_StopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without accept, connections wait in the backlog and none of them are served.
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
        // The descriptor is recorded so Stop can shut it down while the handler is still running.
        m_Open.push_back(fd);
        m_Workers.emplace_back([this, fd] {
            Serve(fd);
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Removed before close, so Stop never shuts down a descriptor number the system
                // may have given out again.
                m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), fd), m_Open.end());
            }
            close(fd);
        });
    }
}

void PeerServer::Stop()
{
    // Does nothing before Start or after an earlier Stop, so the destructor can always call it.
    if (m_Listener < 0) return;
    // Set before the wake-up so that connections woken by it already see IsStopping.
    m_Stopping = true;
    const uint64_t one = 1;
    (void)!write(m_StopFd, &one, sizeof one);
    // The accept thread is joined first, so no worker can be added after the list is swapped out.
    if (m_AcceptThread.joinable()) m_AcceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (int fd : m_Open) shutdown(fd, SHUT_RDWR);
        workers.swap(m_Workers);
    }
    // Joined outside the lock, because each worker takes m_Mutex as it finishes.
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
    // Returns a copy taken under the lock, since workers may still be adding requests.
    return m_Requests;
}

}  // namespace netpeer
