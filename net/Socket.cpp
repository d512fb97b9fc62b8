/*
 * Implements the socket by handing each step to the platform's socket layer. Connect resolves and
 * connects to the proxy when SetProxy was called, else to the host. Connect, Send and Receive each
 * pass the platform call a wait from WaitLimit, which combines the time-out and the deadline,
 * along with the wake-up. Each wait recomputes m_CutByDeadline, so WasCutByDeadline answers for
 * the latest wait only. The layer is started at most once per object and stopped again by Close.
 */
#include "net/Socket.h"

#include <algorithm>

#include "core/SubSystemLogClient.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketLayer.h"
#include "platform/system/Text.h"

namespace vorn::misc {

namespace net = platform::net;

CSocket::CSocket() : m_Socket(net::kNoSocket)
{
    Init();
}

CSocket::~CSocket()
{
    Close();
}

void CSocket::LogFailure(const char* step)
{
    // The code as it has always been logged, and what it means.
    const int error = net::GetLastSocketError();
    core::GetCoreLog().LogString(30, std::string(step) + ": failed. Error: " + std::to_string(error) + ". " +
                                         platform::WideToUtf8(net::SocketErrorText(error)));
}

bool CSocket::Init()
{
    if (m_Started) return true;
    if (!net::StartSocketLayer(1, 1)) {
        LogFailure("WSAStartup");
        return false;
    }
    m_Started = true;
    return true;
}

void CSocket::SetProxy(const std::wstring& host, int port)
{
    m_UseProxy = true;
    m_ProxyHost = host;
    m_ProxyPort = port;
}

int CSocket::WaitLimit()
{
    // Cleared first so that a wait the deadline does not shorten reports no cut. Example: time-out
    // 10000 with 2500 ms left gives 2501 and sets the flag; the added millisecond rounds up the
    // truncated remainder. Past the deadline the limit is 0.
    m_CutByDeadline = false;
    if (m_Deadline == std::chrono::steady_clock::time_point::max()) return m_Timeout;
    const auto now = std::chrono::steady_clock::now();
    const long long left =
        now >= m_Deadline ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(m_Deadline - now).count() + 1;
    m_CutByDeadline = left < m_Timeout;
    return static_cast<int>(std::min<long long>(m_Timeout, left));
}

bool CSocket::Connect(const std::wstring& host, int port)
{
    m_Host = host;
    m_Port = port;
    // Any earlier connection is dropped first, so a second Connect starts afresh; host and port
    // are kept even when it then fails.
    CloseSocket();
    if (!Init()) return false;
    m_Socket = net::OpenTcpSocket();
    if (m_Socket == net::kNoSocket) {
        LogFailure("Socket creation");
        return false;
    }
    // With a proxy set, only the proxy's name and port are resolved and connected, never the
    // host's.
    const std::wstring& name = m_UseProxy ? m_ProxyHost : m_Host;
    const int target = m_UseProxy ? m_ProxyPort : m_Port;
    uint32_t address = 0;
    if (!net::LookupHost(platform::WideToUtf8(name), address, WaitLimit(), m_Wake)) {
        LogFailure("Resolving host name");
        CloseSocket();
        return false;
    }
    if (!net::ConnectTcp(m_Socket, address, target, WaitLimit(), m_Wake)) {
        LogFailure("Connection to server");
        CloseSocket();
        return false;
    }
    return true;
}

int CSocket::Send(const char* bytes, int count)
{
    // An empty or negative count sends nothing; the error set then tells whether a socket exists
    // at all, since callers read success from the thread's socket error.
    if (count <= 0) {
        net::SetLastSocketError(m_Socket == net::kNoSocket ? net::ErrorNotSocket : net::NoSocketError);
        return 0;
    }
    return static_cast<int>(net::SendBytes(m_Socket, bytes, static_cast<size_t>(count), WaitLimit(), m_Wake));
}

int CSocket::Receive(char* buffer, int size)
{
    if (size <= 0) {
        net::SetLastSocketError(m_Socket == net::kNoSocket ? net::ErrorNotSocket : net::NoSocketError);
        return 0;
    }
    return static_cast<int>(net::ReceiveBytes(m_Socket, buffer, static_cast<size_t>(size), WaitLimit(), m_Wake));
}

void CSocket::CloseSocket()
{
    net::CloseTcpSocket(m_Socket);
    m_Socket = net::kNoSocket;
}

void CSocket::Close()
{
    CloseSocket();
    if (m_Started) net::StopSocketLayer();
    m_Started = false;
}

}  // namespace vorn::misc
