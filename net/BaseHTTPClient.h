#pragma once
// A non-visual widget that downloads a file or posts a form in the
// background: scripts watch its state and progress, and its parent gets
// "changed" on the main thread. Each request runs on a worker thread of its
// own (or on the caller's), joined by the client; one request at a time.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "gui/Widget.h"
#include "platform/net/WakeUp.h"

namespace platform {
class OutputFile;
}

namespace vorn::gui {

// What a request URL names. Parsing refuses, with a reason for the log, what
// would go elsewhere than meant or split the request.
struct HTTPTarget {
    bool secure = false;  // https
    std::wstring host;    // upper-cased
    int port = 80;
    std::wstring path;
};
// With allowSecure an https address is taken (port 443 unless given).
bool ParseHTTPUrl(const std::wstring& url, HTTPTarget& target, std::string& refusal, bool allowSecure = false);

// The reason logged when a download's file cannot take its body, and the
// same with the system's words for what failed.
inline constexpr char kUnwritableFileReason[] = "the file could not be written";
std::string UnwritableFileReason(const platform::OutputFile& file);

class CHTTPReplyHeader;

// Why a reply's body is not saved, or empty: a status other than 2xx, or a
// length announced past the download limit.
std::string ReplyRefusal(const CHTTPReplyHeader& header);
// Why a body without a length stops once it holds this many bytes, or empty
// while it is within the download limit.
std::string UnannouncedBodyRefusal(uint64_t received);

class CBaseHTTPClient : public CWidget {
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

    CBaseHTTPClient(const std::wstring& id, bool useProxy);
    // Aborts a running request and joins its worker.
    ~CBaseHTTPClient() override;

    virtual void HTTPSend() {}
    // Whether this client takes https addresses.
    virtual bool SpeaksHTTPS() const { return false; }

    void Get(const std::wstring& url, const std::wstring& file, bool async);
    void Post(const std::wstring& url, const std::wstring& data, const std::wstring& file, bool async);
    // Ends a running request as cancelled and returns once its worker stopped.
    void Abort();
    void Pause(bool pause) { m_Pause = pause; }
    int GetState() const { return m_State; }
    float GetProgress() const { return m_Progress; }
    bool IsRunning() const { return m_Running; }

    void DoUpdate() override;

    // The time-out of every socket wait of every request (10 s).
    static void SetTimeout(int milliseconds);
    static int GetTimeout();
    // How long one request may take as a whole, waits and all (5 minutes):
    // past it the request ends as failed, however its server trickles.
    static void SetDeadline(int milliseconds);
    static int GetDeadline();
    // The most a download saves (64 MiB): a reply announcing more is refused
    // before its body is read, and a body without a length stops there.
    static void SetDownloadLimit(uint64_t bytes);
    static uint64_t GetDownloadLimit();

protected:
    void SetState(int state);
    void SetProgress(float progress);
    void MarkChanged() { m_Changed = true; }
    bool IsAborted() const { return m_Abort; }
    // Aborting raises it, so that a worker's waits end at once.
    const platform::net::WakeUp& GetWakeUp() const { return m_Wake; }
    // Derived destructors call it, so that no worker runs into a half-destroyed client.
    void StopWorker();
    // When the running request's deadline passes.
    std::chrono::steady_clock::time_point GetDeadlineTime() const { return m_DeadlineTime; }
    // Logs why the request failed.
    void LogFailure(const std::string& reason) const;
    // The request's file, written beside its target and put in its place only
    // by CloseTarget; each logs when the file cannot be written.
    bool OpenTarget(platform::OutputFile& file) const;
    bool CloseTarget(platform::OutputFile& file) const;

    bool m_UseProxy;
    HTTPTarget m_Target;
    std::wstring m_PostData;
    std::wstring m_File;

private:
    void LogUnwritable(const platform::OutputFile& file) const;
    void Request(const std::wstring& url, const std::wstring& data, const std::wstring& file, bool async);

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
