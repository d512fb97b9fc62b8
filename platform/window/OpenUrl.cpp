#include "platform/window/OpenUrl.h"

#include <algorithm>

#include "platform/system/Text.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

bool StartsWithScheme(const std::wstring& url, const std::wstring& scheme)
{
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (FoldCase(url[i]) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(const std::wstring& url)
{
    const bool scheme =
        StartsWithScheme(url, L"http://") || StartsWithScheme(url, L"https://") || StartsWithScheme(url, L"mailto:");
    return scheme && std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; });
}

bool OpenUrl(const std::wstring& url)
{
    if (!IsOpenableUrl(url) || !HasWindowSystem()) return false;
    return SDL_OpenURL(WideToUtf8(url).c_str()) == 0;
}

}  // namespace platform
