#pragma once
// One HTTP or HTTPS request through the system's HTTP library (libcurl), run
// on the caller's thread: certificates verified against the system's store,
// an optional proxy, each wait bounded by a time-out, the whole request by a
// deadline, and a wake-up that ends it at once. What the reply holds is the
// caller's to judge, through a sink that sees the header and the body.
#include <chrono>
#include <cstddef>
#include <string>

namespace platform::net {

class WakeUp;

struct HttpRequest {
    std::string url;  // absolute, http:// or https://, encoded
    bool post = false;
    std::string body;   // sent with a POST as a form
    std::string proxy;  // the proxy's address, without credentials; empty for none
    std::string proxyUser;
    std::string proxyPassword;
    std::string noProxy;  // hosts reached without the proxy (comma-separated)
    // Connecting (with the secure handshake), and each wait for data afterwards.
    int timeoutMs = 10000;
    // The longest reply header taken.
    size_t maxHeaderBytes = 64 * 1024;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const WakeUp* wake = nullptr;
};

class HttpTransferSink {
public:
    virtual ~HttpTransferSink() = default;
    // The connection stands (secured, for https) and the request goes out.
    virtual void OnConnected() = 0;
    // The final reply's header: its status line and fields, each ending with
    // "\n" (redirects followed and interim replies are not shown). False
    // ends the transfer as failed with the refusal as its reason.
    virtual bool OnHeader(const std::string& header, std::string& refusal) = 0;
    // The next piece of the body, transfer coding undone.
    virtual bool OnBody(const char* bytes, size_t count, std::string& refusal) = 0;
};

enum class HttpOutcome { Done, Failed, Cancelled };

// On failure the reason says why in a short English text.
HttpOutcome RunHttpTransfer(const HttpRequest& request, HttpTransferSink& sink, std::string& reason);

// Whether the library started (once per process), able to speak https.
bool IsHttpLibraryPresent();

// For tests only: certificates are verified against this file of trusted
// certificates instead of the system's store; an empty path restores it.
void SetTrustedCertificatesForTests(const std::string& pemFile);

}  // namespace platform::net
