#include "net/SocketHTTPClient.h"

#include <algorithm>

#include "core/ProxySettings.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "net/HTTPResponseReader.h"
#include "net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "platform/system/Folders.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::gui {
namespace {

constexpr size_t kRequestPiece = 1024;

}  // namespace

CSocketHTTPClient::CSocketHTTPClient(const std::wstring& id, bool useProxy) : CBaseHTTPClient(id, useProxy) {}

CSocketHTTPClient::~CSocketHTTPClient()
{
    StopWorker();
}

std::string CSocketHTTPClient::BuildRequest(const HTTPTarget& target, const std::wstring& postData)
{
    const std::string body = platform::WideToUtf8(postData);
    const std::string host = platform::WideToUtf8(target.host);
    std::string request = postData.empty() ? "GET " : "POST ";
    request += "HTTP://" + host + ":" + std::to_string(target.port) + platform::WideToUtf8(target.path);
    request += " HTTP/1.1\r\n";
    request +=
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
        "application/msword, application/vnd.ms-powerpoint, */*\r\n";
    request += "Accept-Language: en-us\r\n";
    request += "User-Agent: Mozilla/4.0\r\n";
    if (!postData.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Host: " + host + "\r\n";
    if (!postData.empty()) request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    return request;
}

void CSocketHTTPClient::HTTPSend()
{
    misc::CSocket socket;
    socket.SetTimeout(GetTimeout());
    socket.SetWakeUp(&GetWakeUp());
    if (m_UseProxy) {
        misc::ProxySettings proxy;
        proxy.Port = 80;
        if (misc::GetProxySettings(proxy) && proxy.Enable) socket.SetProxy(proxy.Host, proxy.Port);
    }
    const std::string request = BuildRequest(m_Target, m_PostData);

    SetState(StateConnecting);
    if (!socket.Connect(m_Target.host, m_Target.port)) {
        SetState(IsAborted() ? StateCancelled : StateConnectingFailed);
        return;
    }
    if (IsAborted()) {
        SetState(StateCancelled);
        return;
    }
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);

    for (size_t pos = 0; pos < request.size(); pos += kRequestPiece) {
        const size_t piece = std::min(kRequestPiece, request.size() - pos);
        socket.Send(request.data() + pos, static_cast<int>(piece));
        if (IsAborted()) {
            SetState(StateCancelled);
            return;
        }
        if (platform::net::GetLastSocketError() != platform::net::NoSocketError) {
            SetState(StateTransferringFailed);
            return;
        }
    }

    CHTTPResponseReader reader(socket, [this] { return IsAborted(); });
    CHTTPResponseReader::Result result = reader.ReadHeader();
    if (result == CHTTPResponseReader::Done && (reader.GetStatus() < 200 || reader.GetStatus() > 299))
        result = CHTTPResponseReader::Failed;
    platform::OutputFile file;
    const std::string path = platform::NativePath(m_File);
    if (result == CHTTPResponseReader::Done && !platform::ParentFolder(path).empty())
        platform::MakeFolders(platform::ParentFolder(path));
    if (result == CHTTPResponseReader::Done && !file.OpenReplacing(path)) {
        core::GetCoreLog().LogString(30, L"HTTP download: cannot write the file " + m_File);
        result = CHTTPResponseReader::Failed;
    }
    if (result == CHTTPResponseReader::Done) {
        const uint64_t length = reader.HasLength() ? reader.GetLength() : 0;
        result = reader.ReadBody([&file](const char* bytes, size_t count) { return file.Write(bytes, count); },
                                 [this, length](uint64_t received) {
                                     if (length > 0) SetProgress(static_cast<float>(double(received) / double(length)));
                                 });
        if (result == CHTTPResponseReader::Done && !file.Close()) {
            core::GetCoreLog().LogString(30, L"HTTP download: cannot write the file " + m_File);
            result = CHTTPResponseReader::Failed;
        }
    }
    if (result != CHTTPResponseReader::Done) {
        file.Discard();
        SetState(result == CHTTPResponseReader::Cancelled ? StateCancelled : StateTransferringFailed);
        return;
    }
    SetProgress(1.0f);
    SetState(StateTransferringSuccessful);
}

}  // namespace vorn::gui
