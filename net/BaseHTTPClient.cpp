/*
 * Parses request addresses, judges replies against a process-wide download limit, and runs one
 * transfer at a time per client. Request resets the client's flags, parses the address, records
 * the target, deadline and file, then runs HTTPSend on a worker thread or on the caller. m_Running
 * marks a transfer in progress until HTTPSend returns. Abort sets m_Abort, wakes m_Wake and waits
 * for the transfer to end. State and progress changes only raise m_Changed, and DoUpdate passes
 * them to the parent as a "changed" action.
 */
#include "net/BaseHTTPClient.h"

#include <chrono>
#include <cwctype>
#include <utility>

#include "core/InputLimits.h"
#include "core/SubSystemLogClient.h"
#include "net/HTTPReplyHeader.h"
#include "platform/system/Folders.h"
#include "platform/system/OutputFile.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "platform/system/Threads.h"

namespace vorn::gui {
namespace {

// Milliseconds and bytes shared by every client; atomics let any thread set or read them. The
// defaults are a 10 s timeout and a 5 minute deadline.
std::atomic<int> g_Timeout{10000};
std::atomic<int> g_Deadline{5 * 60 * 1000};
std::atomic<uint64_t> g_DownloadLimit{core::kMaxHTTPDownloadBytes};

bool IsHostCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

bool IsControl(wchar_t c)
{
    return c < 0x20 || c == 0x7F;
}

// The literal must be lowercase; true only for a full-length match, e.g. "HTTPS" matches L"https"
// but "httpsx" does not.
bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* lower)
{
    size_t i = 0;
    for (; lower[i]; ++i)
        if (i >= text.size() || static_cast<wchar_t>(std::towlower(text[i])) != lower[i]) return false;
    return i == text.size();
}

// A whole number of mebibytes is shown as "N MiB", anything else as a byte count.
std::string LimitText(uint64_t bytes)
{
    return bytes % core::kMebibyte == 0 ? std::to_string(bytes / core::kMebibyte) + " MiB"
                                        : std::to_string(bytes) + " bytes";
}

}  // namespace

bool ParseHTTPUrl(const std::wstring& url, HTTPTarget& target, std::string& refusal, bool allowSecure)
{
    // Reset first, so the defaults of HTTPTarget hold when there is no scheme, port or path.
    target = HTTPTarget();
    for (wchar_t c : url) {
        if (IsControl(c)) {
            refusal = "the address holds a control character";
            return false;
        }
    }
    size_t pos = 0;
    const size_t schemeEnd = url.find(L"://");
    if (schemeEnd != std::wstring::npos) {
        const std::wstring scheme = url.substr(0, schemeEnd);
        // Without allowSecure, "https" fails the http test and is refused.
        target.secure = allowSecure && EqualsIgnoringCase(scheme, L"https");
        if (!target.secure && !EqualsIgnoringCase(scheme, L"http")) {
            refusal = allowSecure ? "only http and https are spoken" : "only plain http is spoken";
            return false;
        }
        if (target.secure) target.port = 443;
        pos = schemeEnd + 3;
    }
    const size_t authorityEnd = url.find_first_of(L"/\\?#", pos);
    // An '@' before the first '/', '\', '?' or '#' is refused; when there is no '@', find gives
    // npos, which is never below authorityEnd.
    if (url.find(L'@', pos) < authorityEnd) {
        refusal = "the address carries a user name";
        return false;
    }
    while (pos < url.size() && IsHostCharacter(url[pos])) target.host += std::towupper(url[pos++]);
    if (pos < url.size() && url[pos] == L':') {
        size_t digits = pos + 1;
        long port = 0;
        while (digits < url.size() && url[digits] >= L'0' && url[digits] <= L'9') {
            // Growth stops once the value passes 65535, so long cannot overflow while the
            // remaining digits are still skipped. For "99999", 9999 grows to 99999, which is
            // refused. A colon with no digits stays in place and begins the path.
            if (port <= 65535) port = port * 10 + (url[digits] - L'0');
            ++digits;
        }
        if (digits > pos + 1) {
            if (port < 1 || port > 65535) {
                refusal = "the port is out of range";
                return false;
            }
            target.port = static_cast<int>(port);
            pos = digits;
        }
    }
    // Query and fragment stay in the path; "/a b\c" becomes "/a%20b/c".
    for (; pos < url.size(); ++pos) {
        if (url[pos] == L' ') target.path += L"%20";
        else if (url[pos] == L'\\') target.path += L'/';
        else target.path += url[pos];
    }
    if (target.path.empty()) target.path = L"/";
    return true;
}

std::string UnwritableFileReason(const platform::OutputFile& file)
{
    const std::string& failure = file.GetFailure();
    // The file's own failure text, when it has one, follows after ": ".
    return failure.empty() ? std::string(kUnwritableFileReason) : kUnwritableFileReason + (": " + failure);
}

std::string ReplyRefusal(const CHTTPReplyHeader& header)
{
    // Anything outside 2xx is refused, and so is an announced length above the limit. An empty
    // result accepts the reply.
    if (header.GetStatus() < 200 || header.GetStatus() > 299)
        return "the server answered " + std::to_string(header.GetStatus());
    if (header.HasLength() && header.GetLength() > g_DownloadLimit)
        return "the answer's length of " + std::to_string(header.GetLength()) + " bytes passes the limit of " +
               LimitText(g_DownloadLimit);
    return std::string();
}

