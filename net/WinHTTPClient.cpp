/*
 * Runs one HTTP request through the platform's HTTP transfer. HTTPSend fills an HttpRequest with
 * the URL, body, time-out, deadline, wake-up and, when asked for, the environment's proxy.
 * RunHttpTransfer calls back into a Reply, which sets the connected states, judges the header,
 * opens the target file and writes and counts the body. Afterwards Reply::Finish checks the length
 * and puts the file in place; every other outcome discards it. CreateHTTPClient picks this client
 * when the library is present, else the socket client.
 */
#include "net/WinHTTPClient.h"

#include <cstdio>

#include "core/SubSystemLogClient.h"
#include "net/HTTPReplyHeader.h"
#include "net/SocketHTTPClient.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/SystemProxy.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Text.h"

namespace vorn::gui {
namespace {

// WinHTTP's access types, as the proxy lines have always logged them.
constexpr long kNoProxy = 1;
constexpr long kNamedProxy = 3;

}  // namespace

// Judges the reply and streams its body into the request's file.
class CWinHTTPClient::Reply : public platform::net::HttpTransferSink {
public:
    // Holds the client by reference; it lives on HTTPSend's stack and is used only while that call
    // runs.
    explicit Reply(CWinHTTPClient& client) : m_Client(client) {}

    void OnConnected() override
    {
        // Leaving Connecting here also tells HTTPSend's failure path that the connection was
        // reached.
        m_Client.SetState(StateConnectingSuccessful);
        m_Client.SetState(StateTransferring);
    }

    bool OnHeader(const std::string& header, std::string& refusal) override
    {
        // A header that does not parse is refused with the parser's reason, and a parsed one goes
        // through ReplyRefusal. Only an accepted header opens the target file, and false goes back
        // with refusal filled.
        CHTTPReplyHeader reply;
        refusal = reply.Parse(header) ? ReplyRefusal(reply) : reply.GetRefusal();
        if (refusal.empty() && !m_Client.OpenTarget(m_File)) refusal = UnwritableFileReason(m_File);
        if (!refusal.empty()) return false;
        m_HasLength = reply.HasLength();
        m_Length = reply.GetLength();
        m_Open = true;
        return true;
    }

    bool OnBody(const char* bytes, size_t count, std::string& refusal) override
    {
        // Without an announced length, UnannouncedBodyRefusal judges the running total. With one,
        // a chunk that would pass the length is refused: length 100 with 90 received refuses a
        // 20-byte chunk. This keeps m_Received at most m_Length, so the subtraction cannot wrap.
        if (!m_HasLength) refusal = UnannouncedBodyRefusal(m_Received + count);
        else if (count > m_Length - m_Received) refusal = "a body longer than its length";
        if (refusal.empty() && !m_File.Write(bytes, count)) refusal = UnwritableFileReason(m_File);
        if (!refusal.empty()) return false;
        m_Received += count;
        // A zero length counts as complete and gives 1.0 instead of dividing by zero; without a
        // length no progress is set.
        if (m_HasLength)
            m_Client.SetProgress(m_Length > 0 ? static_cast<float>(double(m_Received) / double(m_Length)) : 1.0f);
        return true;
    }

    // Puts the file in its target's place once the whole body arrived.
    bool Finish(std::string& reason)
    {
        // m_Open false means no header was accepted; a length-framed body must have arrived
        // exactly, so 90 of 100 fails.
        if (!m_Open || (m_HasLength && m_Received != m_Length)) reason = "the body ended short of its length";
        else if (!m_Client.CloseTarget(m_File)) reason = UnwritableFileReason(m_File);
        return reason.empty();
    }

