/*
 * Keeps one running instance per product: Acquire takes an exclusive, non-blocking flock on a lock
 * file named from the reduced product in the runtime folder. A second instance that finds the lock
 * held sends its notify name as a datagram to the holder's socket and gets false. The holder binds
 * that socket and, as a pump source, turns each matching datagram into a broadcast of the
 * registered window message. Release drops the lock, the socket and the pump registration, and the
 * destructor calls it.
 */
#include "platform/window/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"

namespace platform {

SingleInstance::~SingleInstance()
{
    Release();
}

// Keeps ASCII letters, digits, '-' and '_', at most 64 of them: "My Game!" gives "MyGame". An
// empty result comes only from an empty product.
std::string SingleInstance::ReducedProduct(const std::wstring& product)
{
    std::string reduced;
    for (const wchar_t c : product) {
        const bool kept =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
        if (kept && reduced.size() < 64) reduced += static_cast<char>(c);
    }
    if (!reduced.empty() || product.empty()) return reduced;
    // A name of other characters still needs a lock: name it by the FNV-1a
    // hash of its UTF-8 bytes.
    uint64_t hash = 14695981039346656037ull;
    for (const char byte : WideToUtf8(product)) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    static const char kDigits[] = "0123456789abcdef";
    reduced = "_";
    for (int shift = 60; shift >= 0; shift -= 4) reduced += kDigits[(hash >> shift) & 0xF];
    return reduced;
}

bool SingleInstance::Acquire(const std::wstring& product, const std::wstring& notifyName)
{
    Release();
    const std::string reduced = ReducedProduct(product);
    const std::string folder = RuntimeFolder();
    // With no name or no folder to lock in, the game runs unguarded rather than refusing to start.
    if (reduced.empty() || folder.empty()) return true;
    const std::string base = JoinPath(folder, "vorn-" + reduced);
    const std::string socketPath = base + ".notify";
    const int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Only EWOULDBLOCK means another instance holds the lock; any other failure lets this one
        // run.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        if (!held) return true;
        const std::string name = WideToUtf8(notifyName);
        if (!name.empty()) SendDatagram(socketPath, name.data(), name.size());
        return false;
    }
    m_LockFd = fd;
    m_NotifyName = notifyName;
    // Without a notify name the lock is still held, but nothing listens for other instances.
    if (!m_NotifyName.empty() && m_Receiver.Bind(socketPath)) AddPumpSource(this);
    return true;
}

void SingleInstance::Release()
{
    if (m_LockFd < 0) return;
    RemovePumpSource(this);
    m_Receiver.Close();
    close(m_LockFd);
    m_LockFd = -1;
    m_NotifyName.clear();
}

void SingleInstance::Pump()
{
    DatagramReceiver::Datagram datagram;
    while (m_Receiver.Receive(datagram, 0)) {
        // Only our own user's instances may bring the window up.
        if (datagram.senderUid != CurrentUserId() || datagram.bytes != WideToUtf8(m_NotifyName)) continue;
        // A registration that yields zero posts nothing.
        const UINT message = RegisterWindowMessage(m_NotifyName.c_str());
        if (message) PostMessage(HWND_BROADCAST, message, 0, 0);
    }
}

}  // namespace platform