std::string UnannouncedBodyRefusal(uint64_t received)
{
    // Checked against the bytes received so far; empty while they are within the limit.
    if (received <= g_DownloadLimit) return std::string();
    return "a body without a length passed the limit of " + LimitText(g_DownloadLimit);
}

CBaseHTTPClient::CBaseHTTPClient(const std::wstring& id, bool useProxy) : CWidget(id, 0, 0), m_UseProxy(useProxy) {}

CBaseHTTPClient::~CBaseHTTPClient()
{
    StopWorker();
}

// Abort waits for the transfer, so the join that follows does not block on a running request.
void CBaseHTTPClient::StopWorker()
{
    Abort();
    if (m_Worker.joinable()) m_Worker.join();
}

void CBaseHTTPClient::SetTimeout(int milliseconds)
{
    g_Timeout = milliseconds;
}

int CBaseHTTPClient::GetTimeout()
{
    return g_Timeout;
}

void CBaseHTTPClient::SetDeadline(int milliseconds)
{
    g_Deadline = milliseconds;
}

int CBaseHTTPClient::GetDeadline()
{
    return g_Deadline;
}

void CBaseHTTPClient::SetDownloadLimit(uint64_t bytes)
{
    g_DownloadLimit = bytes;
}

uint64_t CBaseHTTPClient::GetDownloadLimit()
{
    return g_DownloadLimit;
}

void CBaseHTTPClient::LogFailure(const std::string& reason) const
{
    core::GetCoreLog().LogString(
        30, L"HTTP transfer from " + m_Target.host + L" failed: " + platform::Utf8ToWide(reason));
}

bool CBaseHTTPClient::OpenTarget(platform::OutputFile& file) const
{
    const std::string path = platform::NativePath(m_File);
    if (!platform::ParentFolder(path).empty()) platform::MakeFolders(platform::ParentFolder(path));
    if (file.OpenReplacing(path)) return true;
    LogUnwritable(file);
    return false;
}

bool CBaseHTTPClient::CloseTarget(platform::OutputFile& file) const
{
    if (file.Close()) return true;
    LogUnwritable(file);
    return false;
}

void CBaseHTTPClient::LogUnwritable(const platform::OutputFile& file) const
{
    const std::string& failure = file.GetFailure();
    core::GetCoreLog().LogString(30, L"HTTP download: cannot write the file " + m_File +
                                         (failure.empty() ? L"" : L": " + platform::Utf8ToWide(failure)));
}

void CBaseHTTPClient::Get(const std::wstring& url, const std::wstring& file, bool async)
{
    Request(url, std::wstring(), file, async);
}

void CBaseHTTPClient::Post(const std::wstring& url, const std::wstring& data, const std::wstring& file, bool async)
{
    Request(url, data, file, async);
}

void CBaseHTTPClient::Request(const std::wstring& url, const std::wstring& data, const std::wstring& file, bool async)
{
    // A client runs one request at a time. A worker that has finished is joined before the next
    // one starts.
    if (m_Running) {
        core::GetCoreLog().LogString(30, "HTTP request refused: another request of this client is running");
        return;
    }
    if (m_Worker.joinable()) m_Worker.join();
    HTTPTarget target;
    std::string refusal;
    // The flags are cleared before parsing, so a refused address also leaves no abort or pause
    // behind.
    m_Progress = 0.0f;
    m_Abort = false;
    m_Pause = false;
    m_Wake.Reset();
    if (!ParseHTTPUrl(url, target, refusal, SpeaksHTTPS())) {
        core::GetCoreLog().LogString(30, "HTTP request refused: " + refusal);
        SetState(StateConnectingFailed);
        return;
    }
    m_Target = std::move(target);
    m_PostData = data;
    m_File = file;
    m_Running = true;
    // The deadline counts from the start of the request, not from connecting.
    m_DeadlineTime = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_Deadline.load());
    SetState(StateConnecting);
    if (async) {
        std::string reason;
        if (!platform::StartThread(m_Worker,
                                   [this] {
                                       HTTPSend();
                                       // The worker clears m_Running itself once HTTPSend returns;
                                       // the synchronous path does the same on the caller.
                                       m_Running = false;
                                   },
                                   reason)) {
            LogFailure("no thread could be made for the transfer (" + reason + ")");
            SetState(StateConnectingFailed);
            m_Running = false;
        }
    } else {
        HTTPSend();
        m_Running = false;
    }
}

void CBaseHTTPClient::Abort()
{
    if (!m_Running) return;
    m_Abort = true;
    m_Wake.Set();
    platform::ShutdownWait wait("the worker of an HTTP request");
    // The join is skipped when Abort runs on the worker itself, where joining its own thread would
    // never return. Polling then waits for m_Running to clear.
    if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id()) m_Worker.join();
    while (m_Running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CBaseHTTPClient::SetState(int state)
{
    m_State = state;
    m_Changed = true;
}

void CBaseHTTPClient::SetProgress(float progress)
{
    // Clamped to [0, 1]; e.g. 1.3 becomes 1 and -0.2 becomes 0.
    m_Progress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
    m_Changed = true;
}

void CBaseHTTPClient::DoUpdate()
{
    CWidget::DoUpdate();
    // While paused or without a parent, m_Changed stays set, so the change is reported on a later
    // update. Several changes between updates give one report.
    if (m_Pause || !m_Changed) return;
    CBaseWidget* parent = GetParentWidget();
    if (!parent) return;
    m_Changed = false;
    parent->OnChildAction(L"changed", this);
}

}  // namespace vorn::gui