    void Discard() { m_File.Discard(); }

private:
    CWinHTTPClient& m_Client;
    platform::OutputFile m_File;
    bool m_Open = false;
    bool m_HasLength = false;
    uint64_t m_Length = 0;
    uint64_t m_Received = 0;
};

CWinHTTPClient::CWinHTTPClient(const std::wstring& id, bool useProxy) : CBaseHTTPClient(id, useProxy) {}

CWinHTTPClient::~CWinHTTPClient()
{
    StopWorker();
}

std::string CWinHTTPClient::BuildUrl(const HTTPTarget& target)
{
    // Bytes of the UTF-8 path from 0x21 to 0x7E pass unchanged, and all others, space included,
    // become %XX. For example, a space gives %20 and é (C3 A9) gives %C3%A9. Host and port are
    // copied without escaping.
    std::string url = target.secure ? "https://" : "http://";
    url += platform::WideToUtf8(target.host) + ":" + std::to_string(target.port);
    for (unsigned char c : platform::WideToUtf8(target.path)) {
        if (c > 0x20 && c < 0x7F) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

void CWinHTTPClient::HTTPSend()
{
    const core::CSubSystemLogClient& log = core::GetCoreLog();
    log.LogString(10, "CWinHTTPClient::HTTPSend()...");
    platform::net::HttpRequest request;
    request.url = BuildUrl(m_Target);
    request.post = !m_PostData.empty();
    request.body = platform::WideToUtf8(m_PostData);
    request.timeoutMs = GetTimeout();
    request.deadline = GetDeadlineTime();
    request.wake = &GetWakeUp();

    // The environment's proxy stands for the user's Internet settings; its
    // credentials go to the library only, never to the log.
    long accessType = kNoProxy;
    platform::net::SystemProxy proxy;
    if (m_UseProxy) {
        log.LogString(10, "CWinHTTPClient use IE settings...");
        const bool named = platform::net::GetSystemProxy(m_Target.secure, proxy);
        // The first two lines log fixed values; the address and bypass come from the environment's
        // proxy.
        log.LogFormat(10, "proxy_config.fAutoDetect: %i", 0);
        log.LogFormat(10, "proxy_config.lpszAutoConfigUrl: %s", "");
        log.LogFormat(10, "proxy_config.lpszProxy: %s", proxy.address);
        log.LogFormat(10, "proxy_config.lpszProxyBypass: %s", proxy.bypass);
        // Only a found named proxy is handed to the request, together with its user, password and
        // bypass list.
        if (named) {
            log.LogString(10, "Manual settings used.");
            accessType = kNamedProxy;
            request.proxy = proxy.address;
            request.proxyUser = proxy.user;
            request.proxyPassword = proxy.password;
            request.noProxy = proxy.bypass;
        }
    }
    log.LogFormat(10, "proxy_info.dwAccessType: %ld", accessType);
    // Address and bypass are logged only for a named proxy, else as empty strings.
    log.LogFormat(10, "proxy_info.lpszProxy: %s", accessType == kNamedProxy ? proxy.address : std::string());
    log.LogFormat(10, "proxy_info.lpszProxyBypass: %s", accessType == kNamedProxy ? proxy.bypass : std::string());

    SetState(StateConnecting);
    Reply reply(*this);
    std::string reason;
    platform::net::HttpOutcome outcome = platform::net::RunHttpTransfer(request, reply, reason);
    // A transfer the library reports as done can still fail in Finish, e.g. a body short of its
    // length, and is then handled as failed.
    if (outcome == platform::net::HttpOutcome::Done && !reply.Finish(reason))
        outcome = platform::net::HttpOutcome::Failed;
    if (outcome == platform::net::HttpOutcome::Done) {
        SetProgress(1.0f);
        SetState(StateTransferringSuccessful);
        return;
    }
    // Every outcome but success discards the partial file, so the target stays as it was.
    reply.Discard();
    // An abort wins over a failure reason: the request ends as cancelled without logging.
    if (outcome == platform::net::HttpOutcome::Cancelled || IsAborted()) {
        SetState(StateCancelled);
        return;
    }
    LogFailure(reason);
    // Still Connecting means OnConnected never ran, so the connection failed; otherwise the
    // transfer did.
    SetState(GetState() == StateConnecting ? StateConnectingFailed : StateTransferringFailed);
}

CBaseHTTPClient* CreateHTTPClient(const std::wstring& id, bool useProxy)
{
    // Returns a new object through the base pointer in both cases.
    if (platform::net::IsHttpLibraryPresent()) return new CWinHTTPClient(id, useProxy);
    return new CSocketHTTPClient(id, useProxy);
}

}  // namespace vorn::gui
