#pragma once
// Opening a web address in the user's programs. Only http, https and mailto
// addresses are opened, through SDL (never a shell); headless nothing opens.
#include <functional>
#include <string>

namespace platform {

// True for an address with the scheme http://, https:// or mailto: (any case),
// something after it and no control characters or spaces.
bool IsOpenableUrl(const std::wstring& url);
// False for an address IsOpenableUrl refuses, without a window system, or when
// the desktop could not be asked to open it.
bool OpenUrl(const std::wstring& url);

// While set, addresses OpenUrl accepts go to the hook instead of the desktop
// (for tests), with or without a window system; an empty hook restores it.
using OpenUrlHook = std::function<void(const std::string& url)>;
void SetOpenUrlHook(OpenUrlHook hook);

}  // namespace platform
