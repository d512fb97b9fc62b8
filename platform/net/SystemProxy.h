#pragma once
// The user's Internet proxy, as the environment names it (http_proxy,
// https_proxy and their upper-case forms, no_proxy): what the system's HTTP
// client uses when a request asks for the user's proxy.
#include <string>

namespace platform::net {

struct SystemProxy {
    std::string address;  // as given, credentials included: never logged
    std::string shown;    // the address without credentials, for the log
    std::string bypass;   // hosts reached directly
};

// The proxy for an http or an https address (an https address falls back on
// the http proxy); false when none is named.
bool GetSystemProxy(bool secure, SystemProxy& proxy);

// The user name and password before an address's host ("user:password"), if any.
std::string Credentials(const std::string& address);
// The address with any user name and password before its host taken out.
std::string WithoutCredentials(const std::string& address);

}  // namespace platform::net
