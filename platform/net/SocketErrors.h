#pragma once
// The socket error codes the network clients see, in the numbering scripts
// and logs have always used, kept per thread like the system's own code.
#include <string>

namespace platform::net {

enum SocketError {
    NoSocketError = 0,
    ErrorInterrupted = 10004,  // a wake-up ended the wait
    ErrorNotSocket = 10038,    // no socket is open
    ErrorInvalidArgument = 10022,
    ErrorTooManySockets = 10024,
    ErrorWouldBlock = 10035,  // the time-out passed
    ErrorNetworkUnreachable = 10051,
    ErrorConnectionAborted = 10053,
    ErrorConnectionReset = 10054,
    ErrorNoBuffers = 10055,
    ErrorNotConnected = 10057,
    ErrorTimedOut = 10060,  // a connection that was never answered
    ErrorConnectionRefused = 10061,
    ErrorHostUnreachable = 10065,
    ErrorNotInitialised = 10093,
    ErrorDisconnected = 10101,  // the peer closed the connection
    ErrorHostNotFound = 11001,
    ErrorTryAgain = 11002,
    ErrorNoRecovery = 11003,
};

int GetLastSocketError();
void SetLastSocketError(int code);
// The error code for an errno value.
int SocketErrorFromErrno(int error);
// A short English text for a code; unknown codes get "Unknown error N".
std::wstring SocketErrorText(int code);
// Why a transfer ended on a clock, for the log: a wait that saw no data for
// the time-out, or the whole request past its deadline.
std::string WaitTimeoutReason(int milliseconds);
std::string DeadlineReason();

}  // namespace platform::net
