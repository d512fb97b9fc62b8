/*
 * Sends one mail per call over SMTP on a worker thread of the client's own. Send checks the
 * addresses and the attachment's size, copies the values into members and starts Dialogue, which
 * connects, greets, names the recipient and sends the message BuildMessage makes in 1 KiB pieces,
 * raising the progress as it goes. The worker writes state and progress, and each state change
 * sets m_Changed, which DoUpdate turns into a "changed" for the parent on the main thread. Abort
 * sets a flag and raises the wake-up so that every socket wait ends, then joins the worker.
 */
#include "net/SMTPClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/SubSystemLogClient.h"
#include "net/Base64.h"
#include "net/Socket.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/UtcTime.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "platform/system/Threads.h"

namespace vorn::gui {
namespace {

// Shared by every mail client: each socket wait's time-out, a mail's whole deadline and the port.
// Dialogue reads the time-out and port when it runs, Send the deadline.
std::atomic<int> g_Timeout{10000};
std::atomic<int> g_Deadline{5 * 60 * 1000};
std::atomic<int> g_Port{25};

const char kBoundary[] = "----------DA160DF1380FFA3";
const char kDeadlineReason[] = "the mail ran past its deadline";
constexpr size_t kPiece = 1024;
constexpr size_t kMaxReply = 64 * 1024;
// Servers refuse longer lines; the text and the file are wrapped at this.
constexpr size_t kBase64Line = 76;

bool HasLineBreakOrNul(const std::wstring& text)
{
    // The length 3 keeps the NUL in the set; the literal alone would end at it.
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

std::string DateLine(const platform::SystemTime& utc)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char line[64];
    // dayOfWeek counts from Sunday as 0; (month + 11) % 12 turns months 1 to 12 into indexes 0 to
    // 11, so 1 gives "Jan" and 12 gives "Dec".
    std::snprintf(line, sizeof line, "DATE: %s, %02u %s %04u %02u:%02u:%02u", days[utc.dayOfWeek % 7], utc.day,
                  months[(utc.month + 11) % 12], utc.year, utc.hour, utc.minute, utc.second);
    return line;
}

// Base64 lines, or one empty line for nothing.
std::string Base64Block(const std::string& bytes)
{
    const std::string lines = misc::CBase64::EncodeLines(bytes.data(), bytes.size(), kBase64Line);
    // An empty text or file still leaves one line before the next boundary.
    return lines.empty() ? "\r\n" : lines;
}

// A server's reply as one log line: the last line end dropped, every other
// byte outside printable ASCII (and the backslash) written as an escape, so
// that no byte of the server cuts the line short or starts a line of its own.
std::string Printable(const std::string& reply)
{
    size_t end = reply.size();
    if (end > 0 && reply[end - 1] == '\n') --end;
    if (end > 0 && reply[end - 1] == '\r') --end;
    std::string text;
    text.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(reply[i]);
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[5];
            // Four characters, such as "\x1B", and the NUL fit the five bytes.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// Whether a failed wait ended on the mail's deadline rather than on its own time-out.
bool CutByDeadline(const misc::CSocket& socket, int error)
{
    return socket.WasCutByDeadline() &&
           (error == platform::net::ErrorWouldBlock || error == platform::net::ErrorTimedOut);
}

std::string AttachmentName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The name goes inside quotes in two header lines: a quote would end the value early and a
    // line break would start a header line of its own.
    name.erase(
        std::remove_if(name.begin(), name.end(), [](wchar_t c) { return c == L'"' || c == L'\r' || c == L'\n'; }),
        name.end());
    return platform::WideToUtf8(name);
}

}  // namespace

CSMTPClient::CSMTPClient(const std::wstring& id) : CWidget(id, 0, 0) {}

CSMTPClient::~CSMTPClient()
{
    // Abort joins only a running worker; one that has finished may still be joinable and is joined
    // here.
    Abort();
    if (m_Worker.joinable()) m_Worker.join();
}

void CSMTPClient::SetTimeout(int milliseconds)
{
    g_Timeout = milliseconds;
}

int CSMTPClient::GetTimeout()
{
    return g_Timeout;
}

void CSMTPClient::SetDeadline(int milliseconds)
{
    g_Deadline = milliseconds;
}

int CSMTPClient::GetDeadline()
{
    return g_Deadline;
}

void CSMTPClient::SetPort(int port)
{
    g_Port = port;
}

int CSMTPClient::GetPort()
{
    return g_Port;
}

void CSMTPClient::SetState(int state)
{
    m_State = state;
    m_Changed = true;
}

std::string CSMTPClient::BuildMessage(const platform::SystemTime& utc, const std::wstring& from, const std::wstring& to,
                                      const std::wstring& subject, const std::wstring& text,
                                      const Attachment* attachment)
{
    const std::string boundary = kBoundary;
    std::string message = DateLine(utc) + "\r\n";
    message += "FROM: " + platform::WideToUtf8(from) + "\r\n";
    message += "To: " + platform::WideToUtf8(to) + "\r\n";
    message += "Subject: " + platform::WideToUtf8(subject) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    message += "--" + boundary + "\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "Content-Transfer-Encoding: base64\r\n\r\n";
    message += Base64Block(platform::WideToUtf8(text));
    if (attachment) {
        message += "--" + boundary + "\r\n";
        message += "Content-Type: application/xml; name=\"" + attachment->name + "\"\r\n";
        message += "Content-transfer-encoding: base64\r\n";
        message += "Content-Disposition: attachment; filename=\"" + attachment->name + "\"\r\n\r\n";
        message += Base64Block(attachment->bytes) + "\r\n";
    }
    message += "--" + boundary + "--\r\n";
    // The lone dot ends DATA; with line breaks refused in the header values and the text and file
    // sent as base64, no earlier line is a lone dot.
    message += "\r\n.\r\n";
    return message;
}

void CSMTPClient::Send(const std::wstring& server, const std::wstring& to, const std::wstring& from,
                       const std::wstring& subject, const std::wstring& text, const std::wstring& attachment)
{
    // One mail at a time: a second Send while one runs is only logged, and the state is left as it
    // is.
    if (m_Running) {
        core::GetCoreLog().LogString(30, "Mail refused: another mail of this client is being sent");
        return;
    }
    // A worker that has already finished is joined before m_Worker takes the new one.
    if (m_Worker.joinable()) m_Worker.join();
    m_Progress = 0.0f;
    m_Abort = false;
    m_Pause = false;
    // A wake-up raised by an earlier Abort would otherwise end this mail's waits at once.
    m_Wake.Reset();
    const char* refusal = nullptr;
    // These values go into command and header lines, where a line break would start a line of its
    // own; the recipient also sits inside angle brackets in RCPT TO, which a bracket of its own
    // would close early.
    if (HasLineBreakOrNul(server) || HasLineBreakOrNul(to) || HasLineBreakOrNul(from) || HasLineBreakOrNul(subject))
        refusal = "a line break or NUL in the server, an address or the subject";
    else if (to.find_first_of(L"<>") != std::wstring::npos) refusal = "angle brackets in the recipient";
    platform::FileStamp stamp;
    // When the file's stamp cannot be read the size is not checked here; ReadAttachment reads with
    // the same 32 MiB cap.
    if (!refusal && !attachment.empty() && platform::GetFileStamp(platform::NativePath(attachment), stamp) &&
        stamp.size > kMaxAttachment)
        refusal = "the attachment is larger than 32 MiB";
    if (refusal) {
        core::GetCoreLog().LogString(30, std::string("Mail refused: ") + refusal);
        SetState(StateConnectingFailed);
        return;
    }
    m_Server = server;
    m_To = to;
    m_From = from;
    m_Subject = subject;
    m_Text = text;
    m_Attachment = attachment;
    // Set before the thread starts, so that a Send during the mail is refused; the worker clears
    // it when Dialogue returns.
    m_Running = true;
    // The deadline runs from here and covers connecting, every reply and the whole message.
    m_DeadlineTime = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_Deadline.load());
    SetState(StateConnecting);
    std::string reason;
    if (!platform::StartThread(m_Worker,
                               [this] {
                                   Dialogue();
                                   m_Running = false;
                               },
                               reason)) {
        LogFailure("no thread could be made for the mail (" + reason + ")");
        SetState(StateConnectingFailed);
        m_Running = false;
    }
}

