#pragma once
// A non-visual widget that mails a text and an optional file to an SMTP
// server in the background, with the HTTP clients' states, progress and
// "changed" event. No login, no encryption; the envelope sender is empty.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/InputLimits.h"
#include "gui/Widget.h"
#include "platform/net/WakeUp.h"
#include "platform/system/SystemInfo.h"

namespace vorn::misc {
class CSocket;
}

namespace vorn::gui {

class CSMTPClient : public CWidget {
public:
    enum States {
        StateConnecting = 0,
        StateConnectingFailed = 1,
        StateConnectingSuccessful = 2,
        StateTransferring = 3,
        StateTransferringFailed = 4,
        StateTransferringSuccessful = 5,
        StateCancelled = 6,
    };
    static constexpr size_t kMaxAttachment = core::kMaxAttachmentBytes;

    explicit CSMTPClient(const std::wstring& id);
    // Aborts a running mail and joins its worker.
    ~CSMTPClient() override;

    void Send(const std::wstring& server, const std::wstring& to, const std::wstring& from, const std::wstring& subject,
              const std::wstring& text, const std::wstring& attachment);
    // Ends a running mail as cancelled and returns once its worker stopped.
    void Abort();
    void Pause(bool pause) { m_Pause = pause; }
    int GetState() const { return m_State; }
    float GetProgress() const { return m_Progress; }
    bool IsRunning() const { return m_Running; }

    void DoUpdate() override;

    // Every socket wait of every mail (10 s), and the server's port (25).
    static void SetTimeout(int milliseconds);
    static int GetTimeout();
    // How long one mail may take as a whole, waits and all (5 minutes): past
    // it the mail ends as failed, however its server trickles.
    static void SetDeadline(int milliseconds);
    static int GetDeadline();
    static void SetPort(int port);
    static int GetPort();

    struct Attachment {
        std::string name;   // the file's name, without quotes or line breaks
        std::string bytes;  // UTF-16 text with its byte-order mark already made UTF-8
    };
    // The message sent after DATA, up to and including its end line.
    static std::string BuildMessage(const platform::SystemTime& utc, const std::wstring& from, const std::wstring& to,
                                    const std::wstring& subject, const std::wstring& text,
                                    const Attachment* attachment);

private:
    void Dialogue();
    // Reads one reply (its lines up to the last "NNN "); false when it fails
    // or its code is not the expected one (any code when empty). Each failure
    // is logged.
    bool ReadReply(misc::CSocket& socket, const char* expected);
    // Sends the bytes; false, with the reason logged, when not all went.
    bool SendBytes(misc::CSocket& socket, const char* bytes, size_t count);
    bool SendLine(misc::CSocket& socket, const std::string& line);
    bool IsPastDeadline() const { return std::chrono::steady_clock::now() >= m_DeadlineTime; }
    void LogFailure(const std::string& reason) const;
    void SetState(int state);
    bool ReadAttachment(Attachment& attachment);

    std::wstring m_Server, m_To, m_From, m_Subject, m_Text, m_Attachment;
    std::string m_Pending;
    std::atomic<int> m_State{StateConnecting};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Abort{false};
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Pause{false};
    std::atomic<bool> m_Changed{false};
    platform::net::WakeUp m_Wake;
    std::chrono::steady_clock::time_point m_DeadlineTime;
    std::thread m_Worker;
};

}  // namespace vorn::gui
