#pragma once
#include <string>
#include <string_view>

#include "core/BoundedFormat.h"
#include "core/LogClient.h"

namespace vorn::core {

// One named channel ("core", "graphics", "gui", "lua", "misc") of the log client.
class CSubSystemLogClient {
public:
    CSubSystemLogClient(const std::wstring& name, CLogClient* client) : m_Name(name), m_Client(client) {}

    bool LogString(int level, const wchar_t* text) const;
    bool LogString(int level, const char* text) const;
    bool LogString(int level, const std::wstring& text) const;
    bool LogString(int level, const std::string& text) const;

    // Windows-style formats: in the wide form %s is a wide string. Like a
    // text, the result is cut to what a record holds, and only that much of
    // each argument is formatted.
    template <class... A>
    bool LogFormat(int level, const wchar_t* format, const A&... args) const
    {
        return LogString(level, misc::FormatWideBounded(CLogClient::kMaxTextLength, format ? format : L"", args...));
    }
    template <class... A>
    bool LogFormat(int level, const char* format, const A&... args) const
    {
        // One byte past the most kept, so that a cut result is cut again
        // where no UTF-8 sequence is split.
        return LogNarrow(level,
                         misc::FormatNarrowBounded(kMaxNarrowLength + 1, format ? format : "", args...));
    }

    const std::wstring& GetName() const { return m_Name; }

private:
    // The bytes of narrow text read for the most characters a record holds.
    static constexpr size_t kMaxNarrowLength = 4 * CLogClient::kMaxTextLength;
    bool LogNarrow(int level, std::string_view text) const;

    std::wstring m_Name;
    CLogClient* m_Client;
};

CSubSystemLogClient& GetCoreLog();
CSubSystemLogClient& GetGraphicsLog();
CSubSystemLogClient& GetGuiLog();
CSubSystemLogClient& GetLog();  // the "lua" channel
CSubSystemLogClient& GetMiscLog();

}  // namespace vorn::core