void CSMTPClient::Abort()
{
    if (!m_Running) return;
    m_Abort = true;
    m_Wake.Set();
    platform::ShutdownWait wait("the worker of a mail");
    // The get_id check keeps a call made on the worker itself from joining its own thread, which
    // std::thread refuses.
    if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id()) m_Worker.join();
}

void CSMTPClient::DoUpdate()
{
    CWidget::DoUpdate();
    // While paused, or without a parent, the flag stays set and the change is reported later;
    // several changes between updates give one "changed", and the parent reads the latest state.
    if (m_Pause || !m_Changed) return;
    CBaseWidget* parent = GetParentWidget();
    if (!parent) return;
    m_Changed = false;
    parent->OnChildAction(L"changed", this);
}

bool CSMTPClient::ReadAttachment(Attachment& attachment)
{
    attachment.name = AttachmentName(m_Attachment);
    std::vector<char> bytes;
    uint64_t size = 0;
    const platform::ReadStatus status =
        platform::ReadWholeFileStatus(platform::NativePath(m_Attachment), bytes, kMaxAttachment, size);
    // An unreadable file is logged and the mail still goes, with an empty attachment under the
    // file's name.
    if (status != platform::ReadStatus::Read && status != platform::ReadStatus::TooLarge) {
        core::GetCoreLog().LogString(20, L"Mail attachment cannot be read: " + m_Attachment);
        return true;
    }
    // A file that grew past the limit since the mail was accepted is refused unread.
    if (status == platform::ReadStatus::TooLarge) {
        core::GetCoreLog().LogString(30, "Mail refused: the attachment is larger than 32 MiB");
        return false;
    }
    // A file starting FF FE is taken as UTF-16 little-endian and sent as UTF-8 without that mark:
    // FF FE 41 00 gives "A", and an odd last byte is dropped.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                             static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        attachment.bytes = platform::WideToUtf8(platform::Utf16ToWide(units));
    } else {
        attachment.bytes.assign(bytes.begin(), bytes.end());
    }
    return true;
}

