/*
 * Sends text of every form through one path to the shared log client under the channel's name.
 * Wide text goes straight to the client; narrow text is first cut to the bytes a record can hold
 * and converted from the system code page; null pointers log as empty text. Each of the five
 * channel accessors creates its channel on the first call and never frees it.
 */
#include "core/SubSystemLogClient.h"

#include "core/StringConversion.h"

namespace vorn::core {

bool CSubSystemLogClient::LogString(int level, const std::wstring& text) const
{
    // False when there is no client, without calling it.
    return m_Client && m_Client->Log(m_Name, level, text);
}

bool CSubSystemLogClient::LogString(int level, const wchar_t* text) const
{
    return LogString(level, std::wstring(text ? text : L""));
}

bool CSubSystemLogClient::LogString(int level, const std::string& text) const
{
    return LogNarrow(level, text);
}

bool CSubSystemLogClient::LogString(int level, const char* text) const
{
    return LogNarrow(level, text ? text : "");
}

bool CSubSystemLogClient::LogNarrow(int level, std::string_view text) const
{
    // Only what a record can hold is read.
    if (text.size() > kMaxNarrowLength) text = misc::CutUtf8(text, kMaxNarrowLength);
    // The string copy is needed because the view may be a cut part of a longer text.
    return LogString(level, misc::ToWide(std::string(text), misc::kSystemCodePage));
}

namespace {
// Channels are never destroyed: anything may log while statics go away.
CSubSystemLogClient& Channel(const wchar_t* name)
{
    // Leaked on purpose: the channel outlives every static that might log during shutdown.
    return *new CSubSystemLogClient(name, &CLogClient::Instance());
}
}  // namespace

CSubSystemLogClient& GetCoreLog()
{
    // A function-local static, so the first call creates the channel and later calls, also from
    // other threads, get the same one.
    static CSubSystemLogClient& channel = Channel(L"core");
    return channel;
}

CSubSystemLogClient& GetGraphicsLog()
{
    static CSubSystemLogClient& channel = Channel(L"graphics");
    return channel;
}

CSubSystemLogClient& GetGuiLog()
{
    static CSubSystemLogClient& channel = Channel(L"gui");
    return channel;
}

CSubSystemLogClient& GetLog()
{
    static CSubSystemLogClient& channel = Channel(L"lua");
    return channel;
}

CSubSystemLogClient& GetMiscLog()
{
    static CSubSystemLogClient& channel = Channel(L"misc");
    return channel;
}

}  // namespace vorn::core
