/*
 * TCP over IPv4 on non-blocking descriptors: each blocking step is a loop that tries the call and,
 * on EAGAIN or EINPROGRESS, waits in Wait on both the descriptor and the caller's WakeUp. Each
 * public function either leaves NoSocketError or records a code through Fail for
 * GetLastSocketError on the same thread. Name lookups run on getaddrinfo_a or a detached thread
 * and signal an eventfd, so the caller can stop waiting while a lookup still runs. A shared Lookup
 * keeps its buffers alive until both sides are done. StartSocketLayer must have been called before
 * sockets or lookups are allowed.
 */
#include "platform/net/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/net/SocketErrors.h"
#include "platform/net/WakeUp.h"
#include "platform/system/Threads.h"

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// Starts minus stops; sockets and lookups are refused while this is zero.
std::atomic<int> g_StartCount{0};
std::mutex g_HookMutex;
// Guarded by g_HookMutex. LookupHost copies it under the lock, so a lookup keeps the hook it
// started with even if SetResolverHook runs meanwhile.
ResolverHook g_Hook;

// Returns the code it records, so a caller can record and return in one statement.
int Fail(int code)
{
    SetLastSocketError(code);
    return code;
}

// Polls the descriptor and the wake-up until one is ready or the time-out
// passes: 1 ready, 0 timed out (ErrorWouldBlock), -1 woken or failed.
int Wait(int fd, short events, int timeoutMs, const WakeUp* wake)
{
    // A negative time-out counts as 0: one poll that checks readiness, then ErrorWouldBlock.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // With no wake-up the second entry is -1, which poll ignores.
        pollfd fds[2] = {{fd, events, 0}, {wake ? wake->GetDescriptor() : -1, POLLIN, 0}};
        // Recomputed on each pass, so a poll restarted after EINTR only gets the time that is
        // left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = poll(fds, 2, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            Fail(SocketErrorFromErrno(errno));
            return -1;
        }
        // The wake-up is checked before readiness, so a raised flag wins even when the descriptor
        // is also ready.
        if (fds[1].revents & POLLIN) {
            Fail(ErrorInterrupted);
            return -1;
        }
        if (ready > 0) return 1;
        if (left <= 0) {
            Fail(ErrorWouldBlock);
            return 0;
        }
    }
}

// One lookup in flight; shared by the waiter and the completion, which may
// come after the waiter has given up.
struct Lookup {
    gaicb request{};
    addrinfo hints{};
    std::string name;
    int doneFd = -1;
    // Used only on the own-thread path. A hook returns no code, so a hook's failure reports the
    // initial ErrorHostNotFound.
    bool threadFound = false;
    uint32_t threadAddress = 0;
    int threadError = ErrorHostNotFound;
    ~Lookup()
    {
        // Only getaddrinfo_a sets ar_result. It and the eventfd are released by whichever owner,
        // the waiter or the completion, drops the last share.
        if (request.ar_result) freeaddrinfo(request.ar_result);
        if (doneFd >= 0) close(doneFd);
    }
};
using LookupPtr = std::shared_ptr<Lookup>;

void SignalDone(Lookup& lookup)
{
    const uint64_t one = 1;
    (void)!write(lookup.doneFd, &one, sizeof one);
}

void OnLookupDone(sigval value)
{
    // Takes back the heap shared_ptr that LookupHost passed through sigval. Destroying it after
    // the signal may drop the last share and free the Lookup.
    std::unique_ptr<LookupPtr> keep(static_cast<LookupPtr*>(value.sival_ptr));
    SignalDone(**keep);
}

// ThreadSanitizer cannot follow the threads the C library starts for its
// asynchronous lookups, so under it a thread of ours does the blocking one.
#if defined(__SANITIZE_THREAD__)
constexpr bool kLookupOnOwnThread = true;
#else
constexpr bool kLookupOnOwnThread = false;
#endif

// Any other code, such as EAI_NONAME for an unknown name, becomes ErrorHostNotFound (11001).
int ErrorFromLookup(int code)
{
    switch (code) {
        case EAI_AGAIN: return ErrorTryAgain;
        case EAI_FAIL: return ErrorNoRecovery;
        case EAI_MEMORY: return ErrorNoBuffers;
        default: return ErrorHostNotFound;
    }
}

