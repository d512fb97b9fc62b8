#pragma once
#include <string>

namespace tesk {

// A new guid as lower-case hexadecimal numbers without leading zeros or
// separators: the 32-bit part, the two 16-bit parts, then each of the last
// eight bytes. Empty (and logged) when the system gives none.
std::wstring CreateGUIDString();

}  // namespace tesk