void CSMTPClient::LogFailure(const std::string& reason) const
{
    core::GetCoreLog().LogString(30, L"Mail to " + m_Server + L" failed: " + platform::Utf8ToWide(reason));
}

bool CSMTPClient::SendBytes(misc::CSocket& socket, const char* bytes, size_t count)
{
    socket.Send(bytes, static_cast<int>(count));
    const int error = platform::net::GetLastSocketError();
    if (error == platform::net::NoSocketError) return true;
    // An abort's wake-up is no fault of the connection.
    if (m_Abort) return false;
    LogFailure(CutByDeadline(socket, error) ? kDeadlineReason
                                            : platform::WideToUtf8(platform::net::SocketErrorText(error)));
    return false;
}

bool CSMTPClient::SendLine(misc::CSocket& socket, const std::string& line)
{
    return SendBytes(socket, line.data(), line.size());
}

bool CSMTPClient::ReadReply(misc::CSocket& socket, const char* expected)
{
    std::string reply;
    for (;;) {
        // m_Pending keeps what arrived past a reply's last line, for the next ReadReply.
        const size_t end = m_Pending.find('\n');
        if (end != std::string::npos) {
            const std::string line = m_Pending.substr(0, end + 1);
            m_Pending.erase(0, end + 1);
            reply += line;
            if (reply.size() > kMaxReply) break;
            // The last line of a reply has a blank (or nothing) after its code.
            if (line.size() < 4 || line[3] != '-') {
                // Only the last line's code is compared, as "250" against "250 OK"; an empty
                // expected accepts any reply, and a mismatch logs the whole reply.
                if (*expected && line.compare(0, 3, expected) != 0) {
                    core::GetCoreLog().LogString(30, Printable(reply));
                    return false;
                }
                return true;
            }
            continue;
        }
        // Counting what is pending too stops a server that never sends a line end at 64 KiB.
        if (reply.size() + m_Pending.size() > kMaxReply) break;
        // A server that keeps sending never lets a wait time out.
        if (IsPastDeadline()) {
            LogFailure(kDeadlineReason);
            return false;
        }
        char buffer[4096];
        const int received = socket.Receive(buffer, sizeof buffer);
        const int error = platform::net::GetLastSocketError();
        if (error != platform::net::NoSocketError) {
            if (m_Abort) return false;
            if (CutByDeadline(socket, error)) LogFailure(kDeadlineReason);
            else core::GetCoreLog().LogString(30, platform::net::SocketErrorText(error));
            return false;
        }
        m_Pending.append(buffer, static_cast<size_t>(received));
    }
    core::GetCoreLog().LogString(30, "Mail server reply longer than 64 KiB");
    return false;
}

