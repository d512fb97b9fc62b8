#pragma once
// The service side of the log protocol: receives registrations on the
// socket, then takes each client's messages from its shared block, one at a
// time, and hands every record to the sink as one readable line.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/DatagramSocket.h"

namespace vorn::logservice {

class LogService {
public:
    using Sink = std::function<void(const std::string& line)>;

    explicit LogService(Sink sink);
    ~LogService();

    // Binds the socket in the runtime folder; false when that fails or another
    // service already listens there.
    bool Start();
    // Serves until stop becomes true; every client thread is joined on return.
    void Run(const std::atomic<bool>& stop);

private:
    struct Client;

    void Accept(const platform::DatagramReceiver::Datagram& datagram);
    void Serve(Client& client, const std::atomic<bool>& stop);
    // Stops serving a client that broke its own objects; the others go on.
    void Drop(const Client& client, const std::string& why);
    void Emit(const std::string& line);
    void Reap(bool all);

    Sink m_Sink;
    std::mutex m_SinkMutex;
    platform::DatagramReceiver m_Socket;
    std::vector<std::unique_ptr<Client>> m_Clients;
    const std::atomic<bool>* m_Stop = nullptr;
};

}  // namespace vorn::logservice
