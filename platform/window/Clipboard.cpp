/*
 * Routes clipboard calls through g_Backend. It points at a mutex-guarded in-process text until
 * SetClipboardBackend installs another backend.
 */
#include "platform/window/Clipboard.h"

#include <mutex>

namespace platform {
namespace {

class InProcessClipboard : public ClipboardBackend {
public:
    bool SetText(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Text = text;
        m_HasText = true;
        return true;
    }
    bool GetText(std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Fails only while nothing has been set; a set empty string still counts as text.
        if (!m_HasText) return false;
        text = m_Text;
        return true;
    }

private:
    std::mutex m_Mutex;
    std::wstring m_Text;
    bool m_HasText = false;
};

InProcessClipboard g_InProcess;
ClipboardBackend* g_Backend = &g_InProcess;

}  // namespace

void SetClipboardBackend(ClipboardBackend* backend)
{
    // nullptr falls back to the in-process store, so g_Backend is never null.
    g_Backend = backend ? backend : &g_InProcess;
}

bool SetClipboardText(const std::wstring& text)
{
    return g_Backend->SetText(text);
}

bool GetClipboardText(std::wstring& text)
{
    return g_Backend->GetText(text);
}

}  // namespace platform