bool BlockingLookup(const std::string& name, uint32_t& address, int& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int code = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (code != 0 || !result) {
        error = ErrorFromLookup(code);
        return false;
    }
    // The hints allow AF_INET only, so the first result's address is a sockaddr_in; later results
    // are ignored.
    address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

}  // namespace

bool StartSocketLayer(int majorVersion, int minorVersion)
{
    const bool known = (majorVersion == 1 && minorVersion == 1) || majorVersion == 2;
    if (!known) {
        Fail(ErrorNotInitialised);
        return false;
    }
    ++g_StartCount;
    SetLastSocketError(NoSocketError);
    return true;
}

void StopSocketLayer()
{
    int count = g_StartCount.load();
    // Decrements only while the count is above zero, so an extra stop leaves 0. A failed exchange
    // reloads count and tries again.
    while (count > 0 && !g_StartCount.compare_exchange_weak(count, count - 1)) {}
}

bool IsSocketLayerStarted()
{
    return g_StartCount.load() > 0;
}

int OpenTcpSocket()
{
    if (!IsSocketLayerStarted()) {
        Fail(ErrorNotInitialised);
        return kNoSocket;
    }
    // The socket is non-blocking from the start, so connect, send and recv return at once and Wait
    // does all the timing.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail(SocketErrorFromErrno(errno));
        return kNoSocket;
    }
    SetLastSocketError(NoSocketError);
    return fd;
}

void CloseTcpSocket(int socket)
{
    if (socket != kNoSocket) close(socket);
}

void SetResolverHook(ResolverHook hook)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Hook = std::move(hook);
}

bool LookupHost(const std::string& name, uint32_t& address, int timeoutMs, const WakeUp* wake)
{
    if (!IsSocketLayerStarted()) {
        Fail(ErrorNotInitialised);
        return false;
    }
    LookupPtr lookup = std::make_shared<Lookup>();
    lookup->name = name;
    lookup->doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (lookup->doneFd < 0) {
        Fail(SocketErrorFromErrno(errno));
        return false;
    }
    ResolverHook hook;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        hook = g_Hook;
    }
    // A hook, or a build under ThreadSanitizer, takes the thread path; otherwise the C library's
    // asynchronous lookup is used.
    const bool ownThread = hook || kLookupOnOwnThread;
    bool started;
    LookupPtr* keep = nullptr;
    if (ownThread) {
        std::string reason;
        started = StartDetachedThread(
            [lookup, hook] {
                if (hook) lookup->threadFound = hook(lookup->name, lookup->threadAddress);
                else lookup->threadFound = BlockingLookup(lookup->name, lookup->threadAddress, lookup->threadError);
                SignalDone(*lookup);
            },
            reason);
    } else {
        lookup->hints.ai_family = AF_INET;
        lookup->hints.ai_socktype = SOCK_STREAM;
        // ar_name points into lookup->name, which lives as long as the Lookup itself.
        lookup->request.ar_name = lookup->name.c_str();
        lookup->request.ar_request = &lookup->hints;
        sigevent notify{};
        notify.sigev_notify = SIGEV_THREAD;
        notify.sigev_notify_function = &OnLookupDone;
        // A heap copy of the shared_ptr travels through sigval and outlives this frame;
        // OnLookupDone deletes it.
        keep = new LookupPtr(lookup);
        notify.sigev_value.sival_ptr = keep;
        gaicb* list[1] = {&lookup->request};
        started = getaddrinfo_a(GAI_NOWAIT, list, 1, &notify) == 0;
        if (!started) delete keep;
    }
    if (!started) {
        Fail(ErrorTryAgain);
        return false;
    }
    // On a time-out or a wake-up, Wait has already recorded ErrorWouldBlock or ErrorInterrupted,
    // and that code stays as the lookup's error.
    const int waited = Wait(lookup->doneFd, POLLIN, timeoutMs, wake);
    if (waited != 1) {
        // The completion still holds its share and frees the rest when it comes,
        // unless the request is taken back before it ran.
        if (!ownThread && gai_cancel(&lookup->request) == EAI_CANCELED) delete keep;
        return false;
    }
    // Taking the signal also orders the completion's writes before the reads below.
    uint64_t signalled;
    (void)!read(lookup->doneFd, &signalled, sizeof signalled);
    if (ownThread) {
        if (!lookup->threadFound) {
            Fail(lookup->threadError);
            return false;
        }
        address = lookup->threadAddress;
    } else {
        const int result = gai_error(&lookup->request);
        if (result != 0 || !lookup->request.ar_result) {
            Fail(ErrorFromLookup(result));
            return false;
        }
        // As in BlockingLookup, only the first IPv4 result is taken.
        address = reinterpret_cast<const sockaddr_in*>(lookup->request.ar_result->ai_addr)->sin_addr.s_addr;
    }
    SetLastSocketError(NoSocketError);
    return true;
}

