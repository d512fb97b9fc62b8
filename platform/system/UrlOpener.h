#pragma once
// Opening a link in the user's programs: xdg-open started without a shell,
// for http, https and mailto addresses only. Anything else (a local file, a
// program, another scheme) is refused, so a link in a data file can never run
// something on the player's machine.
#include <functional>
#include <string>

namespace platform {

// True for an address with the scheme http://, https:// or mailto: (any case),
// something after it and no spaces or control characters.
bool IsLinkOpenable(const std::wstring& url);
// False for a refused address or when xdg-open could not be started. The
// opener does not wait for the program.
bool OpenLink(const std::wstring& url);

// While set, addresses OpenLink accepts go to the hook instead of xdg-open
// (for tests); an empty hook restores xdg-open.
using LinkOpenerHook = std::function<void(const std::string& url)>;
void SetLinkOpenerHook(LinkOpenerHook hook);

}  // namespace platform
