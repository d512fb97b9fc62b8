#pragma once
// What one outside input may cost at most before it is refused, chosen from
// what a game can hold; each limit is documented where it is checked.
#include <cstdint>

namespace vorn::core {

// A download whose server gives no length is cut off here, as large as the
// largest file the engine reads whole.
constexpr uint64_t kMaxHTTPBodyWithoutLength = 64ull << 20;

}  // namespace vorn::core