bool ConnectTcp(int socket, uint32_t address, int port, int timeoutMs, const WakeUp* wake)
{
    if (socket == kNoSocket) {
        Fail(ErrorNotSocket);
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = address;
    // A non-blocking connect can still complete at once.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        SetLastSocketError(NoSocketError);
        return true;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect, and after EINTR the connection
    // goes on in the background. In both cases the code finishes by waiting for the socket to
    // become writable.
    if (errno != EINPROGRESS && errno != EINTR) {
        Fail(SocketErrorFromErrno(errno));
        return false;
    }
    const int waited = Wait(socket, POLLOUT, timeoutMs, wake);
    // A connect that saw no answer reports ErrorTimedOut (10060) instead of Wait's
    // ErrorWouldBlock.
    if (waited == 0) Fail(ErrorTimedOut);
    if (waited != 1) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the background connect; ECONNREFUSED, for example, becomes
    // ErrorConnectionRefused.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        Fail(SocketErrorFromErrno(error));
        return false;
    }
    SetLastSocketError(NoSocketError);
    return true;
}

size_t SendBytes(int socket, const void* bytes, size_t count, int timeoutMs, const WakeUp* wake)
{
    if (socket == kNoSocket) {
        Fail(ErrorNotSocket);
        return 0;
    }
    const char* data = static_cast<const char*>(bytes);
    size_t sent = 0;
    while (sent < count) {
        // Checked before each send, so a wake-up returns the count already sent. A count short of
        // the total always comes with an error code.
        if (wake && wake->IsSet()) {
            Fail(ErrorInterrupted);
            return sent;
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE, mapped to ErrorConnectionReset, instead of
        // a SIGPIPE.
        const ssize_t n = send(socket, data + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each wait gets the full timeoutMs afresh, so the time-out bounds every stall, not
            // the whole send.
            if (Wait(socket, POLLOUT, timeoutMs, wake) != 1) return sent;
            continue;
        }
        Fail(n < 0 ? SocketErrorFromErrno(errno) : ErrorConnectionReset);
        return sent;
    }
    SetLastSocketError(NoSocketError);
    return sent;
}

size_t ReceiveBytes(int socket, void* buffer, size_t size, int timeoutMs, const WakeUp* wake)
{
    if (socket == kNoSocket) {
        Fail(ErrorNotSocket);
        return 0;
    }
    // A zero-sized buffer returns 0 with no error, unlike every other result of 0.
    if (size == 0) {
        SetLastSocketError(NoSocketError);
        return 0;
    }
    // There is one deadline for the whole call, so readiness followed by EAGAIN cannot stretch the
    // wait beyond timeoutMs.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (wake && wake->IsSet()) {
            Fail(ErrorInterrupted);
            return 0;
        }
        const ssize_t n = recv(socket, buffer, size, 0);
        if (n > 0) {
            SetLastSocketError(NoSocketError);
            return static_cast<size_t>(n);
        }
        // With a non-empty buffer, recv gives 0 only when the peer has closed its side.
        if (n == 0) {
            Fail(ErrorDisconnected);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(SocketErrorFromErrno(errno));
            return 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (Wait(socket, POLLIN, left > 0 ? static_cast<int>(left) : 0, wake) != 1) return 0;
    }
}

}  // namespace platform::net
