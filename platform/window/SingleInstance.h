#pragma once
// One running instance per product. The first instance holds an flock on
// "$XDG_RUNTIME_DIR/vorn-<product>.lock" and listens on a datagram socket beside
// it ("vorn-<product>.notify"); a later instance finds the lock held, sends the
// notify message's name there and is told to end. The first instance's pump
// then posts that registered message (RegisterWindowMessage of the name) to
// every window, where the application restores and raises its window.
//
// This stands in for the Win32 sequence CreateMutex / GetLastError() ==
// ERROR_ALREADY_EXISTS / PostMessage(HWND_BROADCAST, notify): the application
// calls Acquire with its product and the notify message's name instead, and
// keeps the object where it kept the mutex handle.
#include <string>

#include "platform/system/DatagramSocket.h"
#include "platform/window/PumpSource.h"

namespace platform {

class SingleInstance : private PumpSource {
public:
    SingleInstance() = default;
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The product is reduced to ASCII letters, digits, "-" and "_" (at most 64);
    // a product of none of these is named by a hash of it instead. An empty
    // product takes no lock and every instance may run. False
    // only when another instance holds the lock; it has then been notified
    // (unless it is not listening yet). When the lock cannot be taken for any
    // other reason (no runtime folder), this instance runs without it.
    bool Acquire(const std::wstring& product, const std::wstring& notifyName);
    // Gives the lock up; the object can acquire again.
    void Release();
    bool IsHeld() const { return m_LockFd >= 0; }

    // The product as it names the lock ("" for the empty product).
    static std::string ReducedProduct(const std::wstring& product);

private:
    void Pump() override;

    int m_LockFd = -1;
    std::wstring m_NotifyName;
    DatagramReceiver m_Receiver;
};

}  // namespace platform
