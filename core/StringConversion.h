#pragma once
// Conversions where wide text meets narrow-character worlds (file names for
// libraries, UTF-8 XML, Lua strings). A conversion that fails gives an empty
// string. Every routine is safe to call from several threads, and texts of any
// length are converted whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::misc {

constexpr unsigned kSystemCodePage = 0;  // CP_ACP: UTF-8 on this platform
constexpr unsigned kUtf8CodePage = 65001;

std::string ToNarrow(const std::wstring& text, unsigned codePage);
std::wstring ToWide(const std::string& text, unsigned codePage);
std::string ToUtf8(const std::string& text, unsigned codePage);
std::string ToNarrowUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// UTF-8 that may be ill-formed: each maximal part that cannot be decoded
// becomes U+FFFD, and everything around it is kept.
std::wstring FromUtf8Replacing(std::string_view text);
// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when none
// starts there before end.
size_t Utf8SequenceLength(const char* p, const char* end);
// The first byte that does not start a well-formed UTF-8 sequence; null when
// there is none.
const char* FirstNotUtf8(const char* bytes, size_t count);
std::string ToNarrowString(const std::wstring& text);
void AssignNarrow(std::string& target, const std::wstring& text);
std::string AssignNarrow(const std::wstring& text);

// Temporary C strings: the pointer stays valid during the next seven calls of
// the same routine on the same thread; the eighth reuses its buffer.
const wchar_t* ToWideTemp(const char* text);
const char* ToNarrowTemp(const wchar_t* text);

}  // namespace vorn::misc
