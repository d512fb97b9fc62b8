/*
 * Reads the proxy from the environment and splits any credentials off its address. GetSystemProxy
 * picks the variable, SplitProxyAddress separates user and password at the last "@", and
 * PercentDecoded restores the characters they were written with.
 */
#include "platform/net/SystemProxy.h"

#include <initializer_list>

#include "platform/system/SystemInfo.h"

namespace platform::net {
namespace {

std::string FirstSet(std::initializer_list<const char*> names)
{
    // The lower-case name is tried first. A variable set to an empty value counts as unset, and
    // the next name is tried.
    for (const char* name : names) {
        std::string value = EnvironmentVariable(name);
        if (!value.empty()) return value;
    }
    return std::string();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits stand for a byte; any other "%" for itself.
std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bounds check keeps a trailing "%" or "%4" literal; "%zz" also stays as written,
        // while "%40" becomes "@".
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            decoded += text[i];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

}  // namespace

void SplitProxyAddress(const std::string& written, std::string& address, std::string& user, std::string& password)
{
    const size_t scheme = written.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t at = written.rfind('@');
    user.clear();
    password.clear();
    if (at == std::string::npos || at < start) {
        address = written;
        return;
    }
    address = written.substr(0, start) + written.substr(at + 1);
    const std::string credentials = written.substr(start, at - start);
    const size_t colon = credentials.find(':');
    user = PercentDecoded(credentials.substr(0, colon));
    if (colon != std::string::npos) password = PercentDecoded(credentials.substr(colon + 1));
}

bool GetSystemProxy(bool secure, SystemProxy& proxy)
{
    // The proxy is reset first, so a false result leaves every field empty. The bypass list is
    // read only when a proxy is named.
    proxy = SystemProxy();
    std::string written;
    if (secure) written = FirstSet({"https_proxy", "HTTPS_PROXY"});
    if (written.empty()) written = FirstSet({"http_proxy", "HTTP_PROXY"});
    if (written.empty()) return false;
    SplitProxyAddress(written, proxy.address, proxy.user, proxy.password);
    proxy.bypass = FirstSet({"no_proxy", "NO_PROXY"});
    return true;
}

}  // namespace platform::net
