#pragma once
// The HTTP client that drives the system's HTTP library (libcurl, reached
// through the platform layer): http and https, certificates verified against
// the system's store, the user's proxy when asked for. Only a reply with a
// 2xx status is saved, its body framed by a length, by chunks or by the
// close, within the download limit; the body streams into a temporary file
// beside the target, which takes the target's place once all of it arrived.
#include "net/BaseHTTPClient.h"

namespace vorn::gui {

class CWinHTTPClient : public CBaseHTTPClient {
public:
    CWinHTTPClient(const std::wstring& id, bool useProxy);
    ~CWinHTTPClient() override;

    void HTTPSend() override;
    bool SpeaksHTTPS() const override { return true; }

    // The address handed to the library: scheme, host, port and the path,
    // with bytes outside printable ASCII percent-encoded.
    static std::string BuildUrl(const HTTPTarget& target);

private:
    class Reply;
};

// The client of the system's HTTP library when that library is there, else
// the socket client.
CBaseHTTPClient* CreateHTTPClient(const std::wstring& id, bool useProxy);

}  // namespace vorn::gui
