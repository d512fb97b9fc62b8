#pragma once
// The small TCP client under the HTTP and mail clients: resolves a host,
// connects (to an HTTP proxy instead when one is set), sends and receives,
// each step bounded by the time-out and ended early by the wake-up, if any.
// Belongs to one worker thread; failures go to the core log.
#include <chrono>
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
    // No wait of this socket goes past the deadline: one that would ends there
    // as a time-out.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { m_Deadline = deadline; }
    // Whether the last wait was cut short by the deadline, so that a time-out
    // of it was the deadline's.
    bool WasCutByDeadline() const { return m_CutByDeadline; }

    bool Connect(const std::wstring& host, int port);
    // Result: the bytes sent; the thread's socket error is 0 only when all went.
    int Send(const char* bytes, int count);
    // Result: the bytes received; 0 with a socket error when none came.
    int Receive(char* buffer, int size);
    void Close();

private:
    void CloseSocket();
    // Logs the step's failure with the socket error code and its text.
    static void LogFailure(const char* step);
    // The time-out, or less when the deadline comes first.
    int WaitLimit();

    int m_Socket;
    std::wstring m_Host;
    int m_Port = 0;
    bool m_UseProxy = false;
    std::wstring m_ProxyHost;
    int m_ProxyPort = 0;
    int m_Timeout = 10000;
    const platform::net::WakeUp* m_Wake = nullptr;
    std::chrono::steady_clock::time_point m_Deadline = std::chrono::steady_clock::time_point::max();
    bool m_CutByDeadline = false;
    bool m_Started = false;
};

}  // namespace vorn::misc
