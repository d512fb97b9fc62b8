#pragma once
// Local datagram sockets bound to a path (the log service's mailslot).
#include <cstdint>
#include <string>

namespace platform {

// Sends one datagram to the socket at path; false when nobody listens there.
bool SendDatagram(const std::string& path, const void* bytes, size_t size);

class DatagramReceiver {
public:
    DatagramReceiver() = default;
    ~DatagramReceiver();
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    // Binds a new socket at path (mode 0600), replacing a stale socket file.
    bool Bind(const std::string& path);
    void Close();

    struct Datagram {
        std::string bytes;
        uint32_t senderPid = 0;
        uint32_t senderUid = 0;
    };
    // Waits up to timeoutMs; false on time-out or error. The sender's
    // credentials come from the kernel, not from the datagram.
    bool Receive(Datagram& out, int timeoutMs);

private:
    int m_Fd = -1;
    std::string m_Path;
};

}  // namespace platform
