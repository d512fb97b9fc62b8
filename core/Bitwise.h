#pragma once
#include <cstdint>

namespace vorn::misc {

// The bit operations scripts lack (Lua 5.1 has none), on signed 32-bit values.
constexpr int32_t BitwiseOr(int32_t a, int32_t b)
{
    return a | b;
}
constexpr int32_t BitwiseAnd(int32_t a, int32_t b)
{
    return a & b;
}
constexpr int32_t BitwiseXor(int32_t a, int32_t b)
{
    return a ^ b;
}

}  // namespace vorn::misc
