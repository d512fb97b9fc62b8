#pragma once
#include <string>

namespace vorn::misc {

// True when a sorts before b or equals it, comparing their UTF-16 code units
// in order, a prefix first. A character beyond the BMP counts as its two
// surrogates, so it sorts below U+E000..U+FFFF, as it does in UTF-16 text; a
// value that is no character counts as U+FFFD.
bool StringCompare(const std::wstring& a, const std::wstring& b);

}  // namespace vorn::misc
