#pragma once
// Helpers of the network tests: a log capture safe for worker threads, short
// time-outs, and waiting for a background request without a timed test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/LogClient.h"
#include "platform/system/Text.h"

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

}  // namespace vorn::net::testing
