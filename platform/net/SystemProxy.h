#pragma once
// The user's Internet proxy, as the environment names it (http_proxy,
// https_proxy and their upper-case forms, no_proxy): what the system's HTTP
// client uses when a request asks for the user's proxy.
#include <string>

namespace platform::net {

struct SystemProxy {
    std::string address;  // without credentials: what the log may show
    // The credentials the address carried, percent-encoding undone: never logged.
    std::string user;
    std::string password;
    std::string bypass;  // hosts reached directly
};

// The proxy for an http or an https address (an https address falls back on
// the http proxy); false when none is named.
bool GetSystemProxy(bool secure, SystemProxy& proxy);

// Splits the credentials off a proxy's address. Since a password may hold any
// character, "/", "?" and "#" included, everything between the scheme and the
// last "@" is taken for the user name and the password (split at the first
// ":"); a proxy's address has no path worth keeping that could hold an "@".
void SplitProxyAddress(const std::string& written, std::string& address, std::string& user, std::string& password);

}  // namespace platform::net