void CSMTPClient::Dialogue()
{
    misc::CSocket socket;
    socket.SetTimeout(g_Timeout);
    socket.SetWakeUp(&m_Wake);
    socket.SetDeadline(m_DeadlineTime);
    // Bytes left over from an earlier mail would otherwise be read as this one's first reply.
    m_Pending.clear();
    SetState(StateConnecting);
    // Ends the dialogue with the failure's state, or cancelled when aborted.
    auto end = [this](int failure) { SetState(m_Abort ? StateCancelled : failure); };

    Attachment attachment;
    // The file is read before connecting, so one grown past the limit fails the mail without
    // contacting the server.
    if (!m_Attachment.empty() && !ReadAttachment(attachment)) return end(StateConnectingFailed);
    if (!socket.Connect(m_Server, g_Port)) {
        if (CutByDeadline(socket, platform::net::GetLastSocketError()) && !m_Abort) LogFailure(kDeadlineReason);
        return end(StateConnectingFailed);
    }
    if (!ReadReply(socket, "220") || m_Abort) return end(StateConnectingFailed);
    if (!SendLine(socket, "EHLO " + platform::WideToUtf8(m_Server) + "\r\n") || !ReadReply(socket, "250") || m_Abort)
        return end(StateConnectingFailed);
    // Both states are set at once; the state read at the next update is Transferring.
    SetState(StateConnectingSuccessful);
    SetState(StateTransferring);

    // An empty reverse path: the envelope names no sender address.
    if (!SendLine(socket, "MAIL FROM: <>\r\n") || !ReadReply(socket, "250") || m_Abort)
        return end(StateTransferringFailed);
    if (!SendLine(socket, "RCPT TO: <" + platform::WideToUtf8(m_To) + ">\r\n") || !ReadReply(socket, "250") || m_Abort)
        return end(StateTransferringFailed);
    if (!SendLine(socket, "DATA\r\n") || !ReadReply(socket, "354") || m_Abort) return end(StateTransferringFailed);

    const std::string message = BuildMessage(platform::net::UtcNow(), m_From, m_To, m_Subject, m_Text,
                                             m_Attachment.empty() ? nullptr : &attachment);
    for (size_t sent = 0; sent < message.size();) {
        const size_t piece = std::min(kPiece, message.size() - sent);
        const bool went = SendBytes(socket, message.data() + sent, piece);
        // The abort is checked before the send's result, so a send cut by Abort ends cancelled,
        // not failed.
        if (m_Abort) return end(StateCancelled);
        if (!went) return end(StateTransferringFailed);
        sent += piece;
        // For a 2500-byte message the progress goes 0.41, 0.82, 1.0.
        m_Progress = static_cast<float>(double(sent) / double(message.size()));
        m_Changed = true;
    }
    // No abort check is needed here: end reports cancelled whenever m_Abort is set.
    if (!ReadReply(socket, "250")) return end(StateTransferringFailed);
    // The mail counts as sent once 250 comes; QUIT and its reply do not change the outcome.
    SendLine(socket, "QUIT\r\n");
    ReadReply(socket, "");
    SetState(StateTransferringSuccessful);
}

}  // namespace vorn::gui
