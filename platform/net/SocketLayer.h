#pragma once
// TCP over IPv4 on non-blocking sockets, every step bounded by a time-out and
// ended early by a wake-up. Failures leave a code in GetLastSocketError; a
// step that succeeds leaves 0 there. The layer is started and stopped by
// counted calls, as each socket object of the clients does for itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::net {

class WakeUp;

constexpr int kNoSocket = -1;

// Counted start and stop; false (with ErrorNotInitialised) for a version
// other than 1.1 or 2.x.
bool StartSocketLayer(int majorVersion, int minorVersion);
void StopSocketLayer();
bool IsSocketLayerStarted();

// A non-blocking TCP socket, or kNoSocket.
int OpenTcpSocket();
void CloseTcpSocket(int socket);

// The IPv4 address (network byte order) of a name, within the time-out.
bool LookupHost(const std::string& name, uint32_t& address, int timeoutMs, const WakeUp* wake);
// For tests only: replaces the system's lookup, run on a thread of its own so
// that it may take as long as it likes. An empty function restores the system's.
using ResolverHook = std::function<bool(const std::string& name, uint32_t& address)>;
void SetResolverHook(ResolverHook hook);

bool ConnectTcp(int socket, uint32_t address, int port, int timeoutMs, const WakeUp* wake);
// Sends all bytes unless a wait times out or fails; the result is the count sent.
size_t SendBytes(int socket, const void* bytes, size_t count, int timeoutMs, const WakeUp* wake);
// Waits up to the time-out for data; the result is the count received, 0
// with an error code when none came (ErrorDisconnected when the peer closed).
size_t ReceiveBytes(int socket, void* buffer, size_t size, int timeoutMs, const WakeUp* wake);

}  // namespace platform::net
