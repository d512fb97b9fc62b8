#pragma once
#include <cstdint>
#include <string>

namespace vorn::misc {

// The Internet proxy of the current user, as GetProxySettings finds it.
// Credentials a proxy address may carry are never kept here.
struct ProxySettings {
    bool Enable = false;
    std::wstring Host;
    int32_t Port = 80;
};

}  // namespace vorn::misc
