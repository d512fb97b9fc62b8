/*
 * Runs one HTTP request over the program's own socket on the worker thread. HTTPSend connects,
 * through the configured proxy when one is enabled, and sends BuildRequest's bytes in 1024-byte
 * pieces. CHTTPResponseReader then reads the header and streams the body into the target file
 * while progress is set. States go Connecting, ConnectingSuccessful, Transferring and end in
 * TransferringSuccessful, a failed state or Cancelled; an abort seen at any check ends as
 * Cancelled.
 */
#include "net/SocketHTTPClient.h"

#include <algorithm>

#include "core/ProxySettings.h"
#include "core/SubSystemLogClient.h"
#include "core/SystemServices.h"
#include "net/HTTPResponseReader.h"
#include "net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "platform/system/OutputFile.h"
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

// The request line holds the absolute address with scheme, host and port, the form a proxy needs.
// A non-empty postData makes a POST whose Content-Length counts UTF-8 bytes, e.g. L"a=é" gives 4.
// An empty postData sends a GET with no body.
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
    socket.SetDeadline(GetDeadlineTime());
    if (m_UseProxy) {
        misc::ProxySettings proxy;
        // Preset to 80 before the settings are read; the proxy is set only when they are read and
        // enabled.
        proxy.Port = 80;
        if (misc::GetProxySettings(proxy) && proxy.Enable) socket.SetProxy(proxy.Host, proxy.Port);
    }
    const std::string request = BuildRequest(m_Target, m_PostData);
    // Ends the request: cancelled when aborted, else failed in the given state with the reason logged.
    auto fail = [this](int state, const std::string& reason) {
        // Abort wins over any failure, so a socket error caused by the wake-up ends as Cancelled
        // and is not logged. Each call returns void, so return fail(...) also ends HTTPSend.
        if (IsAborted()) {
            SetState(StateCancelled);
            return;
        }
        if (!reason.empty()) LogFailure(reason);
        SetState(state);
    };

    SetState(StateConnecting);
    // The socket already logged its own failure, so a reason is added only when the deadline cut
    // the wait.
    if (!socket.Connect(m_Target.host, m_Target.port))
        return fail(StateConnectingFailed, socket.WasCutByDeadline() ? platform::net::DeadlineReason() : "");
    if (IsAborted()) return fail(StateConnectingFailed, "");
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);

    // Sending in pieces lets an abort be noticed between them; e.g. 2500 bytes go as 1024, 1024
    // and 452. The thread's socket error, not the returned count, decides success.
    for (size_t pos = 0; pos < request.size(); pos += kRequestPiece) {
        const size_t piece = std::min(kRequestPiece, request.size() - pos);
        socket.Send(request.data() + pos, static_cast<int>(piece));
        if (IsAborted()) return fail(StateTransferringFailed, "");
        const int error = platform::net::GetLastSocketError();
        if (error != platform::net::NoSocketError)
            return fail(StateTransferringFailed, socket.WasCutByDeadline()
                                                     ? platform::net::DeadlineReason()
                                                     : platform::WideToUtf8(platform::net::SocketErrorText(error)));
    }

    CHTTPResponseReader reader(socket, [this] { return IsAborted(); });
    if (reader.ReadHeader() != CHTTPResponseReader::Done) return fail(StateTransferringFailed, reader.GetFailure());
    // A parsed header can still be refused, and that happens before any file is opened, so a
    // refused reply leaves the target as it was.
    const std::string refusal = ReplyRefusal(reader.GetHeader());
    if (!refusal.empty()) return fail(StateTransferringFailed, refusal);
    platform::OutputFile file;
    if (!OpenTarget(file)) return fail(StateTransferringFailed, UnwritableFileReason(file));
    // Without a length the progress callback sets nothing; with 4000 bytes announced, 1000
    // received gives 0.25.
    const uint64_t length = reader.HasLength() ? reader.GetLength() : 0;
    const CHTTPResponseReader::Result result =
        reader.ReadBody([&file](const char* bytes, size_t count) { return file.Write(bytes, count); },
                        [this, length](uint64_t received) {
                            if (length > 0) SetProgress(static_cast<float>(double(received) / double(length)));
                        });
    if (result != CHTTPResponseReader::Done) {
        // A file write failure is reported ahead of the reader's reason, and the partial file is
        // discarded.
        const std::string reason = file.GetFailure().empty() ? reader.GetFailure() : UnwritableFileReason(file);
        file.Discard();
        return fail(StateTransferringFailed, reason);
    }
    // Only CloseTarget puts the file in the target's place, and its failure still ends the request
    // as failed.
    if (!CloseTarget(file)) return fail(StateTransferringFailed, UnwritableFileReason(file));
    SetProgress(1.0f);
    SetState(StateTransferringSuccessful);
}

}  // namespace vorn::gui
