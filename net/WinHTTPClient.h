#pragma once
// The client that would drive the system's HTTP library. That library is
// never loaded here, so every entry point stays missing and each request
// ends as a failed connection.
#include "net/BaseHTTPClient.h"

namespace vorn::gui {

class CWinHTTPClient : public CBaseHTTPClient {
public:
    CWinHTTPClient(const std::wstring& id, bool useProxy);
    ~CWinHTTPClient() override;

    void HTTPSend() override;
};

// The socket client: the system's HTTP library is never available.
CBaseHTTPClient* CreateHTTPClient(const std::wstring& id, bool useProxy);

}  // namespace vorn::gui
