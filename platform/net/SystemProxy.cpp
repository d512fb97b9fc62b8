#include "platform/net/SystemProxy.h"

#include <initializer_list>

#include "platform/system/SystemInfo.h"

namespace platform::net {
namespace {

std::string FirstSet(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        std::string value = EnvironmentVariable(name);
        if (!value.empty()) return value;
    }
    return std::string();
}

// The user information runs from start to the "@" at at.
bool FindCredentials(const std::string& address, size_t& start, size_t& at)
{
    const size_t scheme = address.find("://");
    start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = address.find_first_of("/?#", start);
    at = address.rfind('@', end == std::string::npos ? std::string::npos : end);
    return at != std::string::npos && at >= start;
}

}  // namespace

std::string Credentials(const std::string& address)
{
    size_t start, at;
    if (!FindCredentials(address, start, at)) return std::string();
    return address.substr(start, at - start);
}

std::string WithoutCredentials(const std::string& address)
{
    size_t start, at;
    if (!FindCredentials(address, start, at)) return address;
    return address.substr(0, start) + address.substr(at + 1);
}

bool GetSystemProxy(bool secure, SystemProxy& proxy)
{
    proxy = SystemProxy();
    if (secure) proxy.address = FirstSet({"https_proxy", "HTTPS_PROXY"});
    if (proxy.address.empty()) proxy.address = FirstSet({"http_proxy", "HTTP_PROXY"});
    if (proxy.address.empty()) return false;
    proxy.shown = WithoutCredentials(proxy.address);
    proxy.bypass = FirstSet({"no_proxy", "NO_PROXY"});
    return true;
}

}  // namespace platform::net
