#pragma once
// The HTTP client that writes its requests itself over the program's own
// socket. The body streams into a temporary file beside the target, which
// takes the target's place only when a 2xx answer arrived complete.
#include "net/BaseHTTPClient.h"

namespace vorn::gui {

class CSocketHTTPClient : public CBaseHTTPClient {
public:
    CSocketHTTPClient(const std::wstring& id, bool useProxy);
    ~CSocketHTTPClient() override;

    void HTTPSend() override;

    // The request's bytes as sent (narrow text is UTF-8).
    static std::string BuildRequest(const HTTPTarget& target, const std::wstring& postData);
};

}  // namespace vorn::gui
