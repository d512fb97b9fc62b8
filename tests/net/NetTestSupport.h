#pragma once
// Helpers of the network tests: a log capture safe for worker threads, short
// time-outs, waiting for a background request without a timed test, and a
// certificate authority of the test's own for the HTTPS peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/LogClient.h"
#include "gui/Widget.h"
#include "platform/net/HttpTransfer.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-netpeer/PeerCertificate.h"

namespace vorn::net::testing {

struct LogRecord {
    std::wstring channel;
    int level;
    std::string text;
};

// Records everything logged, from any thread, while it lives.
class LogCapture {
public:
    LogCapture()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Records.push_back({channel, level, platform::WideToUtf8(text)});
            });
    }
    ~LogCapture() { core::CLogClient::Instance().SetObserver(nullptr); }

    std::vector<LogRecord> Records() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Records;
    }
    // All texts, one per line.
    std::string Text() const
    {
        std::string all;
        for (const LogRecord& record : Records()) all += record.text + "\n";
        return all;
    }
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
    // The texts of failures (level 30 and up), one per line.
    std::string Failures() const
    {
        std::string lines;
        for (const LogRecord& record : Records())
            if (record.level >= 30) lines += record.text + "\n";
        return lines;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<LogRecord> m_Records;
};

// Polls until the condition holds; fails the test after a generous bound
// (never reached when the code is right, so the test is not a timed one).
inline bool WaitUntil(const std::function<bool()>& condition, int boundMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::wstring Wide(const std::string& text)
{
    return platform::Utf8ToWide(text);
}

// Bytes of every value in an order that shows a piece lost or moved.
inline std::string GeneratedBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

// The names of a folder's entries, sorted: a download leaves no temporary file.
inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : platform::ListFolder(folder + "/*")) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A parent that records the actions its children send, with the state each
// child had then.
template <class Client>
class RecordingParent : public gui::CWidget {
public:
    RecordingParent() : CWidget(L"parent", 0, 0) {}
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        actions.push_back(action);
        states.push_back(static_cast<Client*>(sender)->GetState());
    }
    std::vector<std::wstring> actions;
    std::vector<int> states;
};

// An authority made for the test, which the system's HTTP client trusts
// instead of the system's store while it lives, and the certificates it signs.
class TestAuthority {
public:
    TestAuthority() : m_Authority(netpeer::PeerCertificate::MakeAuthority("Vorn test authority"))
    {
        platform::net::SetTrustedCertificatesForTests(m_Folder.Write("authority.pem", m_Authority.GetCertificatePem()));
    }
    ~TestAuthority() { platform::net::SetTrustedCertificatesForTests(std::string()); }
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    bool IsValid() const { return m_Authority.IsValid(); }
    // A certificate for 127.0.0.1 and localhost.
    netpeer::PeerCertificate Issue(const netpeer::PeerCertificate::Options& options = {}) const
    {
        return m_Authority.Issue("vorn test peer", options);
    }

private:
    test::TempFolder m_Folder;
    netpeer::PeerCertificate m_Authority;
};

}  // namespace vorn::net::testing
