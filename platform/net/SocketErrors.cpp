/*
 * Keeps the last socket error per thread, turns errno values into the clients' codes, and gives
 * each code an English text for logs. A failing call records its code with SetLastSocketError, and
 * the caller reads it back on the same thread. The reason texts for transfers ended by a clock sit
 * here, so their wording is the same everywhere.
 */
#include "platform/net/SocketErrors.h"

#include <cerrno>
#include <string>

namespace platform::net {
namespace {

// thread_local: a code set by a worker thread is never seen by another thread's
// GetLastSocketError, and each thread starts at NoSocketError.
thread_local int t_LastError = NoSocketError;

struct ErrorName {
    int code;
    const wchar_t* text;
};

// SocketErrorText searches this table in order; each code appears once, so the order only affects
// search time.
const ErrorName kErrorTexts[] = {
    {NoSocketError, L"The operation completed successfully."},
    {ErrorInterrupted, L"The wait was interrupted."},
    {ErrorNotSocket, L"No socket is open."},
    {ErrorInvalidArgument, L"An invalid argument was supplied."},
    {ErrorTooManySockets, L"Too many open sockets."},
    {ErrorWouldBlock, L"The operation did not complete within the time-out."},
    {ErrorNetworkUnreachable, L"The network cannot be reached."},
    {ErrorConnectionAborted, L"The connection was aborted by this host."},
    {ErrorConnectionReset, L"The connection was reset by the remote host."},
    {ErrorNoBuffers, L"No buffer space is available."},
    {ErrorNotConnected, L"The socket is not connected."},
    {ErrorTimedOut, L"The connection attempt timed out."},
    {ErrorConnectionRefused, L"The connection was refused by the remote host."},
    {ErrorHostUnreachable, L"The host cannot be reached."},
    {ErrorNotInitialised, L"The socket layer was not started."},
    {ErrorDisconnected, L"The remote host closed the connection."},
    {ErrorHostNotFound, L"The host name is not known."},
    {ErrorTryAgain, L"The host name could not be resolved now; try again later."},
    {ErrorNoRecovery, L"The host name lookup failed for good."},
};

}  // namespace

int GetLastSocketError()
{
    return t_LastError;
}

void SetLastSocketError(int code)
{
    t_LastError = code;
}

int SocketErrorFromErrno(int error)
{
    // Several errno values share one code: EPIPE and ECONNRESET both give ErrorConnectionReset
    // (10054). Any value not listed, EINPROGRESS among them, falls to ErrorInvalidArgument
    // (10022).
    switch (error) {
        case 0: return NoSocketError;
        case EINTR: return ErrorInterrupted;
        case EBADF:
        case ENOTSOCK: return ErrorNotSocket;
        case EMFILE:
        case ENFILE: return ErrorTooManySockets;
        case EAGAIN: return ErrorWouldBlock;
        case ENETUNREACH:
        case ENETDOWN: return ErrorNetworkUnreachable;
        case ECONNABORTED: return ErrorConnectionAborted;
        case EPIPE:
        case ECONNRESET: return ErrorConnectionReset;
        case ENOBUFS:
        case ENOMEM: return ErrorNoBuffers;
        case ENOTCONN: return ErrorNotConnected;
        case ETIMEDOUT: return ErrorTimedOut;
        case ECONNREFUSED: return ErrorConnectionRefused;
        case EHOSTUNREACH:
        case EHOSTDOWN: return ErrorHostUnreachable;
        default: return ErrorInvalidArgument;
    }
}

std::wstring SocketErrorText(int code)
{
    for (const ErrorName& name : kErrorTexts)
        if (name.code == code) return name.text;
    // When no entry matched, code 42 gives L"Unknown error 42".
    return L"Unknown error " + std::to_wstring(code);
}

std::string WaitTimeoutReason(int milliseconds)
{
    // 10000 gives "no data came within the time-out of 10000 ms".
    return "no data came within the time-out of " + std::to_string(milliseconds) + " ms";
}

std::string DeadlineReason()
{
    return "the request ran past its deadline";
}

}  // namespace platform::net
