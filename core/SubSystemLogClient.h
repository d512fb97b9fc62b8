#pragma once
#include <string>

#include "core/LogClient.h"
#include "platform/system/Format.h"

namespace vorn::core {

// One named channel ("core", "graphics", "gui", "lua", "misc") of the log client.
class CSubSystemLogClient {
public:
    CSubSystemLogClient(const std::wstring& name, CLogClient* client) : m_Name(name), m_Client(client) {}

    bool LogString(int level, const wchar_t* text) const;
    bool LogString(int level, const char* text) const;
    bool LogString(int level, const std::wstring& text) const;
    bool LogString(int level, const std::string& text) const;

    // Windows-style formats: in the wide form %s is a wide string.
    template <class... A>
    bool LogFormat(int level, const wchar_t* format, const A&... args) const
    {
        return LogString(level, platform::FormatWide(format ? format : L"", args...));
    }
    template <class... A>
    bool LogFormat(int level, const char* format, const A&... args) const
    {
        return LogString(level, platform::FormatNarrow(format ? format : "", args...));
    }

    const std::wstring& GetName() const { return m_Name; }

private:
    std::wstring m_Name;
    CLogClient* m_Client;
};

CSubSystemLogClient& GetCoreLog();
CSubSystemLogClient& GetGraphicsLog();
CSubSystemLogClient& GetGuiLog();
CSubSystemLogClient& GetLog();  // the "lua" channel
CSubSystemLogClient& GetMiscLog();

}  // namespace vorn::core
