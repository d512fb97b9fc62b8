#pragma once
// Text conversion at the edges of the program. Inside, text is std::wstring
// (32-bit wchar_t: one unit is one code point). The system code page of this
// platform is UTF-8; other Windows code-page numbers go through iconv.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_UTF8 = 65001;

// Both return an empty string when the text is not valid in the code page or
// the code page is unknown.
std::wstring MultiByteToWide(std::string_view text, unsigned codePage);
std::string WideToMultiByte(std::wstring_view text, unsigned codePage);

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// The UTF-8 of the text into out (its memory kept for the next use); false
// when the text holds a value that is no Unicode scalar.
bool EncodeUtf8(std::wstring_view text, std::string& out);

// UTF-16 is a boundary format only (wire formats, "unicode" files, WM_CHAR).
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// Appends the UTF-16LE bytes of the text (no terminator) to out.
void AppendUtf16Le(std::string& out, std::wstring_view text);

// Lower-cases one code point the way case-insensitive file lookup needs.
wchar_t FoldCase(wchar_t c);

}  // namespace platform
