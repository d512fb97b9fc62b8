#pragma once
// The one formatter for Windows-style printf formats (log formats, formats
// supplied by scripts). In a wide format %s is a wide string and %S a narrow
// one; in a narrow format the other way round. Since every argument carries
// its kind, a string is printed whichever of the two it is. A conversion that
// does not fit its argument, or has none, prints nothing and makes the result
// "not ok"; %n is never honoured. Nothing a format says can crash the process.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/system/FormatArg.h"

namespace platform {

// Widths and precisions above this are cut to it.
constexpr int kMaxFormatWidth = 65535;

// A result would grow past maxLength characters stops there: formatting ends
// and the text is cut to it, so a format of many wide fields never builds
// more than it keeps.
std::wstring FormatWideArgs(std::wstring_view format, const FormatArg* args, size_t count, bool* ok = nullptr,
                            size_t maxLength = std::wstring::npos);
std::string FormatNarrowArgs(std::string_view format, const FormatArg* args, size_t count, bool* ok = nullptr,
                             size_t maxLength = std::string::npos);

template <class... A>
std::wstring FormatWide(std::wstring_view format, const A&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatWideArgs(format, list, sizeof...(A));
}

template <class... A>
std::string FormatNarrow(std::string_view format, const A&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatNarrowArgs(format, list, sizeof...(A));
}

}  // namespace platform
