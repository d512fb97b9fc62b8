#pragma once
// Sizes, counts and positions as scripts see them: 32-bit, with the largest
// value, 4294967295 ("npos"), meaning no position (or "all the rest").
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillet::impl {

using ScriptSize = uint32_t;
constexpr ScriptSize kScriptNpos = 0xFFFFFFFFu;

// A native size, or the native "no position"; sizes that do not fit in 32 bits
// become the largest size below npos.
inline ScriptSize ToScriptSize(size_t n)
{
    if (n == static_cast<size_t>(-1)) return kScriptNpos;
    return n < kScriptNpos ? static_cast<ScriptSize>(n) : kScriptNpos - 1;
}

inline size_t FromScriptSize(ScriptSize n)
{
    return n == kScriptNpos ? static_cast<size_t>(-1) : n;
}

// The most elements (characters of a string) a script can ask a container
// to hold: a count beyond it (npos, -1, the saturated value of a huge number)
// is refused as a length failure, reported like any failed call, instead of
// exhausting memory.
constexpr size_t kMaxScriptLength = size_t(1) << 24;

// The length a container would have after the operation; a length failure
// of the operation when it is beyond the limit.
inline size_t CheckScriptLength(size_t length, const char* operation)
{
    if (length > kMaxScriptLength) {
        throw std::length_error(std::string(operation) + ": more than " + std::to_string(kMaxScriptLength) +
                                " elements asked for");
    }
    return length;
}

}  // namespace quillet::impl
