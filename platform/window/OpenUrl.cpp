/*
 * Checks an address against three schemes and, when it passes, hands it as UTF-8 to a test hook if
 * one is set, or else to SDL_OpenURL. The hook is swapped and called under one mutex.
 */
#include "platform/window/OpenUrl.h"

#include <algorithm>
#include <mutex>

#include "platform/system/Text.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

std::mutex g_HookMutex;
OpenUrlHook g_Hook;

bool StartsWithScheme(const std::wstring& url, const std::wstring& scheme)
{
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        // Only the address is folded; the schemes passed in are already lowercase.
        if (FoldCase(url[i]) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(const std::wstring& url)
{
    const bool scheme =
        StartsWithScheme(url, L"http://") || StartsWithScheme(url, L"https://") || StartsWithScheme(url, L"mailto:");
    // Rejects any character at or below space, and DEL, anywhere in the address.
    return scheme && std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; });
}

bool OpenUrl(const std::wstring& url)
{
    if (!IsOpenableUrl(url)) return false;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        if (g_Hook) {
            // The hook runs with the mutex held, so calling SetOpenUrlHook from inside it would
            // deadlock.
            g_Hook(WideToUtf8(url));
            return true;
        }
    }
    if (!HasWindowSystem()) return false;
    return SDL_OpenURL(WideToUtf8(url).c_str()) == 0;
}

void SetOpenUrlHook(OpenUrlHook hook)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Hook = std::move(hook);
}

}  // namespace platform
