#include "net/WinHTTPClient.h"

#include "core/SubSystemLogClient.h"
#include "net/SocketHTTPClient.h"

namespace vorn::gui {

CWinHTTPClient::CWinHTTPClient(const std::wstring& id, bool useProxy) : CBaseHTTPClient(id, useProxy) {}

CWinHTTPClient::~CWinHTTPClient()
{
    StopWorker();
}

void CWinHTTPClient::HTTPSend()
{
    core::GetCoreLog().LogString(10, "CWinHTTPClient::HTTPSend()...");
    SetState(StateConnecting);
    // Without the library no session can be opened.
    SetState(StateConnectingFailed);
}

CBaseHTTPClient* CreateHTTPClient(const std::wstring& id, bool useProxy)
{
    return new CSocketHTTPClient(id, useProxy);
}

}  // namespace vorn::gui
