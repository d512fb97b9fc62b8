#pragma once
// Sizes, counts and positions as scripts see them: 32-bit, with the largest
// value, 4294967295 ("npos"), meaning no position (or "all the rest").
#include <cstddef>
#include <cstdint>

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

inline size_t FromScriptSize(ScriptSize n) { return n == kScriptNpos ? static_cast<size_t>(-1) : n; }

}  // namespace quillet::impl
