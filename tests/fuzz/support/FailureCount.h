#pragma once
// Counts the failures logged (level 30 and up) from any thread, for the
// targets whose readers must say why they failed.
#include <atomic>
#include <string>

#include "core/LogClient.h"

namespace vorn::fuzz {

class FailureCount {
public:
    FailureCount()
    {
        core::CLogClient::Instance().SetObserver([this](const std::wstring&, int level, const std::wstring&) {
            if (level >= 30) ++m_Count;
        });
    }
    ~FailureCount() { core::CLogClient::Instance().SetObserver(nullptr); }
    FailureCount(const FailureCount&) = delete;
    FailureCount& operator=(const FailureCount&) = delete;

    int Get() const { return m_Count; }

private:
    std::atomic<int> m_Count{0};
};

}  // namespace vorn::fuzz
