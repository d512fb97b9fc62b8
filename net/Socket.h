#pragma once
// The small TCP client under the HTTP and mail clients: resolves a host,
// connects (to an HTTP proxy instead when one is set), sends and receives,
// each step bounded by the time-out and ended early by the wake-up, if any.
// Belongs to one worker thread; failures go to the core log.
#include <cstddef>
#include <string>

namespace platform::net {
class WakeUp;
}

namespace vorn::misc {

class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    bool Init();
    void SetTimeout(int milliseconds) { m_Timeout = milliseconds; }
    int GetTimeout() const { return m_Timeout; }
    void SetProxy(const std::wstring& host, int port);
    // Waits of this socket also end when the wake-up is raised.
    void SetWakeUp(const platform::net::WakeUp* wake) { m_Wake = wake; }

    bool Connect(const std::wstring& host, int port);
    // Result: the bytes sent; the thread's socket error is 0 only when all went.
    int Send(const char* bytes, int count);
    // Result: the bytes received; 0 with a socket error when none came.
    int Receive(char* buffer, int size);
    void Close();

private:
    void CloseSocket();

    int m_Socket;
    std::wstring m_Host;
    int m_Port = 0;
    bool m_UseProxy = false;
    std::wstring m_ProxyHost;
    int m_ProxyPort = 0;
    int m_Timeout = 10000;
    const platform::net::WakeUp* m_Wake = nullptr;
    bool m_Started = false;
};

}  // namespace vorn::misc
